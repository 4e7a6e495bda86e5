// The screenshot button's work on a small window of the main window's shape,
// with a stand-in converter first on the PATH (screenshot_test_support.h).
#include "file_permissions.h"
#include "kestivo/converter.h"
#include "screenshot_test_support.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <cerrno>
#include <csignal>

using kestivo::screenshot::ScreenshotExport;
using namespace kestivo::screenshot::test;

class ScreenshotExportTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void preparesAndFollowsTheClientArea();
    void copiesTheClientAreaPixelForPixel();
    void convertsToTheWindowsCropAndTransparentColour();
    void prefixStaysOneFileName_data();
    void prefixStaysOneFileName();
    void reportsTheConverterOutcome_data();
    void reportsTheConverterOutcome();
    void showsTheMessageWhenNoConverterStarts_data();
    void showsTheMessageWhenNoConverterStarts();
    void reportsABitmapThatCannotBeSaved_data();
    void reportsABitmapThatCannotBeSaved();
    void clicksWhileConvertingLoseNoPicture();
    void closingHandsWaitingPicturesToConverters();
    void closingDoesNotWaitForAHungConverter();

private:
    std::unique_ptr<ScreenshotExport> MakeExport(const QString& prefix) {
        return f_.MakeExport(prefix);
    }
    void SetMode(const QString& mode) { f_.SetMode(mode); }
    QStringList ReceivedArguments() const { return f_.ReceivedArguments(); }
    int ConverterRuns() const { return f_.ConverterRuns(); }
    QString Bin() const { return f_.Bin(); }
    QString Shots() const { return f_.Shots(); }

    Fixture f_;
    TestWindow* w_ = nullptr;
    const QStringList& statusTexts_ = f_.statusTexts;
};

void ScreenshotExportTest::init() {
    f_.Init();
    w_ = f_.window.get();
}

void ScreenshotExportTest::cleanup() {
    w_ = nullptr;
    f_.Cleanup();
}

void ScreenshotExportTest::preparesAndFollowsTheClientArea() {
    ScreenshotExport e(w_->Controls());
    e.PrepareCapture();
    QVERIFY(w_->picture2->isHidden());
    QCOMPARE(e.CaptureImage().size(), QSize(57, 33));
    e.FollowClientArea();
    QCOMPARE(w_->picture2->geometry(), QRect(0, 0, 665, 545));
    QCOMPARE(e.CaptureImage().size(), QSize(665, 545));
    QVERIFY(!w_->picture2->isVisible());
}

void ScreenshotExportTest::copiesTheClientAreaPixelForPixel() {
    SetMode(QStringLiteral("fail")); // keeps the bitmap for a look
    auto e = MakeExport(Shots() + QLatin1Char('/'));
    w_->command1->setFocus();
    // No other control may take the focus while the button is hidden: it
    // would be drawn focused (its text selected) in the picture.
    QList<QWidget*> focused;
    const auto watch =
        connect(qApp, &QApplication::focusChanged, this, [&](QWidget*, QWidget* now) {
            if (now != nullptr && now != w_->command1)
                focused << now;
        });
    QSignalSpy ended(e.get(), &ScreenshotExport::ConversionEnded);
    QTest::mouseClick(w_->command1, Qt::LeftButton);
    disconnect(watch);
    QVERIFY2(focused.isEmpty(), "another control took the focus during the copy");
    QVERIFY(ended.wait(10000));

    const QImage saved(Shots() + QStringLiteral("/vevid_e_05032018.bmp"));
    QCOMPARE(saved.size(), QSize(665, 545));
    QCOMPARE(e->CaptureImage().size(), QSize(665, 545));
    // The client area's own top left corner, not the menu bar's.
    QCOMPARE(saved.pixelColor(0, 0), kMarker);
    QCOMPARE(saved.pixelColor(9, 9), kMarker);
    QCOMPARE(saved.pixelColor(120, 170), kTransparentGrey);
    // The button is not in the picture, and is back afterwards with its focus.
    const QRect button = w_->command1->geometry();
    for (int y = button.top(); y <= button.bottom(); ++y)
        for (int x = button.left(); x <= button.right(); ++x)
            QVERIFY2(saved.pixelColor(x, y) != kButtonColor, "button in the picture");
    QVERIFY(w_->command1->isVisible());
    QVERIFY(w_->command1->hasFocus());
}

void ScreenshotExportTest::convertsToTheWindowsCropAndTransparentColour() {
    const QString prefix = Shots() + QLatin1Char('/');
    auto e = MakeExport(prefix);
    QSignalSpy ended(e.get(), &ScreenshotExport::ConversionEnded);
    QTest::mouseClick(w_->command1, Qt::LeftButton);
    QVERIFY(ended.wait(10000));

    const QString bitmap = prefix + QStringLiteral("vevid_e_05032018.bmp");
    const QString png = prefix + QStringLiteral("vevid_e_05032018.png");
    // The converter got the crop and the transparent colour of the window's
    // tables, and the bitmap's name whole as its last argument.
    const QStringList arguments = ReceivedArguments();
    const auto after = [&arguments](const char* option, int count) {
        return arguments.mid(arguments.indexOf(QLatin1String(option)) + 1, count);
    };
    const QRect crop = kConversion.crop;
    QCOMPARE(after("-crop", 4),
             (QStringList{QString::number(crop.x()), QString::number(crop.y()),
                          QString::number(crop.width()), QString::number(crop.height())}));
    const QColor clear = kConversion.transparent;
    QCOMPARE(after("-transpcolor", 3),
             (QStringList{QString::number(clear.red()), QString::number(clear.green()),
                          QString::number(clear.blue())}));
    QCOMPARE(arguments.last(), bitmap);
    // The PNG is the crop, the window's grey square see-through in it and
    // the rest of the client area solid.
    const QImage picture(png);
    QCOMPARE(picture.size(), crop.size());
    QCOMPARE(qAlpha(picture.pixel(QPoint(120, 170) - crop.topLeft())), 0);
    QCOMPARE(qAlpha(picture.pixel(QPoint(320, 320) - crop.topLeft())), 255);
    QCOMPARE(statusTexts_, (QStringList{bitmap + QStringLiteral(" saved"),
                                        png + QStringLiteral(" converted and saved")}));
    QCOMPARE(ended.first().at(0).toString(), png);
    QCOMPARE(ended.first().at(1).toBool(), true);
    QVERIFY(QFile::exists(png));
    QVERIFY(!QFile::exists(bitmap));
    QCOMPARE(QImage(QDir(Bin()).filePath(QStringLiteral("last.bmp"))).size(), QSize(665, 545));
    QVERIFY(w_->command1->isVisible());
}

void ScreenshotExportTest::prefixStaysOneFileName_data() {
    QTest::addColumn<QString>("prefix"); // relative to the shots folder
    QTest::addColumn<QString>("lastArgument");
    QTest::addColumn<QString>("pngName");
    QTest::newRow("empty: bare name in the current folder") << QString() << "vevid_e_05032018.bmp"
                                                            << "vevid_e_05032018.png";
    QTest::newRow("spaces") << "my shots  of  today "
                            << "my shots  of  today vevid_e_05032018.bmp"
                            << "my shots  of  today vevid_e_05032018.png";
    QTest::newRow("shell characters")
        << R"(a; touch PWNED1 & 'q' "d" $(touch PWNED2) `touch PWNED3` |x)"
        << R"(a; touch PWNED1 & 'q' "d" $(touch PWNED2) `touch PWNED3` |xvevid_e_05032018.bmp)"
        << R"(a; touch PWNED1 & 'q' "d" $(touch PWNED2) `touch PWNED3` |xvevid_e_05032018.png)";
    QTest::newRow("leading dash") << "-D "
                                  << "./-D vevid_e_05032018.bmp"
                                  << "-D vevid_e_05032018.png";
    QTest::newRow("bmp in the prefix") << "bmp_BMP_"
                                       << "bmp_BMP_vevid_e_05032018.bmp"
                                       << "bmp_BMP_vevid_e_05032018.png";
}

void ScreenshotExportTest::prefixStaysOneFileName() {
    QFETCH(QString, prefix);
    QFETCH(QString, lastArgument);
    QFETCH(QString, pngName);
    auto e = MakeExport(prefix);
    QSignalSpy ended(e.get(), &ScreenshotExport::ConversionEnded);
    e->SaveScreenshot();
    QVERIFY(ended.wait(10000));

    const QStringList args = ReceivedArguments();
    QCOMPARE(args.size(), 16);
    QCOMPARE(args.last(), lastArgument);
    QCOMPARE(statusTexts_.last(), pngName + QStringLiteral(" converted and saved"));
    QVERIFY(QFile::exists(QDir(Shots()).filePath(pngName)));
    const QStringList strays =
        QDir(Shots()).entryList({"PWNED*"}) + QDir(f_.Top()).entryList({"PWNED*"});
    QVERIFY2(strays.isEmpty(), qPrintable(strays.join(u',')));
}

void ScreenshotExportTest::reportsTheConverterOutcome_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("converted");
    QTest::addColumn<bool>("bitmapStays");
    QTest::addColumn<bool>("pngThere");
    QTest::newRow("success") << "" << true << false << true;
    QTest::newRow("non-zero exit") << "fail" << false << true << false;
    QTest::newRow("zero exit without a PNG") << "nopng" << false << true << false;
    QTest::newRow("hangs until stopped") << "hang" << false << true << false;
    QTest::newRow("no room for the PNG") << "full" << false << true << false;
    // Whatever the converter does, a picture it did not convert stays.
    QTest::newRow("bitmap deleted, no PNG") << "lies" << false << true << false;
    QTest::newRow("bitmap deleted, junk as PNG") << "junk" << false << true << true;
    QTest::newRow("bitmap deleted, PNG of another size") << "othersize" << false << true << true;
}

void ScreenshotExportTest::reportsTheConverterOutcome() {
    QFETCH(QString, mode);
    QFETCH(bool, converted);
    QFETCH(bool, bitmapStays);
    QFETCH(bool, pngThere);
    SetMode(mode);
    const QString prefix = Shots() + QLatin1Char('/');
    auto e = MakeExport(prefix);
    // Long enough for a real conversion, also in a sanitizer build.
    e->SetConverterTimeout(mode == QLatin1String("hang") ? 500 : 30000);
    QSignalSpy ended(e.get(), &ScreenshotExport::ConversionEnded);
    e->SaveScreenshot();
    QVERIFY(e->Busy());
    QVERIFY(ended.wait(10000));
    QVERIFY(!e->Busy());

    const QString bitmap = prefix + QStringLiteral("vevid_e_05032018.bmp");
    const QString png = prefix + QStringLiteral("vevid_e_05032018.png");
    QCOMPARE(statusTexts_,
             (QStringList{bitmap + QStringLiteral(" saved"),
                          png + (converted ? QStringLiteral(" converted and saved")
                                           : QStringLiteral(" could not be converted"))}));
    QCOMPARE(ended.first().at(1).toBool(), converted);
    QCOMPARE(QFile::exists(bitmap), bitmapStays);
    if (bitmapStays)
        QCOMPARE(QImage(bitmap).size(), QSize(665, 545));
    QCOMPARE(QFile::exists(png), pngThere);
    QVERIFY(w_->command1->isVisible());
}

void ScreenshotExportTest::showsTheMessageWhenNoConverterStarts_data() {
    QTest::addColumn<QString>("converter");
    QTest::newRow("none found") << QString();
    QTest::newRow("not startable") << "not-executable";
    QTest::newRow("vanished") << "bin/gone/nconvert";
}

void ScreenshotExportTest::showsTheMessageWhenNoConverterStarts() {
    QFETCH(QString, converter);
    QString program;
    if (!converter.isEmpty()) {
        program = f_.Path(converter);
        QFile plain(f_.Path(QStringLiteral("not-executable")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("#!/bin/sh\n");
    }
    const QString prefix = Shots() + QLatin1Char('/');
    auto e = MakeExport(prefix);
    e->SetConverterLocator(
        [program] { return program.isEmpty() ? QStringList() : QStringList{program}; });

    // SaveScreenshot returns once the message is closed.
    const MessageSeen seen = ClickClosingMessages(w_->command1, [&] { e->SaveScreenshot(); });
    QCOMPARE(seen.title, QStringLiteral("Error"));
    QCOMPARE(seen.text, QStringLiteral("nconvert.exe not found"));
    QCOMPARE(seen.icon, QMessageBox::Information);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(seen.buttonVisible);
    const QString bitmap = prefix + QStringLiteral("vevid_e_05032018.bmp");
    QCOMPARE(statusTexts_, QStringList{bitmap + QStringLiteral(" saved")});
    QVERIFY(QFile::exists(bitmap));
    QVERIFY(w_->command1->isVisible());
    QVERIFY(!e->Busy());
}

void ScreenshotExportTest::reportsABitmapThatCannotBeSaved_data() {
    QTest::addColumn<QString>("prefix"); // below the temporary folder
    QTest::newRow("missing folder") << "missing/folder/";
    QTest::newRow("read-only folder") << "locked/";
    QTest::newRow("folder in the name's place") << "taken";
    // Read-only even for root, so this case also runs where "locked/" cannot.
    QTest::newRow("read-only file system") << "/proc/kestivo-";
}

void ScreenshotExportTest::reportsABitmapThatCannotBeSaved() {
    QFETCH(QString, prefix);
    QDir top(f_.Top());
    QVERIFY(top.mkdir(QStringLiteral("locked")));
    QFile::setPermissions(top.filePath(QStringLiteral("locked")),
                          QFile::ReadOwner | QFile::ExeOwner);
    QVERIFY(top.mkdir(QStringLiteral("takenvevid_e_05032018.bmp")));
    const QString path = top.filePath(prefix);
    // Root (CI) writes any folder unless its capabilities are dropped; the
    // bitmap is written on this thread.
    const kestivo::test_support::FilePermissionsHold permissionsHold;
    if (prefix == QLatin1String("locked/") &&
        QFile(path + QStringLiteral("probe")).open(QIODevice::WriteOnly)) {
        if (kestivo::test_support::EveryCaseMustRun())
            QFAIL("cannot make a read-only folder here");
        QSKIP("cannot make a read-only folder here");
    }

    auto e = MakeExport(path);
    QTimer closer; // a message box here would be a fault; close it to go on
    bool messageShown = false;
    connect(&closer, &QTimer::timeout, this, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            messageShown = true;
            modal->close();
        }
    });
    closer.start(20);
    QTest::mouseClick(w_->command1, Qt::LeftButton);
    closer.stop();

    QCOMPARE(statusTexts_, QStringList{path + QStringLiteral("vevid_e_05032018.bmp") +
                                       QStringLiteral(" could not be saved")});
    QVERIFY(!messageShown);
    QVERIFY(!e->Busy());
    QCOMPARE(ConverterRuns(), 0);
    QVERIFY(w_->command1->isVisible());
    QFile::setPermissions(top.filePath(QStringLiteral("locked")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void ScreenshotExportTest::clicksWhileConvertingLoseNoPicture() {
    SetMode(QStringLiteral("slow"));
    const QString prefix = Shots() + QLatin1Char('/');
    auto e = MakeExport(prefix);
    QSignalSpy ended(e.get(), &ScreenshotExport::ConversionEnded);

    QTest::mouseClick(w_->command1, Qt::LeftButton);
    QVERIFY(e->Busy());
    // Two more clicks while the first converter works on the same name; the
    // last picture is the one that must end up in the PNG.
    QTest::mouseClick(w_->command1, Qt::LeftButton);
    w_->grey->move(300, 300);
    QTest::mouseClick(w_->command1, Qt::LeftButton);
    QVERIFY(w_->command1->isVisible());

    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, 15000);
    // Idle, the export has no picture left to convert: the middle picture
    // was replaced by the last, not converted after it.
    QTRY_VERIFY_WITH_TIMEOUT(!e->Busy(), 15000);
    QCOMPARE(ended.size(), 2);
    QCOMPARE(ConverterRuns(), 2);
    QVERIFY(ended.at(0).at(1).toBool());
    QVERIFY(ended.at(1).at(1).toBool());
    // The grey square, transparent in the PNG, lies where the last picture
    // had it (the PNG starts at 2, 95 of the window).
    const QImage png(prefix + QStringLiteral("vevid_e_05032018.png"));
    QCOMPARE(png.size(), QSize(660, 428));
    QCOMPARE(qAlpha(png.pixel(320 - 2, 320 - 95)), 0);
    QCOMPARE(qAlpha(png.pixel(120 - 2, 170 - 95)), 255);
    QVERIFY(!QFile::exists(prefix + QStringLiteral("vevid_e_05032018.bmp")));
}

void ScreenshotExportTest::closingHandsWaitingPicturesToConverters() {
    SetMode(QStringLiteral("slow"));
    const QString prefix = Shots() + QLatin1Char('/');
    auto e = MakeExport(prefix);
    QDate day = kDate;
    e->SetDateSource([&day] { return day; });
    e->SaveScreenshot();
    day = kDate.addDays(1); // past midnight: a second name
    e->SaveScreenshot();
    e.reset(); // the window closes

    const QString first = prefix + QStringLiteral("vevid_e_05032018.png");
    const QString second = prefix + QStringLiteral("vevid_e_06032018.png");
    // Closing does not wait for the slow converter: it is stopped and its
    // picture converted again by a converter of its own, as the waiting one.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(first), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(second), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(prefix + QStringLiteral("vevid_e_05032018.bmp")), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(prefix + QStringLiteral("vevid_e_06032018.bmp")), 5000);
}

// The window closes while the converter hangs: closing does not wait for it
// (it once waited five seconds and then kept the process for the rest of the
// run), the hung converter is stopped and reaped, and the picture is
// converted by a converter left to itself.
void ScreenshotExportTest::closingDoesNotWaitForAHungConverter() {
    const QString prefix = Shots() + QLatin1Char('/');
    const QString png = prefix + QStringLiteral("vevid_e_05032018.png");
    const QString bitmap = prefix + QStringLiteral("vevid_e_05032018.bmp");
    SetMode(QStringLiteral("hang"));
    auto e = MakeExport(prefix);
    e->SaveScreenshot();
    QVERIFY(e->Busy());
    QTRY_COMPARE_WITH_TIMEOUT(f_.ConverterPids().size(), qsizetype{1}, 5000);
    const auto hung = static_cast<pid_t>(f_.ConverterPids().first());
    SetMode(QString()); // the next converter converts

    QElapsedTimer closing;
    closing.start();
    e.reset();
    // A bound far from the hang's 30 s, and below the five seconds of old.
    QVERIFY2(closing.elapsed() < 4500, qPrintable(QString::number(closing.elapsed())));
    errno = 0;
    QCOMPARE(::kill(hung, 0), -1);
    QCOMPARE(errno, ESRCH); // neither running nor left unreaped

    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(png), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(bitmap), 5000);
    QCOMPARE(QImage(png).size(), QSize(660, 428));
    QCOMPARE(ConverterRuns(), 2);
}

QTEST_MAIN(ScreenshotExportTest)
#include "screenshot_export_test.moc"
