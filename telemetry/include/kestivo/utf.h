// UTF-8 <-> UTF-16 for the command-line tools; invalid input becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace kestivo {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

} // namespace kestivo
