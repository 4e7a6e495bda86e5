/*
 * Splits UTF-16 text at line breaks and hands line content and each break to a LineSink, keeping
 * state between pieces so that a break cut across two Feed calls counts once. A byte order mark at
 * the very start is dropped and CR LF is one break.
 */
#include "kestivo/line_breaks.h"

#include "unit_search.h"

namespace kestivo {

namespace {

constexpr char16_t kByteOrderMark = u'\uFEFF';

} // namespace

void LineBreakHandOver::Feed(std::u16string_view text, LineSink& sink) {
    const char16_t* p = text.data();
    const char16_t* const end = p + text.size();
    if (p == end)
        return;
    if (atStart_) {
        atStart_ = false;
        // Only the first unit of the first non-empty piece may be a dropped byte order mark.
        if (*p == kByteOrderMark && ++p == end)
            return;
    }
    if (afterCr_) {
        afterCr_ = false;
        if (*p == u'\n' && ++p == end)
            return; // the LF of a CR LF pair cut between two pieces
    }
    const char16_t* run = p; // start of the line content not yet handed over
    while ((p = detail::FindBreak(p, end)) != end) {
        const char16_t c = *p;
        if (run != p)
            sink.Text({run, static_cast<std::size_t>(p - run)});
        sink.LineBreak();
        ++p;
        // A CR ending the piece sets afterCr_, so an LF opening the next piece joins it rather
        // than making a second break.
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

// out is cleared first; the reserve allows an eighth more units for breaks that grow to two units.
void HandOverLineBreaks(std::u16string_view text, std::u16string& out) {
    out.clear();
    out.reserve(text.size() + text.size() / 8);
    CrLfText sink(out);
    LineBreakHandOver handOver;
    handOver.Feed(text, sink);
}

} // namespace kestivo
