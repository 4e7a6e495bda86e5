#include "kestivo/utf.h"

#include <cstdint>

namespace kestivo {

namespace {

// The length of the sequence that `lead` starts, and the range its second
// byte must lie in (no overlong forms, no surrogates, nothing above
// U+10FFFF); 0 for a byte that starts no sequence of several bytes.
struct LeadByte {
    int length = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;
};

LeadByte ReadLead(std::uint8_t b) {
    if (b >= 0xC2 && b <= 0xDF)
        return {2};
    if (b >= 0xE0 && b <= 0xEF)
        return {3, std::uint8_t(b == 0xE0 ? 0xA0 : 0x80), std::uint8_t(b == 0xED ? 0x9F : 0xBF)};
    if (b >= 0xF0 && b <= 0xF4)
        return {4, std::uint8_t(b == 0xF0 ? 0x90 : 0x80), std::uint8_t(b == 0xF4 ? 0x8F : 0xBF)};
    return {};
}

// Where the unfinished sequence at the end of `in` starts: the start of a
// valid sequence that lacks only bytes still to come. in.size() when the
// text ends with no such sequence.
std::size_t UnfinishedTail(std::string_view in) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(in[i]); };
    for (std::size_t back = 1; back <= 3 && back <= in.size(); ++back) {
        const std::size_t start = in.size() - back;
        const std::uint8_t b = byte(start);
        if (b >= 0x80 && b <= 0xBF)
            continue; // a continuation byte: its lead lies further back
        const LeadByte lead = ReadLead(b);
        if (lead.length <= static_cast<int>(back))
            return in.size(); // complete, or no lead at all
        for (std::size_t i = start + 1; i < in.size(); ++i) {
            const std::uint8_t lo = i == start + 1 ? lead.lo : 0x80;
            const std::uint8_t hi = i == start + 1 ? lead.hi : 0xBF;
            if (byte(i) < lo || byte(i) > hi)
                return in.size(); // already invalid: nothing to wait for
        }
        return start;
    }
    return in.size();
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view in) {
    std::u16string out;
    out.reserve(in.size());
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(in[i]); };
    std::size_t i = 0;
    while (i < in.size()) {
        const std::uint8_t b = byte(i);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        const LeadByte lead = ReadLead(b);
        if (lead.length == 0) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        const int length = lead.length;
        std::uint32_t cp = b & (0x7F >> length);
        // Replace the longest valid start of a sequence with one U+FFFD.
        std::size_t j = i + 1;
        bool ok = true;
        for (int k = 1; k < length; ++k, ++j) {
            const std::uint8_t min = k == 1 ? lead.lo : 0x80;
            const std::uint8_t max = k == 1 ? lead.hi : 0xBF;
            if (j >= in.size() || byte(j) < min || byte(j) > max) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (byte(j) & 0x3F);
        }
        if (!ok) {
            out.push_back(u'\uFFFD');
            i = j;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i = j;
    }
    return out;
}

void Utf8StreamDecoder::Decode(std::string_view bytes, std::u16string& out) {
    std::string joined;
    if (!waiting_.empty()) {
        joined = waiting_ + std::string(bytes);
        bytes = joined;
    }
    const std::size_t tail = UnfinishedTail(bytes);
    out += Utf8ToUtf16(bytes.substr(0, tail));
    waiting_.assign(bytes.substr(tail));
}

void Utf8StreamDecoder::Finish(std::u16string& out) {
    out += Utf8ToUtf16(waiting_);
    waiting_.clear();
}

std::string Utf16ToUtf8(std::u16string_view in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        std::uint32_t cp = in[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
            in[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD; // unpaired surrogate
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

} // namespace kestivo
