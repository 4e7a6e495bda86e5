// One edit of the input box, as its editor reports it, with the text as the
// decoder and the archive take it.
#pragma once

#include <QString>

namespace kestivo::archive {

struct BoxEdit {
    QString text;     // the whole text after the edit, lines separated by CR LF
    int position = 0; // where the edit began, a line break counting one character
    int removed = 0;  // characters removed there (the editor may count one more at the end)
    int added = 0;    // characters inserted there
};

// Where the editor's `position` lies in `crlfText` (a line break counting
// one character there, two here): the index into the text and the number of
// the line (from 0) that holds it. Past the end: the end, on the last line.
struct TextPlace {
    qsizetype index = 0;
    qsizetype line = 0;
};
TextPlace PlaceOf(const QString& crlfText, qsizetype position);

// The length of `crlfText` as the editor counts it: each CR LF is one.
qsizetype EditorLength(const QString& crlfText);

} // namespace kestivo::archive
