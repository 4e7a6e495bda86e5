// What the window makes of its files and converters: a PNG that was already
// there counts as no conversion, an nconvert that cannot start gives way to
// kestivo-convert, a bitmap that cannot be written whole is not written at
// all, and a folder whose name is not UTF-8 is used byte for byte.
#include "kestivo/converter.h"
#include "kestivo/native_files.h"
#include "screenshot_test_support.h"

#include <QSignalSpy>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using kestivo::screenshot::FindConverters;
using kestivo::screenshot::ScreenshotExport;
using namespace kestivo::screenshot::test;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class ScreenshotConversionTest : public QObject {
    Q_OBJECT

private slots:
    void init() { f_.Init(); }
    void cleanup() { f_.Cleanup(); }

    void onlyAPngOfThisConversionCounts_data();
    void onlyAPngOfThisConversionCounts();
    void triesTheOwnConverterWhenNconvertCannotStart_data();
    void triesTheOwnConverterWhenNconvertCannotStart();
    void closingAfterAFailedConversionKeepsThePicture();
    void closingHandsWaitingPicturesPastAnNconvertThatCannotStart();
    void bitmapThatCannotBeWrittenWholeIsNotSaved_data();
    void bitmapThatCannotBeWrittenWholeIsNotSaved();
    void folderNameThatIsNotUtf8IsUsedByteForByte();

private:
    QString Prefix() const { return f_.Shots() + QLatin1Char('/'); }
    QString Bitmap() const { return Prefix() + QStringLiteral("vevid_e_05032018.bmp"); }
    QString Png() const { return Prefix() + QStringLiteral("vevid_e_05032018.png"); }

    Fixture f_;
};

// A PNG of the day's name lies there before the click: a readable PNG of the
// very size the conversion makes, so only its age and identity tell it from
// a new one.
void ScreenshotConversionTest::onlyAPngOfThisConversionCounts_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("ageSeconds"); // of the PNG that was there
    QTest::addColumn<bool>("converted");
    QTest::newRow("an hour old, converter writes none") << "nopng" << 3600 << false;
    QTest::newRow("just written, converter writes none") << "nopng" << 0 << false;
    QTest::newRow("an hour old, converter deletes the bitmap only") << "lies" << 3600 << false;
    QTest::newRow("an hour old, converter writes a new one") << "" << 3600 << true;
}

void ScreenshotConversionTest::onlyAPngOfThisConversionCounts() {
    QFETCH(QString, mode);
    QFETCH(int, ageSeconds);
    QFETCH(bool, converted);
    f_.SetMode(mode);
    QImage earlier(660, 428, QImage::Format_RGB32);
    earlier.fill(Qt::darkCyan);
    QVERIFY(earlier.save(Png(), "PNG"));
    {
        QFile file(Png());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                 QFileDevice::FileModificationTime));
    }
    const QByteArray earlierBytes = ReadAll(Png());

    auto e = f_.MakeExport(Prefix());
    QSignalSpy ended(e.get(), &ScreenshotExport::ConversionEnded);
    e->SaveScreenshot();
    QVERIFY(ended.wait(10000));

    QCOMPARE(f_.statusTexts,
             (QStringList{Bitmap() + QStringLiteral(" saved"),
                          Png() + (converted ? QStringLiteral(" converted and saved")
                                             : QStringLiteral(" could not be converted"))}));
    QCOMPARE(ended.first().at(1).toBool(), converted);
    QCOMPARE(QFile::exists(Bitmap()), !converted);
    if (converted) {
        QVERIFY(ReadAll(Png()) != earlierBytes);
    } else {
        QCOMPARE(ReadAll(Png()), earlierBytes);
        QCOMPARE(QImage(Bitmap()).size(), QSize(665, 545));
    }
}

// nconvert on the PATH and kestivo-convert in the program's folder, each a
// working stand-in, one that cannot start, or absent.
void ScreenshotConversionTest::triesTheOwnConverterWhenNconvertCannotStart_data() {
    QTest::addColumn<QString>("nconvert");
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("ran"); // empty: none, and the message
    QTest::newRow("nconvert works") << "works"
                                    << "works"
                                    << "nconvert";
    QTest::newRow("nconvert's interpreter missing") << "bad interpreter"
                                                    << "works"
                                                    << "kestivo-convert";
    QTest::newRow("nconvert no program") << "not a program"
                                         << "works"
                                         << "kestivo-convert";
    QTest::newRow("no nconvert") << "absent"
                                 << "works"
                                 << "kestivo-convert";
    QTest::newRow("neither starts") << "bad interpreter"
                                    << "not a program"
                                    << "";
    QTest::newRow("nconvert cannot start, no own") << "bad interpreter"
                                                   << "absent"
                                                   << "";
}

void ScreenshotConversionTest::triesTheOwnConverterWhenNconvertCannotStart() {
    QFETCH(QString, nconvert);
    QFETCH(QString, own);
    QFETCH(QString, ran);
    const QString programFolder = f_.Path(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(programFolder));
    const auto make = [&](const QString& path, const QString& kind) {
        QFile::remove(path);
        if (kind == QLatin1String("works")) {
            WriteStandIn(path, f_.Bin());
            return;
        }
        if (kind == QLatin1String("absent"))
            return;
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kind == QLatin1String("bad interpreter") ? "#!/nonexistent/sh\nexit 0\n"
                                                            : "\x7F"
                                                              "ELF no program at all\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    make(QDir(f_.Bin()).filePath(QStringLiteral("nconvert")), nconvert);
    make(QDir(programFolder).filePath(QStringLiteral("kestivo-convert")), own);

    auto e = f_.MakeExport(Prefix());
    e->SetConverterLocator([programFolder] { return FindConverters(programFolder); });
    QSignalSpy ended(e.get(), &ScreenshotExport::ConversionEnded);
    const MessageSeen seen =
        ClickClosingMessages(f_.window->command1, [&] { e->SaveScreenshot(); });

    if (ran.isEmpty()) {
        QVERIFY(seen.shown);
        QCOMPARE(seen.text, QStringLiteral("nconvert.exe not found"));
        QCOMPARE(f_.statusTexts, QStringList{Bitmap() + QStringLiteral(" saved")});
        QVERIFY(QFile::exists(Bitmap()));
        QCOMPARE(f_.ConverterRuns(), 0);
        QVERIFY(!e->Busy());
        return;
    }
    QVERIFY2(!seen.shown, "a converter started, yet the message came");
    QVERIFY(ended.wait(10000));
    QCOMPARE(f_.ConvertersRun(), QStringList{ran});
    QCOMPARE(f_.statusTexts.last(), Png() + QStringLiteral(" converted and saved"));
    QCOMPARE(QImage(Png()).size(), QSize(660, 428));
    QVERIFY(!QFile::exists(Bitmap()));
}

// The window closes while the converter runs; it fails after deleting the
// bitmap.
void ScreenshotConversionTest::closingAfterAFailedConversionKeepsThePicture() {
    f_.SetMode(QStringLiteral("lies"));
    auto e = f_.MakeExport(Prefix());
    e->SaveScreenshot();
    QVERIFY(e->Busy());
    e.reset();
    QCOMPARE(f_.ConverterRuns(), 1);
    QCOMPARE(QImage(Bitmap()).size(), QSize(665, 545));
}

// Pictures still waiting when the window closes go to converters left to
// themselves; an nconvert that cannot start gives way there too.
void ScreenshotConversionTest::closingHandsWaitingPicturesPastAnNconvertThatCannotStart() {
    const QString programFolder = f_.Path(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(programFolder));
    WriteStandIn(QDir(programFolder).filePath(QStringLiteral("kestivo-convert")), f_.Bin());
    f_.SetMode(QStringLiteral("slow"));
    auto e = f_.MakeExport(Prefix());
    e->SetConverterLocator([programFolder] { return FindConverters(programFolder); });
    QDate day = kDate;
    e->SetDateSource([&day] { return day; });
    e->SaveScreenshot(); // nconvert works on the first picture
    QVERIFY(e->Busy());
    // Its shell has the script open once it records the run.
    QTRY_COMPARE_WITH_TIMEOUT(f_.ConvertersRun(), QStringList{"nconvert"}, 5000);
    {
        // A new file in its place: the running script keeps reading its own.
        QFile broken(f_.Path(QStringLiteral("broken")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("#!/nonexistent/sh\n");
        broken.close();
        broken.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(::rename(QFile::encodeName(broken.fileName()).constData(),
                          QFile::encodeName(QDir(f_.Bin()).filePath("nconvert")).constData()),
                 0);
    }
    day = kDate.addDays(1);
    e->SaveScreenshot(); // waits for the first
    e.reset();

    // The slow nconvert is stopped at closing: both pictures go to converters
    // of their own, which skip the nconvert that cannot start now.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Prefix() + QStringLiteral("vevid_e_05032018.png")),
                             15000);
    const QString second = Prefix() + QStringLiteral("vevid_e_06032018.png");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(second), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(
        f_.ConvertersRun(), (QStringList{"nconvert", "kestivo-convert", "kestivo-convert"}), 5000);
}

// A file size limit stands in for a full disk: it needs no privileges and
// holds for root too. Only the soft limit is lowered, so it can be raised
// again.
void ScreenshotConversionTest::bitmapThatCannotBeWrittenWholeIsNotSaved_data() {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(QImage(665, 545, QImage::Format_RGB32).save(&buffer, "BMP"));
    const auto bitmapSize = static_cast<rlim_t>(buffer.size());
    QTest::addColumn<rlim_t>("limit");
    QTest::newRow("no byte fits") << rlim_t{0};
    QTest::newRow("half fits") << bitmapSize / 2;
    // The last part sits in a write buffer until the file is closed.
    QTest::newRow("all but the last byte fits") << bitmapSize - 1;
}

void ScreenshotConversionTest::bitmapThatCannotBeWrittenWholeIsNotSaved() {
    QFETCH(rlim_t, limit);
    auto e = f_.MakeExport(Prefix());

    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit lowered = saved;
    lowered.rlim_cur = limit;
    const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
    const MessageSeen seen =
        ClickClosingMessages(f_.window->command1, [&] { e->SaveScreenshot(); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previousHandler);

    QVERIFY(!seen.shown);
    QCOMPARE(f_.statusTexts, QStringList{Bitmap() + QStringLiteral(" could not be saved")});
    QCOMPARE(f_.ConverterRuns(), 0);
    QVERIFY(!e->Busy());
    // Neither a bitmap nor a part-written file is left.
    QCOMPARE(QDir(f_.Shots()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

// conf.ini names a folder in Latin-1; the prefix carries its bytes as the
// settings give it (kestivo::files::NameFromBytes).
void ScreenshotConversionTest::folderNameThatIsNotUtf8IsUsedByteForByte() {
    const QByteArray folder = QFile::encodeName(f_.Shots()) + "/Sch\xFCsse \xE9t\xE9";
    QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    auto e = f_.MakeExport(kestivo::files::NameFromBytes(folder + '/'));
    QSignalSpy ended(e.get(), &ScreenshotExport::ConversionEnded);
    e->SaveScreenshot();
    QVERIFY(ended.wait(10000));

    QVERIFY(ended.first().at(1).toBool());
    QVERIFY(
        f_.statusTexts.last().endsWith(QStringLiteral("vevid_e_05032018.png converted and saved")));
    QCOMPARE(f_.ReceivedArgumentBytes().last(), folder + "/vevid_e_05032018.bmp");
    const QByteArray png = folder + "/vevid_e_05032018.png";
    struct stat st {};
    QCOMPARE(::stat(png.constData(), &st), 0);
    QVERIFY(st.st_size > 0);
    QCOMPARE(::access((folder + "/vevid_e_05032018.bmp").constData(), F_OK), -1);
    // QTemporaryDir cannot remove what Qt cannot name.
    ::unlink(png.constData());
    ::rmdir(folder.constData());
}

QTEST_MAIN(ScreenshotConversionTest)
#include "screenshot_conversion_test.moc"
