// The value boxes and the record counter keep their texts readable: a text
// is shown from its first character, whole where a condensed face lets it
// fit the box, and the boxes keep their places and sizes.
#include "kestivo/ui/form_layout.h"
#include "ui_test_support.h"

#include <QFontInfo>
#include <QPlainTextEdit>

using namespace kestivo::ui;
using kestivo::ui::test::S1Line;
using kestivo::ui::test::Window;

namespace {

struct Shown {
    bool fromStart = true; // the box shows the text's first pixels
    bool whole = true;     // ... and nothing of the text lies beyond them
};

// Compares the box with a copy of it wide enough for any of its texts: the
// box must show the copy's pixels up to its own inner edge, and for a whole
// text the copy must draw nothing of the text past that edge.
Shown HowShown(QLineEdit& box) {
    QLineEdit wide(box.parentWidget()); // on the same background
    wide.setFrame(box.hasFrame());
    wide.setTextMargins(box.textMargins());
    wide.setFont(box.font());
    wide.setPalette(box.palette());
    wide.setReadOnly(true);
    wide.resize(box.width() + 400, box.height());
    wide.setText(box.text());
    wide.setCursorPosition(0);
    const QImage shown = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage all = wide.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int edge = box.width() - 3; // the frame and the line edit's margin follow
    const QRgb empty = all.pixel(all.width() - 10, all.height() / 2);
    Shown result;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < edge; ++x)
            if (shown.pixel(x, y) != all.pixel(x, y)) {
                result.fromStart = false;
            }
    for (int y = 2; y < all.height() - 2; ++y)
        for (int x = edge; x < all.width() - 3; ++x)
            if (all.pixel(x, y) != empty)
                result.whole = false;
    return result;
}

QString S2Line(int current) {
    return QStringLiteral("S2 80 %1 C0 FF").arg(current, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

class ReadableTextTest : public QObject {
    Q_OBJECT
private slots:

    void textsShowTheirBeginning_data() {
        QTest::addColumn<QString>("pass");
        QTest::addColumn<int>("s1Count"); // 0: as decoded
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QString>("face");
        QStringList hundred;
        for (int i = 1; i <= 100; ++i)
            hundred << S1Line(i & 0xFF);
        const QString sans = "Liberation Sans";
        const QString narrow = "Liberation Sans Narrow";
        // Four-digit currents are wider than their box in the window's face.
        QTest::newRow("current 1953.13") << S2Line(0x42) << 0 << 1 << "Text1_11"
                                         << "1953.13" << true << narrow;
        QTest::newRow("current 2959.28") << S2Line(0x64) << 0 << 1 << "Text1_11"
                                         << "2959.28" << true << narrow;
        QTest::newRow("current 7546.16") << S2Line(0xFF) << 0 << 1 << "Text1_11"
                                         << "7546.16" << true << narrow;
        QTest::newRow("a narrow value keeps its face") << S2Line(0x01) << 0 << 1 << "Text1_11"
                                                       << "29.59" << true << sans;
        QTest::newRow("back from a wide value")
            << S2Line(0x42) + "\n" + S2Line(0x01) << 2 << 2 << "Text1_11"
            << "29.59" << true << sans;
        QTest::newRow("counter #1 / 12") << hundred.mid(0, 12).join('\n') << 0 << 1 << "Text2"
                                         << "#1 / 12" << true << sans;
        QTest::newRow("counter #10 / 100") << hundred.join('\n') << 0 << 10 << "Text2"
                                           << "#10 / 100" << true << narrow;
        QTest::newRow("counter #100 / 100") << hundred.join('\n') << 0 << 100 << "Text2"
                                            << "#100 / 100" << true << narrow;
        // Too long even condensed: its beginning stays in view.
        QTest::newRow("counter #14247 / 14247") << hundred.join('\n') << 14247 << 14247 << "Text2"
                                                << "#14247 / 14247" << false << narrow;
    }
    void textsShowTheirBeginning() {
        QFETCH(QString, pass);
        QFETCH(int, s1Count);
        QFETCH(int, position);
        QFETCH(QString, control);
        QFETCH(QString, text);
        QFETCH(bool, whole);
        QFETCH(QString, face);
        Window w;
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        w.Get<QPlainTextEdit>("Text8")->setPlainText(pass);
        if (s1Count > 0) {
            w.state.S1Count = s1Count; // as after that many "S1" lines
            w.Click(w.Option(3));
        }
        w.Navigator()->setValue(position); // the operator releases the thumb there
        auto* box = w.Get<QLineEdit>(control);
        QCOMPARE(box->text(), text);
        const Shown shown = HowShown(*box);
        QVERIFY(shown.fromStart);
        QCOMPARE(shown.whole, whole);
        QCOMPARE(QFontInfo(box->font()).family(), face);
        QCOMPARE(QFontInfo(box->font()).pixelSize(), 11);
        QCOMPARE(box->toolTip(), whole ? QString() : text);
        // Place and size as the layout table has them.
        QCOMPARE(box->geometry(), FindControl(control.toStdString())->PixelRect());
    }
};

QTEST_MAIN(ReadableTextTest)
#include "readable_text_test.moc"
