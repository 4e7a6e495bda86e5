// One keystroke in the input box, measured to the redrawn chart: the decode
// pass over the whole text, the refresh of panel and navigator, the two
// plots of channel 5 and the chart's repaint. Run on the offscreen platform:
//   QT_QPA_PLATFORM=offscreen kestivo-ui-bench
#include "kestivo/ui/chart_control.h"
#include "kestivo/ui/form1.h"

#include "kestivo/telemetry_state.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

using namespace kestivo::ui;

namespace {

// A pass of `lines` lines: a call sign, then the five tags in turn.
QString Pass(int lines) {
    static const char* const kLines[] = {
        "M2 1A2 3F4", "S1 80 40 C0 FF", "M4 003 01F", "S2 A8 21 54 D5", "M6 0A1 3F2 2",
    };
    QString text = QStringLiteral("RU2VEZ");
    for (int i = 1; i < lines; ++i) {
        text += QLatin1Char('\n');
        text += QLatin1String(kLines[i % 5]);
    }
    return text;
}

// About ten megabytes of random bytes read as UTF-8 (invalid sequences
// become replacement characters), as if a binary file had been pasted.
QString RandomPaste() {
    QByteArray bytes(10 * 1024 * 1024, Qt::Uninitialized);
    quint32 x = 2463534242u; // fixed seed: the same text on every run
    for (char& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<char>(x >> 24);
    }
    return QString::fromUtf8(bytes);
}

// One "S1" line that goes on without a break: `letters` letters after its
// fields, as if a receiver had run on without a line end.
QString LongLine(int letters) {
    QString text = QStringLiteral("S1 80 40 C0 FF ");
    text.reserve(text.size() + letters);
    for (int i = 0; i < letters; ++i)
        text += QLatin1Char(static_cast<char>('A' + i % 26));
    return text;
}

enum class Kind { Pass, RandomBytes, LongLine, LongLineMiddle };

} // namespace

Q_DECLARE_METATYPE(Kind)

class UiBench : public QObject {
    Q_OBJECT
private slots:

    void keystroke_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("size"); // lines of a pass, letters of a long line
        QTest::newRow("40 lines") << Kind::Pass << 40;
        QTest::newRow("32767 lines") << Kind::Pass << 32767;
        QTest::newRow("1000000 lines") << Kind::Pass << 1000000;
        QTest::newRow("10 MB random bytes") << Kind::RandomBytes << 0;
        // The keystroke lands at the end of the long line.
        QTest::newRow("100000-character line") << Kind::LongLine << 100000;
        // In its middle, where every keystroke cuts the rest of the line into
        // its pieces anew.
        QTest::newRow("middle of a 100000-character line") << Kind::LongLineMiddle << 100000;
    }
    void keystroke() {
        QFETCH(Kind, kind);
        QFETCH(int, size);
        kestivo::TelemetryState state;
        Form1 form(state, QStringLiteral("."));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* input = form.findChild<QPlainTextEdit*>(QStringLiteral("Text8"));
        auto* chart = form.findChild<ChartControl*>(QStringLiteral("MSChart1"));
        input->setPlainText(kind == Kind::Pass          ? Pass(size)
                            : kind == Kind::RandomBytes ? RandomPaste()
                                                        : LongLine(size));
        input->moveCursor(QTextCursor::End);
        if (kind == Kind::LongLineMiddle) {
            QTextCursor middle = input->textCursor();
            middle.setPosition(input->document()->characterCount() / 2);
            input->setTextCursor(middle);
        }
        input->setFocus();
        // A letter and Backspace first: the box settles how it keeps a text
        // it was given whole on its first edit, not on every keystroke.
        QTest::keyClick(input, Qt::Key_A);
        QTest::keyClick(input, Qt::Key_Backspace);
        QCoreApplication::processEvents();

        // Alternately a letter and Backspace at the end, so the text keeps
        // its size from one measured keystroke to the next.
        bool letter = true;
        QBENCHMARK {
            QTest::keyClick(input, letter ? Qt::Key_A : Qt::Key_Backspace);
            letter = !letter;
            QCoreApplication::processEvents();
            chart->repaint();
        }
        if (kind != Kind::RandomBytes)
            QVERIFY(state.S1Count > 0);
    }
};

QTEST_MAIN(UiBench)
#include "ui_bench.moc"
