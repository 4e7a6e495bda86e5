// Text files read in as passes: "Open Pass...", files dropped on the window,
// files named on the command line, and any later reader of pass files. The
// bytes are UTF-8 (invalid bytes become U+FFFD) and their line breaks are
// read by the one line rule of every text source, so a file gives the text
// the input box would hand over for it: lines separated by CR LF.
#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "kestivo/line_breaks.h"
#include "kestivo/utf.h"

#include <vector>

namespace kestivo::live {

// Files larger than this are refused whole: a pass is a few kilobytes, and a
// larger file is almost certainly not a pass.
inline constexpr qint64 kMaxPassFileBytes = 64LL * 1024 * 1024;

// Leaves out of `text` what no text holds: NUL and the other control
// characters but tab, line feed, vertical tab, form feed and carriage return,
// the bytes that binary files are full of and a CW decoder never writes.
// Every file read as pass text (opened or followed) goes through it, and its
// reader says how many were left out. Gives that number.
qsizetype LeaveOutNotText(QString& text);
// What the status line says of them: "3 bytes were not text, left out".
QString NotTextLeftOut(qint64 count);

// Turns UTF-8 bytes that arrive in pieces, cut anywhere, into pass text with
// CR LF breaks; the text is the same however the bytes were cut.
class PassTextReader final : private LineSink {
public:
    void Feed(QByteArrayView bytes);
    // The bytes end: a UTF-8 sequence left unfinished becomes U+FFFD.
    void Finish();
    // Hands the text over and starts again empty.
    QString TakeText();

private:
    void Text(std::u16string_view piece) override;
    void LineBreak() override;
    void Hand(std::size_t units);

    Utf8StreamDecoder utf8_;
    LineBreakHandOver breaks_;
    std::vector<char16_t> units_;
    QString text_;
};

// A pass file read in whole, or why it could not be.
struct PassFile {
    QString path;
    QString text;          // CR LF breaks
    QDateTime modifiedUtc; // the file's modification time
    QString error;         // "<path> ...": why the file was not read; empty when read
    QString warning;       // "<path>: ...": what was left out of a file read; or empty
    bool Read() const { return error.isEmpty(); }
};

// Reads the regular file `path` as a pass. Refused with a message naming the
// file: a folder (PassFilePaths leaves one only when it holds no files),
// anything else that is not a regular file (a device, a pipe), a file over
// kMaxPassFileBytes, a file that cannot be opened or read. Bytes that are not
// text are left out of a file read, which `warning` says.
PassFile ReadPassFile(const QString& path);

// The files that `paths` (chosen, dropped or named on the command line) open,
// in their order: a folder stands for its regular files, not hidden ones and
// not those of its subfolders, in name order (a folder without such files
// stays, so that reading it says so); anything else stands for itself.
QStringList PassFilePaths(const QStringList& paths);

} // namespace kestivo::live
