// fldigi's receive pane, as text received.
//
// `text.get_rx` gives the pane as it is shown: fldigi puts a line feed where
// the pane wraps (at about 72 to 76 characters), and when a word grows past
// the edge it moves the word down to the next row, after the word's start
// may already have been read. The bytes before the read position thus
// change (a space becomes a line feed, or a line feed comes in before the
// word) while the received characters stay the same.
//
// So the line feeds are layout, not text: a line feed (or CR) reads as one
// space, and as nothing beside a space or at the start of the pass. A wrap
// falls between two words, so a group cut by it ("S1<LF>21 6F 9C 3A") is one
// group again ("S1 21 6F 9C 3A"). And whether fldigi still shows what was
// read is judged on the received characters alone, spaces and line feeds
// left out: the last of them read are looked for near the read position in
// what fldigi shows now, and reading goes on behind them. Only when they are
// not there (the pane cleared, fldigi restarted, other text) does the text
// no longer hold what was read.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace kestivo::live {

class PassReader;

class FldigiRxText {
public:
    // Bytes before the read position asked for again, to find the
    // characters last read: more than a pane row, since a re-wrap shifts
    // what follows it by a byte or two.
    static constexpr qint64 kWindow = 512;
    // How many of the last characters read (spaces and line feeds left out)
    // are looked for.
    static constexpr qsizetype kTailSize = 32;

    FldigiRxText();
    ~FldigiRxText();
    FldigiRxText(const FldigiRxText&) = delete;
    FldigiRxText& operator=(const FldigiRxText&) = delete;

    // A new pass from fldigi's first byte.
    void reset();
    // How far fldigi's text was read, in its bytes as fldigi last showed them.
    qint64 position() const { return position_; }
    // Where a read starts that shows whether fldigi's text, now `length`
    // bytes long, still holds what was read.
    qint64 checkFrom(qint64 length) const;
    // Takes fldigi's text from byte `start` (checkFrom(), or 0 for a new
    // pass) to its end or to the end of a part of it, and gives the text
    // received behind what was read before, line feeds read as above; empty
    // while a UTF-8 sequence waits for its rest. Nothing when fldigi's text
    // no longer holds the characters read before.
    std::optional<QString> take(qint64 start, const QByteArray& bytes);
    // Ends the pass: a UTF-8 sequence left unfinished becomes U+FFFD.
    QString finish();

private:
    // Where in `bytes` the characters read before end; -1 if not there.
    qsizetype findReadEnd(qint64 start, const QByteArray& bytes) const;
    // Appends byte `b` of fldigi's text to `out` as received text.
    void keep(char b, qint64 at, QByteArray& out);

    std::unique_ptr<PassReader> utf8_; // the text of the bytes kept
    qint64 position_ = 0;
    qint64 contentEnd_ = 0;      // fldigi's byte after the last character read
    qsizetype contentCount_ = 0; // characters read, spaces and line feeds left out
    QByteArray tail_;            // the last kTailSize of them
    int spacesSinceContent_ = 0; // spaces given out after the last character
    bool afterSpace_ = true;     // a line feed here gives nothing
};

} // namespace kestivo::live
