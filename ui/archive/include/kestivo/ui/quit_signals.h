// SIGTERM and SIGINT end the event loop in order, so that what runs when the
// program quits (the last writes to the archive) runs for them too. A second
// signal while that runs ends the program at once.
#pragma once

namespace kestivo::ui {

void QuitOnTerminationSignals();

} // namespace kestivo::ui
