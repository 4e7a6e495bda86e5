#include "kestivo/utf.h"

#include <cassert>
#include <cstdint>
#include <cstring>

namespace kestivo {

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

struct RunEnd {
    const std::uint8_t* in; // first byte not decoded
    char16_t* out;          // past the last unit written
};

// Decodes [p, end) into `out`. With `final` false, a sequence that is valid
// so far but cut off by `end` stays undecoded and the result points at its
// first byte; with `final` true it becomes one U+FFFD.
RunEnd DecodeRun(const std::uint8_t* p, const std::uint8_t* const end, char16_t* out, bool final) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    while (p != end) {
        // ASCII fast path: sixteen bytes at a time while none has its high bit.
        while (end - p >= 16) {
            std::uint64_t a, b;
            std::memcpy(&a, p, 8);
            std::memcpy(&b, p + 8, 8);
            if (((a | b) & kHighBits) != 0)
                break;
            for (int i = 0; i < 16; ++i)
                out[i] = p[i];
            p += 16;
            out += 16;
        }
        if (p == end)
            break;
        const std::uint8_t lead = *p;
        if (lead < 0x80) {
            *out++ = lead;
            ++p;
            continue;
        }
        int length = 0;
        std::uint32_t cp = 0;
        std::uint8_t lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0Fu;
            if (lead == 0xE0)
                lo = 0xA0; // no overlong forms
            if (lead == 0xED)
                hi = 0x9F; // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07u;
            if (lead == 0xF0)
                lo = 0x90;
            if (lead == 0xF4)
                hi = 0x8F; // nothing above U+10FFFF
        } else {
            *out++ = kReplacement;
            ++p;
            continue;
        }
        // The longest valid start of a sequence becomes one U+FFFD; the byte
        // that breaks it is read again as the start of the next.
        const std::uint8_t* q = p + 1;
        bool ok = true;
        for (int k = 1; k < length; ++k, ++q) {
            if (q == end) {
                if (!final)
                    return {p, out}; // cut off: wait for the rest
                ok = false;
                break;
            }
            const std::uint8_t min = k == 1 ? lo : 0x80;
            const std::uint8_t max = k == 1 ? hi : 0xBF;
            if (*q < min || *q > max) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (*q & 0x3Fu);
        }
        p = q;
        if (!ok) {
            *out++ = kReplacement;
        } else if (cp >= 0x10000) {
            cp -= 0x10000;
            *out++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            *out++ = static_cast<char16_t>(cp);
        }
    }
    return {p, out};
}

} // namespace

std::size_t Utf8StreamDecoder::Feed(std::string_view bytes, std::span<char16_t> out) {
    assert(out.size() >= MaxUnits(bytes.size()));
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::uint8_t* const end = p + bytes.size();
    char16_t* o = out.data();
    if (heldCount_ > 0) {
        // The held bytes start one sequence; four more bytes settle it.
        std::uint8_t joined[kMaxHeld + 4];
        const std::size_t taken = bytes.size() < 4 ? bytes.size() : 4;
        std::memcpy(joined, held_, heldCount_);
        std::memcpy(joined + heldCount_, p, taken);
        const RunEnd r = DecodeRun(joined, joined + heldCount_ + taken, o, false);
        const auto used = static_cast<std::size_t>(r.in - joined);
        if (used < heldCount_) {
            // Still cut off: every byte so far belongs to that one sequence.
            std::memcpy(held_, joined, heldCount_ + taken);
            heldCount_ += taken;
            return 0;
        }
        p += used - heldCount_;
        o = r.out;
        heldCount_ = 0;
    }
    const RunEnd r = DecodeRun(p, end, o, false);
    heldCount_ = static_cast<std::size_t>(end - r.in);
    std::memcpy(held_, r.in, heldCount_);
    return static_cast<std::size_t>(r.out - out.data());
}

std::size_t Utf8StreamDecoder::Finish(std::span<char16_t> out) {
    if (heldCount_ == 0)
        return 0;
    heldCount_ = 0;
    out[0] = kReplacement;
    return 1;
}

std::u16string Utf8ToUtf16(std::string_view in) {
    std::u16string out(Utf8StreamDecoder::MaxUnits(in.size()), u'\0');
    Utf8StreamDecoder decoder;
    std::size_t size = decoder.Feed(in, out);
    size += decoder.Finish(std::span<char16_t>(out).subspan(size));
    out.resize(size);
    return out;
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
