// A single-line text box whose text stays readable from its first character.
#pragma once

#include <QFont>
#include <QLineEdit>

namespace kestivo::ui {

// Whatever sets its text, the box shows the text's beginning. A text wider
// than the box is drawn in the condensed face of the box's font, so that it
// fits whole; a text that does not fit even so shows its beginning and
// carries its full text as a tooltip. The box keeps its place and size.
class FittingLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit FittingLineEdit(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Fit();
    // Width left for the text inside frame and margins.
    int TextRoom() const;
    int TextWidth(const QFont& font) const;

    QFont regular_;         // the font the box was given
    bool applying_ = false; // true while Fit() changes the font itself
};

} // namespace kestivo::ui
