#include "kestivo/ui/value_panel.h"

#include "kestivo/ui/chart_control.h"
#include "kestivo/ui/plot_channel.h"
#include "kestivo/ui/record_navigator.h"

#include "kestivo/number_text.h"
#include "kestivo/record_count.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

namespace kestivo::ui {
namespace {

void SetBoxBackground(QLineEdit& box, const QColor& color) {
    QPalette p = box.palette();
    p.setColor(QPalette::Base, color);
    box.setPalette(p);
}

} // namespace

ValuePanel::ValuePanel(const TelemetryState& state, const PanelWidgets& widgets, QObject* parent)
    : QObject(parent), state_(state), w_(widgets) {
    for (int i = 0; i < kChannelCount; ++i)
        connect(w_.options[static_cast<std::size_t>(i)], &QRadioButton::clicked, this,
                [this, i] { SelectChannel(static_cast<std::int16_t>(i)); });
    connect(w_.navigator, &RecordNavigator::Changed, this, &ValuePanel::OnNavigatorChanged);
}

void ValuePanel::SetDecimalSeparator(const QString& separator) {
    separator_ = separator;
    w_.chart->SetDecimalSeparator(separator);
}

QString ValuePanel::CounterText(int position, int maximum) {
    return QStringLiteral("#%1 / %2").arg(position).arg(maximum);
}

bool ValuePanel::ShowRecord(std::int16_t n) {
    if (!TelemetryTable::Holds(n))
        return false;
    const std::u16string_view sep(reinterpret_cast<const char16_t*>(separator_.utf16()),
                                  static_cast<std::size_t>(separator_.size()));
    for (const Channel& ch : ChannelMap) {
        if (ch.form == ValueForm::None)
            continue;
        const double value = ChannelValue(state_, ch, n);
        const std::u16string text = ch.form == ValueForm::TwoDecimals ? TwoDecimalText(value, sep)
                                                                      : PlainNumberText(value, sep);
        QLineEdit* box = w_.boxes[static_cast<std::size_t>(ch.number)];
        box->setText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
    }
    return true;
}

void ValuePanel::EmptyBoxes() {
    for (const Channel& ch : ChannelMap)
        if (ch.form != ValueForm::None)
            w_.boxes[static_cast<std::size_t>(ch.number)]->clear();
}

void ValuePanel::WriteCounter() {
    w_.counter->setText(CounterText(w_.navigator->Position(), w_.navigator->Maximum()));
}

void ValuePanel::OnNavigatorChanged() {
    WriteCounter();
    const std::int16_t position = w_.navigator->Position();
    if (position > TelemetryTable::kRecordCount)
        EmptyBoxes(); // counted lines beyond the 100th have no record to show
    else if (position > 0)
        ShowRecord(position);
}

void ValuePanel::Plot(int k) {
    const auto i = static_cast<std::size_t>(k);
    PlotChannel(*w_.chart, *w_.chartFrame, w_.options[i]->text(), w_.units[i]->text(), state_, k);
}

void ValuePanel::SelectChannel(std::int16_t k) {
    // A channel outside 0 to 16 has no button, box or table: every box turns
    // white, every button is cleared, the navigator and chart stay as they are.
    const Channel* channel = FindChannel(k);
    ChannelOptionButton* selected =
        channel != nullptr ? w_.options[static_cast<std::size_t>(k)] : nullptr;
    for (QLineEdit* box : w_.boxes)
        SetBoxBackground(*box, kBoxWhite);
    if (channel != nullptr)
        SetBoxBackground(*w_.boxes[static_cast<std::size_t>(k)], kBoxHighlight);
    for (ChannelOptionButton* option : w_.options)
        if (option != selected)
            option->setChecked(false);
    if (selected != nullptr) {
        selected->setChecked(true);
        w_.navigator->SetMaximum(ClampCountTo16Bits(state_.Count(channel->table)));
    }
    WriteCounter();
    if (channel != nullptr)
        Plot(k);
}

void ValuePanel::RefreshAfterDecode() {
    // The refresh passes the navigator through maximum 0 and back to the
    // table's count; the bar shows only where it ends.
    const RecordNavigator::Batch batch(*w_.navigator);
    w_.navigator->Bar().setEnabled(true);
    w_.window->unsetCursor();
    w_.navigator->SetMaximum(0);
    ShowRecord(w_.navigator->Position());
    w_.options[kDefaultChannel]->setChecked(true);
    SelectChannel(kDefaultChannel);
    // Channel 5 is plotted twice on purpose: SelectChannel has just plotted
    // it, and the refresh then plots the default channel as its own step, as
    // the program has always done. The second plot draws the same rows again
    // and changes nothing on screen; it is kept so the refresh keeps its
    // steps and its cost.
    Plot(kDefaultChannel);
}

} // namespace kestivo::ui
