// Any bytes as a settings file: the parser must not crash, and what it finds
// must be what the lines say.
#include "kestivo/settings_parser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using kestivo::settings::ParseSettings;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto settings = ParseSettings(text);

    // A prefix is a piece of the text: no line end in it and no spaces at its ends.
    if (settings.imagePath) {
        const std::string& path = *settings.imagePath;
        if (path.size() > size || path.find_first_of("\r\n") != std::string::npos)
            std::abort();
        if (!path.empty() && (path.front() == ' ' || path.back() == ' '))
            std::abort();
        if (text.find(path) == std::string_view::npos)
            std::abort();
    }
    // Without "=" nothing is set.
    if (text.find('=') == std::string_view::npos &&
        (settings.imagePath || settings.screenshotButtonVisible || settings.fldigi))
        std::abort();

    // Line ends are interchangeable: CR alone, LF alone and CR LF give the
    // same settings.
    std::string lf(text);
    for (char& c : lf)
        if (c == '\r')
            c = '\n';
    if (!(ParseSettings(lf) == settings))
        std::abort();
    return 0;
}
