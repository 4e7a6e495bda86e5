// kestivo-decode: decodes a received pass from a file or standard input and
// prints the tables as a report, CSV or JSON.
#include "report.h"

#include <iostream>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return kestivo::decode::Run(arguments, std::cin, std::cout, std::cerr);
}
