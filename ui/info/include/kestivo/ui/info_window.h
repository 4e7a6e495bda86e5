// The Info window: the program's about box with its name, author, version,
// addresses, a picture and the warranty disclaimer. It is modeless, has no
// owner, and there is at most one at a time.
#pragma once

#include <QWidget>

class QLabel;

namespace kestivo::ui {

class InfoWindow : public QWidget {
    Q_OBJECT
public:
    // Builds the controls from the layout table and runs the load step.
    // The window is a top-level one; it deletes itself when closed.
    InfoWindow();

private:
    void BuildControls();
    void Load();

    QLabel* label2_ = nullptr;
    QLabel* label11_ = nullptr;
};

// Opens the Info window centred on the screen, or, while it is open, shows
// that same window and brings it to the front. Returns the window.
InfoWindow* ShowInfoWindow();

} // namespace kestivo::ui
