/*
 * Lists the sound inputs Qt knows, each with its id as text, its description, and whether its id
 * matches the default input's.
 */
#include "kestivo/audio_inputs.h"

#include <QAudioDevice>
#include <QMediaDevices>

namespace kestivo::live {

QList<AudioInput> AudioInputs() {
    const QByteArray defaultId = QMediaDevices::defaultAudioInput().id();
    QList<AudioInput> inputs;
    for (const QAudioDevice& device : QMediaDevices::audioInputs())
        inputs.push_back(
            {QString::fromUtf8(device.id()), device.description(), device.id() == defaultId});
    return inputs;
}

} // namespace kestivo::live
