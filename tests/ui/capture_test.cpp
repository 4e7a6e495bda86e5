// The screenshot button's picture equals the window as it then stands, even
// when the click comes in the same batch of events as the edit before it.
#include "ui_test_support.h"

#include "kestivo/screenshot_export.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace kestivo::ui;
using kestivo::screenshot::ScreenshotExport;
using kestivo::ui::test::S1Line;
using kestivo::ui::test::Window;

class CaptureTest : public QObject {
    Q_OBJECT
private slots:

    void pictureRightAfterAnEdit_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        // GPS Data Y of a few records, then of others on another scale.
        QTest::newRow("other value range")
            << QStringList{S1Line(0x80, 0x01), S1Line(0x80, 0x03), S1Line(0x80, 0x02)}
            << QStringList{S1Line(0x80, 0xF0), S1Line(0x80, 0x40), S1Line(0x80, 0xA0)};
        QTest::newRow("more records") << QStringList{S1Line(0x80, 0x10)}
                                      << QStringList{S1Line(0x80, 0x10), S1Line(0x80, 0x90),
                                                     S1Line(0x80, 0x30), S1Line(0x80, 0xE0)};
        QTest::newRow("first records")
            << QStringList{} << QStringList{S1Line(0x80, 0x20), S1Line(0x80, 0x60)};
    }
    void pictureRightAfterAnEdit() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        const QString converter = QStandardPaths::findExecutable(QStringLiteral("true"));
        QVERIFY(!converter.isEmpty());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Window w;
        auto* shot = w.form->findChild<ScreenshotExport*>();
        QVERIFY(shot != nullptr);
        shot->SetImagePath(dir.path() + QLatin1Char('/'));
        shot->SetConverterLocator([converter] { return QStringList{converter}; });
        QSignalSpy ended(shot, &ScreenshotExport::ConversionEnded);
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        auto* input = w.Get<QPlainTextEdit>("Text8");
        input->setPlainText(before.join('\n'));
        QCoreApplication::processEvents();

        // The edit and the click, with no turn of the event loop between.
        input->setPlainText(after.join('\n'));
        QTest::mouseClick(w.Get<QPushButton>("Command1"), Qt::LeftButton);
        const QImage picture = shot->CaptureImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(ended.wait());

        // The window once everything has settled, down to the bottom row
        // (where the button hides for the picture and the status line speaks).
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const QImage settled =
            w.form->ClientArea()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect aboveBottomRow(0, 0, settled.width(), w.Get<QWidget>("Command1")->y());
        QCOMPARE(picture.copy(aboveBottomRow), settled.copy(aboveBottomRow));
    }
};

QTEST_MAIN(CaptureTest)
#include "capture_test.moc"
