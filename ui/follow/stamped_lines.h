// The line maker's output for received text, in pieces stamped with when
// their lines arrived.
//
// A line's arrival time is that of its own last character other than a
// space: spaces behind a separator that come seconds later leave a line's
// time as it was, and characters the line maker held back keep the time
// they arrived, also when they are given out only with the next character
// or at the end of the text. The pieces are the output cut where a line
// with another time begins; every line a piece touches has the piece's time.
#pragma once

#include "kestivo/line_maker.h"

#include <QDateTime>
#include <QString>

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace kestivo::ui {

struct StampedPiece {
    QString text;
    QDateTime utc;
};

class StampedLines {
public:
    // Starts a new text (a new pass).
    void Reset();
    // `text` arrived at `utc`: the output that can be given out now.
    std::vector<StampedPiece> Feed(std::u16string_view text, const QDateTime& utc);
    // Ends the text: what was held back, with the time it arrived.
    std::vector<StampedPiece> Finish();

private:
    struct Arrival {
        char16_t c;
        QDateTime utc;
    };
    // Cuts `made_` into pieces; the characters given out are the first of
    // arrivals_.
    std::vector<StampedPiece> Stamp(std::size_t given);

    LineMaker lines_;
    std::u16string made_;
    std::deque<Arrival> arrivals_; // characters fed and not yet given out
    QDateTime lineTime_;           // of the current line's last character
};

} // namespace kestivo::ui
