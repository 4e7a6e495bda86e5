// kestivo-decode: decodes a received pass from a file or standard input and
// prints the tables as a report, CSV or JSON.
#include "command.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    return kestivo::decode::Main(argc, argv, STDIN_FILENO, std::cout, std::cerr);
}
