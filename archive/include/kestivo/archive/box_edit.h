// One edit of the input box, as its editor reports it.
#pragma once

#include <QString>

namespace kestivo::archive {

// Positions and lengths count a line break as one character, as the editor
// does (the editor may count one more than there is at the end of the text).
struct BoxEdit {
    int position = 0;     // where the edit began
    int removed = 0;      // characters removed there
    int added = 0;        // characters inserted there
    qsizetype length = 0; // the length of the whole text after the edit
};

// The length of `crlfText` as the editor counts it: each CR LF is one.
qsizetype EditorLength(const QString& crlfText);

} // namespace kestivo::archive
