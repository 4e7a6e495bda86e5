// The screenshot button's work on a small window of the main window's shape:
// a 665 x 545 client area below a menu bar, the button, the status line and
// the hidden capture surface. A stand-in converter script named nconvert,
// placed first on the PATH, records what it receives.
#include "kestivo/converter.h"
#include "kestivo/screenshot_export.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

using kestivo::screenshot::FindConverter;
using kestivo::screenshot::ScreenshotExport;

namespace {

const QColor kMarker(255, 0, 0);
const QColor kButtonColor(255, 0, 255);
const QColor kTransparentGrey(240, 240, 240);
const QDate kDate(2018, 3, 5);

// Records its arguments one per line, keeps a copy of the bitmap, then acts
// as the "mode" file says: convert (copy to .png, delete the bitmap), fail,
// succeed without writing a PNG, hang, or convert slowly.
constexpr char kStandIn[] = R"sh(#!/bin/sh
here=$(dirname "$0")
: > "$here/args.txt"
for a in "$@"; do printf '%s\n' "$a" >> "$here/args.txt"; done
echo run >> "$here/runs.txt"
for last; do :; done
cp -- "$last" "$here/last.bmp"
case "$(cat "$here/mode" 2>/dev/null)" in
  fail) exit 3 ;;
  nopng) exit 0 ;;
  hang) exec sleep 30 ;;
  slow) sleep 1 ;;
esac
cp -- "$last" "${last%.bmp}.png" && rm -- "$last"
)sh";

struct TestWindow {
    QMainWindow window;
    QWidget* client = new QWidget;
    QWidget* marker = new QWidget(client);
    QWidget* grey = new QWidget(client);
    QPushButton* command1 = new QPushButton(QStringLiteral("S"), client);
    QLineEdit* text7 = new QLineEdit(client);
    QLabel* picture2 = new QLabel(client);

    TestWindow() {
        window.menuBar()->addMenu(QStringLiteral("File"));
        window.setCentralWidget(client);
        client->setFixedSize(665, 545);
        const auto paint = [](QWidget* w, const QColor& c) {
            w->setAutoFillBackground(true);
            QPalette p = w->palette();
            p.setColor(QPalette::Window, c);
            p.setColor(QPalette::Button, c);
            w->setPalette(p);
        };
        paint(marker, kMarker);
        marker->setGeometry(0, 0, 10, 10);
        paint(grey, kTransparentGrey);
        grey->setGeometry(100, 150, 50, 50);
        command1->setObjectName(QStringLiteral("Command1"));
        command1->setGeometry(8, 512, 33, 17);
        command1->setFlat(true);
        paint(command1, kButtonColor);
        text7->setGeometry(48, 512, 473, 17);
        picture2->setGeometry(712, 24, 57, 33);
    }
    ScreenshotExport::Controls Controls() { return {client, command1, text7, picture2}; }
};

} // namespace

class ScreenshotExportTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void preparesAndFollowsTheClientArea();
    void copiesTheClientAreaPixelForPixel();
    void convertsWithTheCommandLineArguments();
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

private:
    std::unique_ptr<ScreenshotExport> MakeExport(const QString& prefix);
    void SetMode(const QString& mode);
    QStringList ReceivedArguments() const;
    int ConverterRuns() const;
    QString Bin() const { return dir_->filePath(QStringLiteral("bin")); }
    QString Shots() const { return dir_->filePath(QStringLiteral("shots")); }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TestWindow> w_;
    QStringList statusTexts_;
    QByteArray savedPath_;
    QString savedCurrent_;
};

void ScreenshotExportTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("bin")));
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("shots")));
    QFile script(QDir(Bin()).filePath(QStringLiteral("nconvert")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(kStandIn);
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    savedPath_ = qgetenv("PATH");
    qputenv("PATH", (Bin() + ':').toLocal8Bit() + savedPath_);
    // Bare names and stray shell commands would land in the current folder.
    savedCurrent_ = QDir::currentPath();
    QDir::setCurrent(Shots());

    w_ = std::make_unique<TestWindow>();
    statusTexts_.clear();
    connect(w_->text7, &QLineEdit::textChanged, this,
            [this](const QString& t) { statusTexts_.append(t); });
    w_->window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w_->window));
}

void ScreenshotExportTest::cleanup() {
    w_.reset();
    QDir::setCurrent(savedCurrent_);
    qputenv("PATH", savedPath_);
    dir_.reset();
}

std::unique_ptr<ScreenshotExport> ScreenshotExportTest::MakeExport(const QString& prefix) {
    auto e = std::make_unique<ScreenshotExport>(w_->Controls());
    e->SetImagePath(prefix);
    e->SetDateSource([] { return kDate; });
    e->PrepareCapture();
    e->FollowClientArea();
    connect(w_->command1, &QPushButton::clicked, e.get(), &ScreenshotExport::SaveScreenshot);
    return e;
}

void ScreenshotExportTest::SetMode(const QString& mode) {
    QFile file(QDir(Bin()).filePath(QStringLiteral("mode")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(mode.toUtf8());
}

QStringList ScreenshotExportTest::ReceivedArguments() const {
    QFile file(QDir(Bin()).filePath(QStringLiteral("args.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    lines.removeLast(); // after the last line end
    return lines;
}

int ScreenshotExportTest::ConverterRuns() const {
    QFile file(QDir(Bin()).filePath(QStringLiteral("runs.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return static_cast<int>(file.readAll().count('\n'));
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

void ScreenshotExportTest::convertsWithTheCommandLineArguments() {
    const QString prefix = Shots() + QLatin1Char('/');
    auto e = MakeExport(prefix);
    QSignalSpy ended(e.get(), &ScreenshotExport::ConversionEnded);
    QTest::mouseClick(w_->command1, Qt::LeftButton);
    QVERIFY(ended.wait(10000));

    const QString bitmap = prefix + QStringLiteral("vevid_e_05032018.bmp");
    const QString png = prefix + QStringLiteral("vevid_e_05032018.png");
    QCOMPARE(ReceivedArguments(),
             (QStringList{"-out", "png", "-transpcolor", "240", "240", "240", "-colors", "256",
                          "-crop", "2", "95", "660", "428", "-quiet", "-D", bitmap}));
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
        QDir(Shots()).entryList({"PWNED*"}) + QDir(dir_->path()).entryList({"PWNED*"});
    QVERIFY2(strays.isEmpty(), qPrintable(strays.join(u',')));
}

void ScreenshotExportTest::reportsTheConverterOutcome_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("converted");
    QTest::addColumn<bool>("bitmapStays");
    QTest::newRow("success") << "" << true << false;
    QTest::newRow("non-zero exit") << "fail" << false << true;
    QTest::newRow("zero exit without a PNG") << "nopng" << false << true;
    QTest::newRow("hangs until stopped") << "hang" << false << true;
}

void ScreenshotExportTest::reportsTheConverterOutcome() {
    QFETCH(QString, mode);
    QFETCH(bool, converted);
    QFETCH(bool, bitmapStays);
    SetMode(mode);
    const QString prefix = Shots() + QLatin1Char('/');
    auto e = MakeExport(prefix);
    e->SetConverterTimeout(500);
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
        program = dir_->filePath(converter);
        QFile plain(dir_->filePath(QStringLiteral("not-executable")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("#!/bin/sh\n");
    }
    const QString prefix = Shots() + QLatin1Char('/');
    auto e = MakeExport(prefix);
    e->SetConverterLocator([program] { return program; });

    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool buttonShownDuringMessage = false;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        buttonShownDuringMessage = w_->command1->isVisible();
        box->button(QMessageBox::Ok)->click();
    });
    closer.start(20);
    e->SaveScreenshot(); // returns once the message is closed
    closer.stop();

    QCOMPARE(title, QStringLiteral("Error"));
    QCOMPARE(text, QStringLiteral("nconvert.exe not found"));
    QCOMPARE(icon, QMessageBox::Information);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(buttonShownDuringMessage);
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
    QDir top(dir_->path());
    QVERIFY(top.mkdir(QStringLiteral("locked")));
    QFile::setPermissions(top.filePath(QStringLiteral("locked")),
                          QFile::ReadOwner | QFile::ExeOwner);
    QVERIFY(top.mkdir(QStringLiteral("takenvevid_e_05032018.bmp")));
    const QString path = top.filePath(prefix);
    if (prefix == QLatin1String("locked/") &&
        QFile(path + QStringLiteral("probe")).open(QIODevice::WriteOnly))
        QSKIP("running with rights that write any folder");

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
    QTest::qWait(200);
    QCOMPARE(ended.size(), 2); // the middle picture was replaced by the last
    QCOMPARE(ConverterRuns(), 2);
    QVERIFY(ended.at(0).at(1).toBool());
    QVERIFY(ended.at(1).at(1).toBool());
    const QImage png(prefix + QStringLiteral("vevid_e_05032018.png"));
    QCOMPARE(png.size(), QSize(665, 545));
    QCOMPARE(png.pixelColor(320, 320), kTransparentGrey);
    QVERIFY(png.pixelColor(120, 170) != kTransparentGrey);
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
    QVERIFY(QFile::exists(first));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(second), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(prefix + QStringLiteral("vevid_e_06032018.bmp")), 5000);
}

QTEST_MAIN(ScreenshotExportTest)
#include "screenshot_export_test.moc"
