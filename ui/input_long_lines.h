// How the input box keeps a long line: as several text blocks ("pieces")
// joined again wherever the text leaves the box. A keystroke then lays out
// one piece of a few hundred characters instead of the whole line.
//
// The block after a join carries a mark in its block format; the join itself
// is the block separator before it, which the hand-over drops. Each piece but
// the last of a line ends where a row of the wrapped line ends, so the joins
// do not show.
#pragma once

#include <QString>
#include <string>

class QTextBlock;
class QTextCursor;
class QTextDocument;

namespace kestivo::ui {

// A line is cut into pieces of at least this many characters once it holds
// twice as many; the piece being typed on stays below that. A keystroke lays
// out and repaints the piece it lands in, so pieces of two to four rows keep
// it cheap; much shorter pieces cost more again, as every keystroke's
// hand-over walks one block per piece.
inline constexpr int kPieceLength = 128;

// True while `document` reports a change that only cut a line into pieces
// anew: its text, as handed over, is the same as before.
bool IsRecut(const QTextDocument& document);

// True when `block` goes on the line of the block before it.
bool ContinuesLine(const QTextBlock& block);

// The joins whose separators lie in [from, to) of the document.
int JoinsIn(const QTextDocument& document, int from, int to);

// The joins before `position`, those in [position, position + added) and all
// of them, in one walk over the blocks.
struct JoinCounts {
    int before = 0;
    int inAdded = 0;
    int total = 0;
};
JoinCounts CountJoins(const QTextDocument& document, int position, int added);

// The document's text in the form the decoder splits at, through the shared
// line rule: joins vanish, every line break becomes CR LF. `out` is reused.
void HandOverInput(const QTextDocument& document, std::u16string& out);

// `text` is the plain text of the selection of `selection`, one character for
// each selected position; returns it without the joins inside the selection.
QString WithoutJoins(const QTextCursor& selection, QString text);

// After an edit that put new text between `from` and `to`: a block that the
// edit began is a line of its own, and each line the edit touched is cut into
// pieces again from the piece holding `from` to its end, at row starts of the
// line wrapped at `rowWidth` pixels. The changes go through `step` in one
// edit block joined to the one before (one step of undo with the edit);
// while the document reports them, IsRecut is true. The caller closes its
// own edit block first. Nothing is cut while the width is unknown (zero or
// less).
void CutEditedLines(QTextCursor& step, int from, int to, double rowWidth);

} // namespace kestivo::ui
