#include "stamped_lines.h"

namespace kestivo::ui {
namespace {

bool IsBreak(char16_t c) {
    return c == u'\r' || c == u'\n' || c == u'\u2028' || c == u'\u2029';
}

} // namespace

void StampedLines::Reset() {
    *this = StampedLines();
}

std::vector<StampedPiece> StampedLines::Feed(std::u16string_view text, const QDateTime& utc) {
    for (char16_t c : text)
        arrivals_.push_back({c, utc});
    made_.clear();
    lines_.Feed(text, made_);
    return Stamp(arrivals_.size() - lines_.HeldBack().size());
}

std::vector<StampedPiece> StampedLines::Finish() {
    made_.clear();
    lines_.Finish(made_);
    std::vector<StampedPiece> pieces = Stamp(arrivals_.size());
    lineTime_ = {};
    return pieces;
}

// The output is the characters given out in their order with line breaks
// added: its characters other than line breaks are those of the first
// `given` arrivals that are no line breaks.
std::vector<StampedPiece> StampedLines::Stamp(std::size_t given) {
    std::vector<StampedPiece> pieces;
    std::size_t next = 0;  // the arrival of the next character of the output
    std::size_t begin = 0; // where the piece being cut begins in made_
    QDateTime lastUtc =
        given > 0 ? arrivals_.front().utc : QDateTime(); // of the last one given out
    auto cut = [&](std::size_t end) {
        if (end == begin)
            return;
        const QString text =
            QString::fromUtf16(made_.data() + begin, static_cast<qsizetype>(end - begin));
        const QDateTime utc = lineTime_.isValid() ? lineTime_ : lastUtc;
        if (!pieces.empty() && pieces.back().utc == utc)
            pieces.back().text += text;
        else
            pieces.push_back({text, utc});
        begin = end;
    };
    for (std::size_t i = 0; i < made_.size(); ++i) {
        const char16_t c = made_[i];
        if (IsBreak(c)) {
            // The line ends here, with its break: a received one, or one
            // added before the next character (never before a received one).
            if (next < given && IsBreak(arrivals_[next].c))
                lastUtc = arrivals_[next++].utc;
            cut(i + 1);
            lineTime_ = {};
            continue;
        }
        if (next < given) {
            lastUtc = arrivals_[next].utc;
            ++next;
        }
        if (c != u' ')
            lineTime_ = lastUtc;
    }
    cut(made_.size());
    arrivals_.erase(arrivals_.begin(), arrivals_.begin() + static_cast<std::ptrdiff_t>(given));
    return pieces;
}

} // namespace kestivo::ui
