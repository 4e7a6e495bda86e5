// Shared helpers of the window tests: a window over its own telemetry state,
// controls by name, pass texts.
#pragma once

#include "kestivo/telemetry_state.h"
#include "kestivo/ui/form1.h"

#include <QAbstractTextDocumentLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QString>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <memory>
#include <string>

namespace kestivo::ui::test {

struct Window {
    TelemetryState state;
    std::unique_ptr<Form1> form;

    explicit Window(const QString& separator = QStringLiteral(".")) {
        form = std::make_unique<Form1>(state, separator);
    }
    // The window given conf.ini's values, as main hands them in.
    explicit Window(const settings::Settings& fileSettings) {
        form = std::make_unique<Form1>(state, QStringLiteral("."), fileSettings);
    }
    // The window as the program opens it, with the system's regional settings.
    struct SystemLocale {};
    explicit Window(SystemLocale) { form = std::make_unique<Form1>(state); }

    template <typename T> T* Get(const QString& name) const {
        T* w = form->findChild<T*>(name);
        if (w == nullptr)
            qFatal("no control %s", qPrintable(name));
        return w;
    }
    QLineEdit* Box(int i) const { return Get<QLineEdit>(QStringLiteral("Text1_%1").arg(i)); }
    QRadioButton* Option(int i) const {
        return Get<QRadioButton>(QStringLiteral("Option1_%1").arg(i));
    }
    QScrollBar* Navigator() const { return Get<QScrollBar>(QStringLiteral("HScroll1")); }
    QString Counter() const { return Get<QLineEdit>(QStringLiteral("Text2"))->text(); }
    QString ChartCaption() const { return Get<QGroupBox>(QStringLiteral("Frame1"))->title(); }

    // Types the lines into the input box, Return after each but the last.
    void Type(const QStringList& lines) const {
        QWidget* input = Get<QWidget>(QStringLiteral("Text8"));
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(input, Qt::Key_Return);
            QTest::keyClicks(input, lines[i]);
        }
    }

    void Click(QWidget* w) const { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, 8)); }
    // The navigator's arrows: one step down (left) or up (right).
    void Step(bool up, int times = 1) const {
        QScrollBar* bar = Navigator();
        const QPoint at(up ? bar->width() - 3 : 2, bar->height() / 2);
        for (int i = 0; i < times; ++i)
            QTest::mouseClick(bar, Qt::LeftButton, {}, at);
    }
    // Which boxes have the highlight.
    QList<int> Highlighted() const {
        QList<int> out;
        for (int i = 0; i < 17; ++i)
            if (Box(i)->palette().color(QPalette::Base) == QColor(255, 255, 192))
                out << i;
        return out;
    }
    QList<int> Selected() const {
        QList<int> out;
        for (int i = 0; i < 17; ++i)
            if (Option(i)->isChecked())
                out << i;
        return out;
    }
};

// The rows the input box shows, as character counts, for each line of
// `text` (the box's text with CR LF breaks), however the box keeps a line in
// its blocks; -1 stands for a row wider than the box. The box shows a line as
// wrapped when every row but the line's last holds the same count.
inline QList<QList<int>> RowsByLine(const QPlainTextEdit& input, const std::u16string& text) {
    const QStringList texts = QString::fromStdU16String(text).split(QStringLiteral("\r\n"));
    QList<QList<int>> lines;
    qsizetype left = -1; // characters of the current line not yet met in a block
    for (QTextBlock b = input.document()->firstBlock(); b.isValid(); b = b.next()) {
        if (left <= 0) {
            if (lines.size() == texts.size())
                break; // more blocks than lines: the caller's comparison shows it
            left = texts[lines.size()].size();
            lines.append(QList<int>{});
        }
        left -= b.length() - 1;
        // The plain-text layout lays out a block when it is first asked for.
        input.document()->documentLayout()->blockBoundingRect(b);
        const QTextLayout* layout = b.layout();
        for (int i = 0; i < layout->lineCount(); ++i)
            lines.last().append(layout->lineAt(i).naturalTextWidth() > input.viewport()->width()
                                    ? -1
                                    : layout->lineAt(i).textLength());
    }
    return lines;
}

// "S1" line whose RSSI raw value is `rssi` (two hex digits), GPS values fixed.
inline QString S1Line(int rssi, int gpsY = 0xC0) {
    return QStringLiteral("S1 %1 40 %2 FF")
        .arg(rssi, 2, 16, QLatin1Char('0'))
        .arg(gpsY, 2, 16, QLatin1Char('0'))
        .toUpper();
}
// "M6" line with condition words and mode.
inline QString M6Line(int condition1, int condition2 = 0x3F2, int mode = 2) {
    return QStringLiteral("M6 %1 %2 %3")
        .arg(condition1, 3, 16, QLatin1Char('0'))
        .arg(condition2, 3, 16, QLatin1Char('0'))
        .arg(mode, 1, 16)
        .toUpper();
}

} // namespace kestivo::ui::test
