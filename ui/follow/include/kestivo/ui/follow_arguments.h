// The window's command-line options for following a live source, one per
// row of the source table (kestivo/source_kinds.h): "--follow FILE",
// "--follow-fldigi [HOST:PORT]".
#pragma once

#include <QString>
#include <QStringList>

namespace kestivo::ui {

struct FollowRequest {
    QString kind;   // the source kind to follow; empty: none
    QString target; // the option's value (empty: left out)
    QString error;  // empty when the arguments are fine
    // The arguments that are not following's, in their order; after "--"
    // (which is kept) every argument is left here.
    QStringList others;
};

// Reads the arguments after the program name; other arguments are left to
// others (Qt's own are already taken out by QApplication).
FollowRequest ParseFollowArguments(const QStringList& arguments);

} // namespace kestivo::ui
