// The window's command-line options for following a live source:
// "--follow FILE" and "--follow-fldigi [HOST:PORT]".
#pragma once

#include <QString>
#include <QStringList>

namespace kestivo::ui {

struct FollowRequest {
    enum class Kind { None, File, Fldigi } kind = Kind::None;
    QString target; // the FILE, or HOST:PORT (empty: the setting or the default)
    QString error;  // empty when the arguments are fine
    // The arguments that are not following's, in their order; after "--"
    // (which is kept) every argument is left here.
    QStringList others;
};

// Reads the arguments after the program name; other arguments are left to
// others (Qt's own are already taken out by QApplication).
FollowRequest ParseFollowArguments(const QStringList& arguments);

} // namespace kestivo::ui
