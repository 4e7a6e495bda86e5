// UTF-8 <-> UTF-16 for text from files and streams; invalid input becomes
// U+FFFD, one for each longest start of a sequence that cannot go on.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace kestivo {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// UTF-8 that arrives piece by piece (a file read in chunks, a stream). A
// sequence cut between two pieces is held back until its end arrives, so the
// units out are the same however the bytes were cut: exactly Utf8ToUtf16 of
// all the bytes together.
class Utf8StreamDecoder {
public:
    // Room that Feed needs in `out` for a piece of `bytes` bytes.
    static constexpr std::size_t MaxUnits(std::size_t bytes) { return bytes + kMaxHeld; }

    // Decodes the bytes into the start of `out`, which holds at least
    // MaxUnits(bytes.size()) units, and returns the number of units written.
    std::size_t Feed(std::string_view bytes, std::span<char16_t> out);

    // The text ends: a sequence still held back becomes U+FFFD. Writes 0 or 1
    // unit into `out` (at least one unit of room) and returns how many.
    std::size_t Finish(std::span<char16_t> out);

private:
    static constexpr std::size_t kMaxHeld = 3;
    unsigned char held_[kMaxHeld] = {};
    std::size_t heldCount_ = 0;
};

} // namespace kestivo
