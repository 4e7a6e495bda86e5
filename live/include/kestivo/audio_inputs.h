// The sound card inputs there are, for a choice of the input to listen to.
#pragma once

#include <QList>
#include <QString>

namespace kestivo::live {

struct AudioInput {
    QString id;          // the system's name for it
    QString description; // what it is called for people
    bool isDefault = false;
};

// The inputs QMediaDevices lists now, the default one marked.
QList<AudioInput> AudioInputs();

} // namespace kestivo::live
