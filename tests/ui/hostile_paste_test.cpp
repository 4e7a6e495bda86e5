// Large and hostile pastes into the input box: the window decodes them,
// stays usable for the next keystroke and shows a consistent panel.
#include "sanitized.h"
#include "ui_test_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>

using namespace kestivo::ui::test;

namespace {

// Under the sanitizers a fifth of each paste: 200,000 lines still hold more
// records of each tag than the counters show (32767).
constexpr int kShare = kestivo::testing::kSanitized ? 5 : 1;
constexpr int kLineCount = 1000000 / kShare;

// Ten megabytes of random bytes read as UTF-8, as if a binary file were pasted.
QString RandomText() {
    QByteArray bytes(10 * 1024 * 1024 / kShare, Qt::Uninitialized);
    quint32 x = 88172645u;
    for (char& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<char>(x >> 24);
    }
    return QString::fromUtf8(bytes);
}

// A million valid lines (kLineCount), the tags in turn, LF separated as a Unix file.
QString MillionLines() {
    static const char* const kLines[] = {"M2 1A2 3F4", "S1 80 40 C0 FF", "M4 003 01F",
                                         "S2 9A 21 8C D2", "M6 000 012 3"};
    QString text;
    text.reserve(13 * kLineCount);
    for (int i = 0; i < kLineCount; ++i) {
        text += QLatin1String(kLines[i % 5]);
        text += QLatin1Char('\n');
    }
    return text;
}

} // namespace

class HostilePasteTest : public QObject {
    Q_OBJECT
private slots:
    void pasteThenType_data() {
        QTest::addColumn<QString>("paste");
        QTest::addColumn<int>("s1Count"); // -1: whatever the bytes hold
        QTest::addRow("%d MB random bytes", 10 / kShare) << RandomText() << -1;
        QTest::addRow("%d valid lines", kLineCount) << MillionLines() << kLineCount / 5;
    }

    void pasteThenType() {
        QFETCH(QString, paste);
        QFETCH(int, s1Count);
        Window w;
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        auto* input = w.Get<QPlainTextEdit>(QStringLiteral("Text8"));

        // Through the clipboard and Ctrl+V, as the operator pastes.
        QGuiApplication::clipboard()->setText(paste);
        input->setFocus();
        QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
        if (s1Count >= 0)
            QCOMPARE(w.state.S1Count, s1Count);
        const int afterPaste = w.state.S1Count;

        // The next keystroke decodes the whole text again and the panel follows.
        QTest::keyClick(input, Qt::Key_Space);
        QCOMPARE(w.state.S1Count, afterPaste);
        QCOMPARE(w.Selected(), QList<int>{5});
        QCOMPARE(w.Counter(), QStringLiteral("#1 / %1").arg(qMin(afterPaste, 32767)));
        if (s1Count >= 0) {
            QCOMPARE(w.Box(3)->text(), QStringLiteral("2.50"));
            QCOMPARE(w.state.M6Count, 32767);
        }
    }
};

QTEST_MAIN(HostilePasteTest)
#include "hostile_paste_test.moc"
