// Recordings opened in the main window (offscreen), with the archive fitted
// on an SQLite file of its own: decoded in the background from the menu,
// the command line and a drop into a new pass with its start and line
// times, the progress shown, Cancel keeping nothing, and damaged files and
// files without CW said with the box left alone.
#include "../ui/ui_test_support.h"
#include "../ui_archive/archive_peek.h"

#include "kestivo/archive/pass_snapshot.h"
#include "kestivo/cwgen/beacon_pass.h"
#include "kestivo/cwgen/generate.h"
#include "kestivo/native_files.h"
#include "kestivo/ui/archive_session.h"
#include "kestivo/ui/fonts.h"
#include "kestivo/ui/pass_files.h"
#include "kestivo/ui/passes_window.h"

#include "kestivo/archive/pass_list_model.h"
#include "kestivo/ui/recording_files.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>
#include <QtTest>

#include <random>

#include <unistd.h>

using namespace kestivo::ui;
using namespace std::chrono_literals;

namespace {

constexpr int kWaitMs = 60000;
constexpr int kRate = 8000;

// Two beacon lines and the call sign, keyed at 25 WPM with some noise.
std::vector<float> BeaconAudio(std::optional<double> snrDb = 20) {
    kestivo::cwgen::KeyerOptions keyer;
    keyer.sampleRate = kRate;
    keyer.wpm = 25;
    keyer.toneHz = 750;
    kestivo::cwgen::ChannelOptions channel;
    channel.snrDb = snrDb;
    return kestivo::cwgen::KeyAndDegrade(
        "RU2VEZ RU2VEZ = M2 1A2 3F4 5B6 = S1 80 40 C0 FF = RU2VEZ +", keyer, channel, 3);
}

// Noise alone (no CW), `seconds` long.
std::vector<float> Noise(double seconds) {
    std::mt19937 random(5);
    std::normal_distribution<float> gauss(0, 0.05f);
    std::vector<float> s(static_cast<std::size_t>(seconds * kRate));
    for (float& v : s)
        v = gauss(random);
    return s;
}

// The main window with the archive, pass files and recordings fitted.
struct RecordingWindow : test::Window {
    QTemporaryDir dir;
    std::unique_ptr<ArchiveSession> session;
    std::unique_ptr<PassFiles> files;
    std::unique_ptr<RecordingFiles> recordings;
    QStringList warnings;

    RecordingWindow() {
        session = std::make_unique<ArchiveSession>(
            form->Face(), dir.filePath(QStringLiteral("archive.sqlite")).toStdString(),
            std::string("TEST"));
        files = std::make_unique<PassFiles>(form->Face(), *session, state);
        recordings = std::make_unique<RecordingFiles>(form->Face(), *session, *files);
        recordings->Ask().warn = [this](const QString& text) { warnings << text; };
        files->Ask().warn = [this](const QString& text) { warnings << text; };
        form->show();
    }
    ~RecordingWindow() {
        recordings.reset();
        files.reset();
        session.reset();
    }

    QString Path(const QString& name) const { return dir.filePath(name); }
    QString Box() const { return Get<QPlainTextEdit>(QStringLiteral("Text8"))->toPlainText(); }
    QString Status() const { return Get<QLineEdit>(QStringLiteral("Text7"))->text(); }

    // Waits for the decoding to end; what the status line said of it.
    QString WaitEnd(QSignalSpy& ended) const {
        if (ended.isEmpty() && !ended.wait(kWaitMs))
            return QStringLiteral("(never ended)");
        return ended.takeFirst().at(0).toString();
    }

    // "source received_utc" of each archived pass, then "tag record time"
    // of each record, after the current pass was handed over.
    QStringList Archived(const QString& sql) const {
        session->Current().Flush();
        if (!session->Writer()->Flush(20s))
            qWarning("the archive could not be written");
        return test::PeekArchive(dir.filePath(QStringLiteral("archive.sqlite")), sql);
    }
    QStringList Passes() const {
        return Archived(QStringLiteral("SELECT source, received_utc FROM passes ORDER BY id"));
    }
};

void Write(const QString& path, const std::vector<float>& samples, int rate = kRate) {
    kestivo::cwgen::WriteAudio(QFile::encodeName(path).toStdString(), samples, rate);
}

// Drags `path` onto `window` and drops it there, as the window system
// hands a drag and drop to the program.
bool Drop(QWidget& window, const QString& path) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at(window.width() / 2, window.height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&window, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&window, &drop);
    return drop.isAccepted();
}

} // namespace

class RecordingTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    // Opened from the menu, the command line or a drop, a recording is
    // decoded without the window waiting: the box is untouched until it is
    // done, the progress climbs to 100 %, and the decoded pass replaces the
    // box, archived as "audio-file" from the recording's start (its name's
    // time, else the modification time less the duration) with each record
    // timed within the recording.
    void decodesIntoANewPass_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("start"); // empty: from the modification time
        QTest::newRow("menu, SatNOGS name") << "menu"
                                            << "satnogs_8123_2026-03-05T10-41-07.wav"
                                            << "2026-03-05T10:41:07Z";
        QTest::newRow("command line, FLAC by its time") << "start"
                                                        << "pass.FLAC" << QString();
        QTest::newRow("drop, SatNOGS name") << "drop"
                                            << "obs_2025-12-31T23-59-58.flac"
                                            << "2025-12-31T23:59:58Z";
    }
    void decodesIntoANewPass() {
        QFETCH(QString, how);
        QFETCH(QString, name);
        QFETCH(QString, start);
        RecordingWindow w;
        const std::vector<float> audio = BeaconAudio();
        const double seconds = static_cast<double>(audio.size()) / kRate;
        const QString path = w.Path(name);
        Write(path, audio);
        const QDateTime modified(QDate(2026, 6, 1), QTime(12, 0, 30), QTimeZone::utc());
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
        }
        const QDateTime begin = start.isEmpty() ? modified.addMSecs(-std::llround(seconds * 1000))
                                                : kestivo::archive::FromUtcText(start);
        w.Type({"typed before"});
        QSignalSpy ended(w.recordings.get(), &RecordingFiles::decodingEnded);
        QSignalSpy progressed(w.recordings.get(), &RecordingFiles::progressed);

        if (how == "menu") {
            w.recordings->Ask().askOpenFiles = [&] { return QStringList{path}; };
            w.Get<QAction>(QStringLiteral("MenuFileOpenAudio"))->trigger();
        } else if (how == "start") {
            QVERIFY(w.files->Open({path}).isEmpty());
        } else {
            QVERIFY(Drop(*w.form, path));
        }
        if (how != "drop") {
            // Nothing decoded yet: the worker reports through the event loop.
            QVERIFY(w.recordings->Busy());
            QCOMPARE(w.Box(), QStringLiteral("typed before"));
        }
        const QString said = w.WaitEnd(ended);
        QVERIFY2(said.startsWith(QStringLiteral("Decoded ")),
                 qPrintable(said + " / " + w.Status() + " / " + w.warnings.join(' ')));
        QCOMPARE(w.Status(), said);
        QVERIFY(w.warnings.isEmpty());
        QVERIFY(!w.recordings->Busy());
        QVERIFY(!w.recordings->ProgressDialog()->isVisible());
        QVERIFY(w.recordings->ProgressDialog()->findChild<QProgressBar*>(
                    QStringLiteral("RecordingProgressBar")) != nullptr);
        // The progress climbed to the end.
        QVERIFY(progressed.size() >= 2);
        int last = -1;
        for (const QList<QVariant>& p : progressed) {
            QVERIFY(p.at(0).toInt() >= last);
            last = p.at(0).toInt();
        }
        QCOMPARE(last, 100);

        QVERIFY2(w.Box().contains(QStringLiteral("M2 1A2 3F4 5B6")), qPrintable(w.Box()));
        QVERIFY(w.Box().contains(QStringLiteral("S1 80 40 C0 FF")));
        QVERIFY(!w.Box().contains(QStringLiteral("typed before")));
        const QStringList passes = w.Passes();
        QCOMPARE(passes.size(), 2); // the typed pass, then the recording
        QCOMPARE(passes[1], QStringLiteral("audio-file ") + kestivo::archive::UtcText(begin));
        // Each record's time: within the recording, later for later lines.
        const QStringList times = w.Archived(
            QStringLiteral("SELECT r.received_utc FROM records r JOIN passes p ON r.pass_id = p.id "
                           "WHERE p.source = 'audio-file' ORDER BY r.tag = 'S1', r.record"));
        QCOMPARE(times.size(), 2);
        const QDateTime m2 = kestivo::archive::FromUtcText(times[0]);
        const QDateTime s1 = kestivo::archive::FromUtcText(times[1]);
        QVERIFY2(m2 > begin && m2 < s1 && s1 <= begin.addSecs(std::lround(seconds) + 1),
                 qPrintable(times.join(' ') + " from " + kestivo::archive::UtcText(begin)));
    }

    // A recording whose name is not UTF-8 (kestivo $'pass-\xe9t\xe9.wav')
    // decodes from its own bytes, and the status line names it.
    void aNameThatIsNotUtf8Decodes() {
        RecordingWindow w;
        const QByteArray bytes = kestivo::files::NameToBytes(w.dir.path()) + "/pass-\xE9t\xE9.wav";
        kestivo::cwgen::WriteAudio(bytes.toStdString(), BeaconAudio(), kRate);
        QSignalSpy ended(w.recordings.get(), &RecordingFiles::decodingEnded);
        QVERIFY(w.files->Open({kestivo::files::NameFromBytes(bytes)}).isEmpty());
        const QString said = w.WaitEnd(ended);
        QVERIFY2(said.startsWith(QStringLiteral("Decoded ")), qPrintable(said));
        QVERIFY(w.Box().contains(QStringLiteral("M2 1A2 3F4 5B6")));
        QVERIFY(::unlink(bytes.constData()) == 0); // QTemporaryDir passes over such names
    }

    // Cancel while decoding: nothing replaces the box, nothing is archived,
    // and the status line says so; the next recording decodes as before.
    void cancelKeepsNothing() {
        RecordingWindow w;
        // Five minutes: far longer than the test takes to cancel it.
        std::vector<float> audio = BeaconAudio();
        const std::vector<float> noise = Noise(300);
        audio.insert(audio.end(), noise.begin(), noise.end());
        Write(w.Path("long.wav"), audio);
        Write(w.Path("short.wav"), BeaconAudio());
        w.Type({"M4 12 34 56 78"});
        QSignalSpy ended(w.recordings.get(), &RecordingFiles::decodingEnded);
        QSignalSpy progressed(w.recordings.get(), &RecordingFiles::progressed);
        w.recordings->Open({w.Path("long.wav"), w.Path("short.wav")});
        QVERIFY(progressed.wait(kWaitMs));
        QDialog* dialog = w.recordings->ProgressDialog();
        QVERIFY(dialog->isVisible());
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("RecordingCancel")),
                          Qt::LeftButton);
        const QString said = w.WaitEnd(ended);
        QVERIFY2(said.contains(QStringLiteral("cancelled")), qPrintable(said));
        QCOMPARE(w.Status(), said);
        QTRY_VERIFY(!w.recordings->Busy());
        // Cancel drops those waiting too.
        QVERIFY(!ended.wait(300));
        QCOMPARE(w.Box(), QStringLiteral("M4 12 34 56 78"));
        const QStringList passes = w.Passes();
        QCOMPARE(passes.size(), 1);
        QVERIFY(passes[0].startsWith(QStringLiteral("typed ")));
        QVERIFY(w.warnings.isEmpty());
        QVERIFY(!dialog->isVisible());

        w.recordings->Open({w.Path("short.wav")});
        QVERIFY(w.WaitEnd(ended).startsWith(QStringLiteral("Decoded ")));
        QVERIFY(w.Box().contains(QStringLiteral("M2 1A2 3F4 5B6")));
    }

    // Passes shows which passes have a recording and decodes one again, by
    // its button, Ctrl+R or the list's context menu, as Open Audio does: a
    // new pass "audio-file" from the recording's start in the box. A
    // recording that is gone is said in Passes, and nothing else happens:
    // no warning, the main window's status line and box as they were.
    void passesOpensARecordingAgain_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("gone");
        QTest::newRow("button") << "button" << false;
        QTest::newRow("Ctrl+R") << "key" << false;
        QTest::newRow("context menu") << "menu" << false;
        QTest::newRow("recording gone") << "button" << true;
    }
    void passesOpensARecordingAgain() {
        QFETCH(QString, how);
        QFETCH(bool, gone);
        RecordingWindow w;
        const QString name = QStringLiteral("2026-03-05T10-41-07Z.flac");
        const QString path = w.Path(name);
        Write(path, BeaconAudio());
        // A pass heard from a sound card and recorded, then one without.
        w.Type({"RU2VEZ", "M2 1A2 3F4"});
        w.session->PassAudio(path);
        w.session->NewPass();
        w.Type({"S2 1 2 3 4"});
        QCOMPARE(w.Passes().size(), 2);
        if (gone)
            QVERIFY(QFile::remove(path));
        const QString status = w.Status();

        w.session->ShowPasses();
        PassesWindow* passes = w.session->Passes();
        QTableView* view = passes->View();
        QTRY_COMPARE(view->model()->rowCount(), 2);
        // Newest first: the pass without a recording, then the one with.
        const int recording = kestivo::archive::PassListModel::Recording;
        QCOMPARE(view->model()->headerData(recording, Qt::Horizontal).toString(),
                 QStringLiteral("Recording"));
        QCOMPARE(view->model()->index(0, recording).data().toString(), QString());
        QCOMPARE(view->model()->index(1, recording).data().toString(), name);
        auto* button = passes->findChild<QPushButton*>(QStringLiteral("PassesOpenRecording"));
        view->selectRow(0);
        QVERIFY(!button->isEnabled());
        view->selectRow(1);
        QVERIFY(button->isEnabled());

        QSignalSpy ended(w.recordings.get(), &RecordingFiles::decodingEnded);
        if (how == "button") {
            button->click();
        } else if (how == "key") {
            passes->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(passes));
            view->setFocus();
            QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier);
        } else {
            QCOMPARE(view->contextMenuPolicy(), Qt::ActionsContextMenu);
            auto* item = view->findChild<QAction*>(QStringLiteral("PassesMenuOpenRecording"));
            QVERIFY(item != nullptr && view->actions().contains(item) && item->isEnabled());
            item->trigger();
        }
        auto* said = passes->findChild<QLabel*>(QStringLiteral("PassesStatus"));
        if (gone) {
            QCOMPARE(said->text(), QStringLiteral("The recording %1 is no longer there")
                                       .arg(QDir::toNativeSeparators(path)));
            QVERIFY(!w.recordings->Busy());
            QVERIFY(!ended.wait(300));
            QVERIFY(w.warnings.isEmpty());
            QCOMPARE(w.Status(), status);
            QCOMPARE(w.Box(), QStringLiteral("S2 1 2 3 4"));
            QCOMPARE(w.Passes().size(), 2);
            return;
        }
        const QString done = w.WaitEnd(ended);
        QVERIFY2(done.startsWith(QStringLiteral("Decoded ")), qPrintable(done));
        QVERIFY(w.warnings.isEmpty());
        QVERIFY2(w.Box().contains(QStringLiteral("M2 1A2 3F4 5B6")), qPrintable(w.Box()));
        const QStringList archived = w.Passes();
        QCOMPARE(archived.size(), 3);
        QCOMPARE(archived[2], QStringLiteral("audio-file 2026-03-05T10:41:07.000Z"));
    }

    // What cannot be decoded is said on the status line and in a warning;
    // the box and the archive stay as they were.
    void troubleIsSaidAndChangesNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("garbage") << "damaged.wav" << QByteArray("garbage")
                                 << "Cannot read %1 as audio: ";
        QTest::newRow("empty file")
            << "empty.ogg" << QByteArray("empty") << "Cannot read %1 as audio: ";
        QTest::newRow("truncated header")
            << "cut.wav" << QByteArray("cut") << "Cannot read %1 as audio: ";
        QTest::newRow("no audio in it")
            << "silent.wav" << QByteArray("no frames") << "%1 holds no audio";
        QTest::newRow("sample rate too high")
            << "hifi.flac" << QByteArray("96k") << "%1 has a sample rate of 96000 Hz";
        QTest::newRow("missing") << "gone.mp3" << QByteArray("missing")
                                 << "Cannot read %1: No such file";
        QTest::newRow("no CW") << "noise.wav" << QByteArray("noise") << "No CW signal heard in %1";
    }
    void troubleIsSaidAndChangesNothing() {
        QFETCH(QString, name);
        QFETCH(QByteArray, kind);
        QFETCH(QString, said);
        RecordingWindow w;
        const QString path = w.Path(name);
        if (kind == "noise") {
            Write(path, Noise(8));
        } else if (kind == "96k") {
            Write(path, std::vector<float>(96000, 0.1f), 96000);
        } else if (kind == "no frames") {
            Write(path, {});
        } else if (kind != "missing") {
            QByteArray bytes;
            if (kind == "garbage")
                bytes = QByteArray(5000, '\x5a');
            if (kind == "cut") {
                Write(path, BeaconAudio());
                QFile f(path);
                QVERIFY(f.open(QIODevice::ReadOnly));
                bytes = f.read(20);
            }
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(f.write(bytes), bytes.size());
        }
        w.Type({"S2 1 2 3 4"});
        const QStringList before = w.Passes();
        QSignalSpy ended(w.recordings.get(), &RecordingFiles::decodingEnded);
        w.files->Open({path});
        const QString got = w.WaitEnd(ended);
        const QString expected = said.arg(QDir::toNativeSeparators(path));
        QVERIFY2(got.startsWith(expected), qPrintable(got));
        QCOMPARE(w.Status(), got);
        QCOMPARE(w.warnings, QStringList{got});
        QCOMPARE(w.Box(), QStringLiteral("S2 1 2 3 4"));
        QCOMPARE(w.Passes(), before);
    }
};

QTEST_MAIN(RecordingTest)
#include "recording_test.moc"
