// The choice of the sound card input to listen to: a small dialog listing
// the inputs there are, the one chosen last (or the system's default)
// selected.
#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace kestivo::ui {

// The id of the input chosen, or none when the dialog was cancelled or
// there is no input. `current`: the id or description chosen before.
std::optional<QString> AskAudioInput(QWidget* parent, const QString& current);

} // namespace kestivo::ui
