// kestivo-decode: decodes a received pass from a file or standard input and
// prints the tables as a report, CSV or JSON.
#include "command.h"
#ifdef KESTIVO_DECODE_FOLLOW
#include "follow.h"
#endif

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
#ifdef KESTIVO_DECODE_FOLLOW
    constexpr kestivo::decode::FollowRunner follow = kestivo::decode::RunFollow;
#else
    constexpr kestivo::decode::FollowRunner follow = nullptr;
#endif
    std::ios::sync_with_stdio(false);
    return kestivo::decode::Main(argc, argv, STDIN_FILENO, std::cout, std::cerr, follow);
}
