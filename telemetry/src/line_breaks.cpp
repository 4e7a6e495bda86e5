#include "kestivo/line_breaks.h"

#include <cstdint>
#include <cstring>

namespace kestivo {

namespace {

constexpr char16_t kByteOrderMark = u'\uFEFF';

// CR, LF, U+2028 and U+2029. Most text lies above CR and below U+2028, which
// the first two comparisons settle.
constexpr bool IsBreak(char16_t c) {
    if (c <= u'\r')
        return c == u'\r' || c == u'\n';
    return (c | 1) == u'\u2029';
}

// The first break in [p, end), or end. Most lines hold no break but their
// last character, so eight characters are tested at a time where the compiler
// offers vectors (SSE2 on x86-64, NEON on ARM).
const char16_t* FindBreak(const char16_t* p, const char16_t* const end) {
#if defined(__GNUC__)
    using Units = std::uint16_t __attribute__((vector_size(16)));
    while (end - p >= 8) {
        Units units;
        std::memcpy(&units, p, sizeof units);
        const auto hits = (units == std::uint16_t{u'\r'}) | (units == std::uint16_t{u'\n'}) |
                          ((units | 1) == std::uint16_t{u'\u2029'});
        std::uint64_t half[2];
        std::memcpy(half, &hits, sizeof half);
        if ((half[0] | half[1]) != 0)
            break; // one of these eight: found below
        p += 8;
    }
#endif
    while (p != end && !IsBreak(*p))
        ++p;
    return p;
}

} // namespace

void LineBreakHandOver::Feed(std::u16string_view text, LineSink& sink) {
    const char16_t* p = text.data();
    const char16_t* const end = p + text.size();
    if (p == end)
        return;
    if (atStart_) {
        atStart_ = false;
        if (*p == kByteOrderMark && ++p == end)
            return;
    }
    if (afterCr_) {
        afterCr_ = false;
        if (*p == u'\n' && ++p == end)
            return; // the LF of a CR LF pair cut between two pieces
    }
    const char16_t* run = p; // start of the line content not yet handed over
    while ((p = FindBreak(p, end)) != end) {
        const char16_t c = *p;
        if (run != p)
            sink.Text({run, static_cast<std::size_t>(p - run)});
        sink.LineBreak();
        ++p;
        if (c == u'\r') {
            if (p == end) {
                afterCr_ = true;
                return;
            }
            if (*p == u'\n')
                ++p;
        }
        run = p;
    }
    if (run != end)
        sink.Text({run, static_cast<std::size_t>(end - run)});
}

void CrLfText::Text(std::u16string_view piece) {
    out_.append(piece);
}

void CrLfText::LineBreak() {
    out_.append(u"\r\n", 2);
}

void HandOverLineBreaks(std::u16string_view text, std::u16string& out) {
    out.clear();
    out.reserve(text.size() + text.size() / 8);
    CrLfText sink(out);
    LineBreakHandOver handOver;
    handOver.Feed(text, sink);
}

} // namespace kestivo
