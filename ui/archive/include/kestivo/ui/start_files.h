// The command line of the window: `kestivo [--] [FILE...]` opens each FILE
// (a file or a folder of files) as a pass at start, as "Open Pass..." would.
#pragma once

#include <QString>
#include <QStringList>

namespace kestivo::ui {

struct StartFiles {
    QStringList paths; // in the order given
    QString error;     // an argument that is no file: the message to print
};

// `arguments` without the program name, Qt's own options already taken out
// by QApplication and the following options by ParseFollowArguments. After "--" every argument is a
// file, also one that starts with "-"; before it such an argument is an unknown option.
StartFiles ParseStartFiles(const QStringList& arguments);

} // namespace kestivo::ui
