// The window following a live source (offscreen), with the archive fitted
// on an SQLite file of its own: the File menu items, text from a growing
// file and from a stand-in fldigi reaching the input box and the decoder,
// the operator's cursor left where it was, stopping, the status line, and
// the followed passes archived with their source and arrival times.
#include "../ui/ui_test_support.h"

#include "../ui_archive/archive_peek.h"
#include "fake_fldigi.h"
#include "file_writers.h"
#include "kestivo/archive/pass_snapshot.h"
#include "kestivo/source_kinds.h"
#include "kestivo/ui/archive_session.h"
#include "kestivo/ui/follow_arguments.h"
#include "kestivo/ui/follow_controller.h"
#include "kestivo/ui/fonts.h"
#include "kestivo/ui/pass_files.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

using namespace kestivo::ui;
using namespace std::chrono_literals;
using kestivo::Tag;
using kestivo::live::test::Append;
using kestivo::live::test::FakeFldigi;
using kestivo::live::test::Rewrite;

constexpr int kWaitMs = 10000;

namespace {

// The main window as the program fits it: the archive, then following.
struct FollowingWindow : test::Window {
    QTemporaryDir dir;
    std::unique_ptr<ArchiveSession> session;
    FollowController* following = nullptr;

    explicit FollowingWindow(std::optional<std::string> archive = std::nullopt) {
        if (!archive)
            archive = dir.filePath(QStringLiteral("archive.sqlite")).toStdString();
        session = std::make_unique<ArchiveSession>(form->Face(), archive, std::string("TEST"));
        following = FollowController::Install(form->Face());
        QObject::connect(following, &FollowController::TextReceived, session.get(),
                         &ArchiveSession::LiveTextArrived);
    }
    ~FollowingWindow() {
        following->Stop();
        session.reset();
    }

    QPlainTextEdit& Input() const { return *Get<QPlainTextEdit>(QStringLiteral("Text8")); }
    QString Status() const { return Get<QLineEdit>(QStringLiteral("Text7"))->text(); }
    QAction* Item(const char* name) const { return Get<QAction>(QString::fromLatin1(name)); }

    // Each archived record as "pass source tag record time" (pass: 1 for
    // the first archived pass, and so on; time "-" for a record without an
    // arrival time, else "live"), after the current pass was handed over.
    QStringList ArchivedRecords() const {
        session->Current().Flush();
        if (!session->Writer()->Flush(20s))
            qWarning("the archive could not be written");
        return test::PeekArchive(
            dir.filePath(QStringLiteral("archive.sqlite")),
            QStringLiteral("SELECT dense_rank() OVER (ORDER BY p.id), p.source, r.tag, r.record, "
                           "CASE WHEN r.received_utc IS NOT NULL THEN 'live' END "
                           "FROM passes p JOIN records r ON r.pass_id = p.id "
                           "ORDER BY p.id, r.tag, r.record"));
    }
};

// A source of a kind added to the table by a test: its first text at once.
class StandInSource : public kestivo::live::TextSource {
public:
    explicit StandInSource(QString target) : target_(std::move(target)) {}
    void start() override {
        setStatus(State::Following, "standing in for " + target_);
        QTimer::singleShot(0, this, [this] { emit newPass("M2 1A2 3F4\n"); });
    }
    void stop() override { setStatus(State::Stopped, {}); }
    QString kind() const override { return QStringLiteral("stand-in"); }

private:
    QString target_;
};

kestivo::live::SourceKind StandInRow() {
    return {QStringLiteral("stand-in"),
            QStringLiteral("stand-in-archived"),
            QStringLiteral("Follow Stand-in"),
            QStringLiteral("MenuFileFollowStandIn"),
            false,
            QStringLiteral("--follow-stand-in"),
            QStringLiteral("NAME"),
            false,
            [](const QString& target, const kestivo::settings::Settings&) {
                return kestivo::live::MadeSource{std::make_unique<StandInSource>(target), {}};
            }};
}

} // namespace

class FollowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    void menuItemsStandBetweenTheArchiveItemsAndExit() {
        FollowingWindow w;
        QStringList texts;
        for (QAction* a : w.Get<QMenu>(QStringLiteral("MnuFile"))->actions()) {
            if (a->isSeparator())
                continue;
            texts << a->text();
            QVERIFY(!a->isChecked());
        }
        QCOMPARE(texts, QStringList({"New Pass", "Passes...", "History...", "Follow File...",
                                     "Follow fldigi", "Listen to Audio Input...", "Exit"}));
    }

    // The archive, the pass files and following fitted onto a window whose
    // controls have lost their names: they work through the face alone.
    void addOnsFindNothingByName() {
        test::Window w;
        auto* menu = w.Get<QMenu>(QStringLiteral("MnuFile"));
        auto* status = w.Get<QLineEdit>(QStringLiteral("Text7"));
        auto* box = w.Get<QPlainTextEdit>(QStringLiteral("Text8"));
        for (QObject* child : w.form->findChildren<QObject*>())
            child->setObjectName(QStringLiteral("renamed"));
        QTemporaryDir dir;
        ArchiveSession session(w.form->Face(),
                               dir.filePath(QStringLiteral("archive.sqlite")).toStdString(),
                               std::string("TEST"));
        PassFiles files(w.form->Face(), session, w.state);
        FollowController following(w.form->Face());
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(texts, QStringList({"New Pass", "Open Pass...", "Save Pass As...",
                                     "Export Values...", "Passes...", "History...", "-",
                                     "Follow File...", "Follow fldigi",
                                     "Listen to Audio Input...", "-", "Exit"}));
        const QString missing = dir.filePath(QStringLiteral("missing.txt"));
        files.Open({missing});
        QVERIFY2(status->text().contains(missing), qPrintable(status->text()));
        QTest::keyClicks(box, QStringLiteral("M2 1A2 3F4"));
        session.Current().Flush();
        QCOMPARE(session.Current().Snapshot().text, QString("M2 1A2 3F4"));
    }

    // Whichever way the window is left, following stops before the pass is
    // handed over: what the line maker held back is in the archived pass.
    void leavingStopsTheSourceBeforeThePassIsArchived_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("File > Exit") << "exit";
        QTest::newRow("window closed") << "close";
    }
    void leavingStopsTheSourceBeforeThePassIsArchived() {
        QFETCH(QString, way);
        FollowingWindow w;
        FollowController* following = w.following;
        w.form->show();
        const QString path = w.dir.filePath("rx.txt");
        Rewrite(path, "");
        w.following->FollowFile(path);
        // "RU2VE" may begin a call sign: the line maker holds it back.
        Append(path, "M2 1A2 3F4 RU2VE");
        QTRY_COMPARE_WITH_TIMEOUT(w.Input().toPlainText(), QString("M2 1A2 3F4 "), kWaitMs);
        if (way == "exit")
            w.Item("MenuFileExit")->trigger();
        else
            w.form->close();
        QVERIFY(following->Source() == nullptr);
        QCOMPARE(w.Input().toPlainText(), QString("M2 1A2 3F4 RU2VE"));
        QCOMPARE(test::PeekArchive(w.dir.filePath(QStringLiteral("archive.sqlite")),
                                   QStringLiteral("SELECT source, text FROM passes")),
                 QStringList({"follow M2 1A2 3F4 RU2VE"}));
    }

    // One row added to the source table: a File menu item, an option and an
    // archive name, and following it works as for the program's own rows.
    void sourceTableDrivesMenuOptionsAndArchiveNames() {
        const kestivo::live::ScopedSourceKind row(StandInRow());
        FollowingWindow w;
        QStringList texts;
        for (QAction* a : w.Get<QMenu>(QStringLiteral("MnuFile"))->actions())
            if (!a->isSeparator())
                texts << a->text();
        QCOMPARE(texts, QStringList({"New Pass", "Passes...", "History...", "Follow File...",
                                     "Follow fldigi", "Listen to Audio Input...",
                                     "Follow Stand-in", "Exit"}));

        const FollowRequest request = ParseFollowArguments({"--follow-stand-in", "rig"});
        QCOMPARE(request.kind, QString("stand-in"));
        QCOMPARE(request.target, QString("rig"));
        QCOMPARE(ParseFollowArguments({"--follow", "a", "--follow-stand-in"}).error,
                 QString("only one of --follow, --follow-fldigi, --listen and --follow-stand-in "
                         "can be given"));
        using kestivo::archive::PassSource;
        QCOMPARE(kestivo::archive::SourceOfKind("stand-in"), PassSource{"stand-in-archived"});
        QCOMPARE(kestivo::archive::SourceFromName("stand-in-archived"),
                 PassSource{"stand-in-archived"});

        QAction* item = w.Item("MenuFileFollowStandIn");
        item->trigger();
        QVERIFY(item->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(w.Input().toPlainText(), QString("M2 1A2 3F4\n"), kWaitMs);
        QCOMPARE(w.Status(), QString("standing in for "));
        QCOMPARE(w.session->Current().Snapshot().source, PassSource{"stand-in-archived"});
        item->trigger();
        QVERIFY(w.following->Source() == nullptr);
    }

    // Without its row, the kind is unknown everywhere, and an archived pass
    // of it is refused with a message, never opened as typed text.
    void unknownKindIsSaid() {
        QVERIFY(!kestivo::archive::SourceFromName("stand-in-archived").has_value());
        QCOMPARE(ParseFollowArguments({"--follow-stand-in"}).others,
                 QStringList({"--follow-stand-in"}));
        FollowingWindow w;
        QVERIFY(!w.following->Follow("stand-in", {}));
        QCOMPARE(w.Status(), QString("stand-in is no source that can be followed"));
    }

    void fileArrivesAtTheEndWithoutMovingTheOperatorsCursor() {
        FollowingWindow w;
        const QString path = w.dir.filePath("rx.txt");
        QPlainTextEdit& box = w.Input();
        w.following->FollowFile(path);
        QVERIFY(w.Item("MenuFileFollowFile")->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(w.Status(), "waiting for " + path, kWaitMs);
        // One stream, as a CW decoder prints it, a character at a time.
        for (const char c : QByteArray("RU2VEZ M2 1A2 3F4 = S1 52 C4 2A 30\n"))
            Append(path, QByteArray(1, c));
        QTRY_COMPARE_WITH_TIMEOUT(box.toPlainText(),
                                  QString("RU2VEZ \nM2 1A2 3F4 = \nS1 52 C4 2A 30\n"), kWaitMs);
        QCOMPARE(w.Status(), "following " + path);
        QCOMPARE(w.state.Count(Tag::M2), 1);
        QCOMPARE(w.state.Count(Tag::S1), 1);

        // The operator put the cursor at the start: it stays there.
        QTextCursor start = box.textCursor();
        start.setPosition(0);
        box.setTextCursor(start);
        Append(path, "M2 1A2 40C\n");
        QTRY_VERIFY_WITH_TIMEOUT(box.toPlainText().endsWith("M2 1A2 40C\n"), kWaitMs);
        QCOMPARE(box.textCursor().position(), 0);
        QCOMPARE(w.state.Count(Tag::M2), 2);

        // Truncated: a new pass replaces the box.
        Rewrite(path, "M6 0A1 3F2 2\n");
        QTRY_COMPARE_WITH_TIMEOUT(box.toPlainText(), QString("M6 0A1 3F2 2\n"), kWaitMs);
        QCOMPARE(w.state.Count(Tag::M2), 0);
        QCOMPARE(w.state.Count(Tag::M6), 1);
        // The file did not exist when following began: all of it arrived
        // live, in two passes.
        QCOMPARE(w.ArchivedRecords(), QStringList({"1 follow M2 1 live", "1 follow M2 2 live",
                                                   "1 follow S1 1 live", "2 follow M6 1 live"}));
    }

    void followedFileIsArchivedWithArrivalTimes() {
        FollowingWindow w;
        const QString path = w.dir.filePath("rx.txt");
        // A typed pass, then a file that already holds a line when following
        // starts: that line was not received live.
        w.Type({"S2 A8 21 54 D5"});
        Rewrite(path, "M2 1A2 3F4\n");
        w.following->FollowFile(path);
        QTRY_COMPARE_WITH_TIMEOUT(w.Input().toPlainText(), QString("M2 1A2 3F4\n"), kWaitMs);
        Append(path, "M2 1A2 40C\nS1 52 C4 2A ");
        Append(path, "30\n");
        QTRY_COMPARE_WITH_TIMEOUT(w.state.Count(Tag::S1), 1, kWaitMs);
        // Rotation: the file is replaced, the new text is a pass of its own.
        kestivo::live::test::Replace(path, "M6 0A1 3F2 2\n");
        QTRY_COMPARE_WITH_TIMEOUT(w.Input().toPlainText(), QString("M6 0A1 3F2 2\n"), kWaitMs);

        // Three passes: typed, the followed file, the file that replaced it.
        QCOMPARE(w.ArchivedRecords(),
                 QStringList({"1 typed S2 1 -", "2 follow M2 1 -", "2 follow M2 2 live",
                              "2 follow S1 1 live", "3 follow M6 1 live"}));
    }

    // A decoder that prints a long run without a break (noise, a stuck key):
    // the box keeps the followed line in pieces as it does a typed one, and
    // the decoder, the archive and the box's rows see one whole line.
    void followedLongLineIsKeptInPieces() {
        FollowingWindow w;
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        const QString path = w.dir.filePath("rx.txt");
        Rewrite(path, "M2 1A2 3F4\n");
        w.following->FollowFile(path);
        QTRY_COMPARE_WITH_TIMEOUT(w.Input().toPlainText(), QString("M2 1A2 3F4\n"), kWaitMs);
        QByteArray run;
        for (int i = 0; i < 6000; ++i)
            run += static_cast<char>('a' + i % 26);
        // Appended in parts, as a decoder writes: a join may fall anywhere.
        Append(path, "S1 80 40 C0 FF ");
        for (int part = 0; part < 3; ++part) {
            Append(path, run.mid(part * 2000, 2000));
            QTRY_VERIFY_WITH_TIMEOUT(QString::fromStdU16String(w.form->InputText())
                                         .endsWith(QString::fromLatin1(run.mid(part * 2000, 2000))),
                                     kWaitMs);
        }
        Append(path, "\n");
        const QString handed = "M2 1A2 3F4\r\nS1 80 40 C0 FF " + QString::fromLatin1(run) + "\r\n";
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdU16String(w.form->InputText()), handed, kWaitMs);
        QVERIFY(w.Input().document()->blockCount() > 10); // kept in pieces
        const QList<QList<int>> lines = test::RowsByLine(w.Input(), w.form->InputText());
        QCOMPARE(lines.size(), 3);
        for (int i = 0; i + 1 < lines[1].size(); ++i)
            QCOMPARE(lines[1][i], lines[1].first()); // wrapped as one line
        QCOMPARE(w.state.Count(Tag::S1), 1);
        w.session->Current().Flush();
        QCOMPARE(w.session->Current().Snapshot().text, handed);
    }

    void fldigiItemFollowsRetriesAndTheCheckedItemStops() {
        FakeFldigi fldigi;
        QVERIFY(fldigi.listening());
        fldigi.setText("RU2VEZ M2 1A2 3F4 =\n");
        FollowingWindow w;
        w.following->SetFldigiSetting(fldigi.address().text());
        QAction* item = w.Item("MenuFileFollowFldigi");
        item->trigger();
        QVERIFY(item->isChecked());
        QVERIFY(!w.Item("MenuFileFollowFile")->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(w.Input().toPlainText(), QString("RU2VEZ \nM2 1A2 3F4 =\n"),
                                  kWaitMs);
        const QString address = fldigi.address().text();
        QCOMPARE(w.Status(), "following fldigi at " + address);
        fldigi.append("S1 52 C4 2A 30\n");
        QTRY_COMPARE_WITH_TIMEOUT(w.state.Count(Tag::S1), 1, kWaitMs);

        // fldigi goes away: the window keeps its text and retries quietly.
        fldigi.goAway();
        QTRY_COMPARE_WITH_TIMEOUT(w.Status(), "fldigi at " + address + " not reachable, retrying",
                                  kWaitMs);
        // It comes back restarted, with less text: a new pass from its start.
        fldigi.setText("M6 0A1 3F2 2\n");
        QVERIFY(fldigi.comeBack());
        QTRY_COMPARE_WITH_TIMEOUT(w.Input().toPlainText(), QString("M6 0A1 3F2 2\n"), kWaitMs);
        QCOMPARE(w.Status(), "following fldigi at " + address);

        item->trigger();
        QVERIFY(!item->isChecked());
        QVERIFY(w.following->Source() == nullptr);
        QCOMPARE(w.Status(), QString());
        // The operator's text stays after stopping.
        QCOMPARE(w.Input().toPlainText(), QString("M6 0A1 3F2 2\n"));

        // fldigi's first text was there before following began.
        QCOMPARE(w.ArchivedRecords(),
                 QStringList({"1 fldigi M2 1 -", "1 fldigi S1 1 live", "2 fldigi M6 1 live"}));
    }

    void oneSourceAtATime() {
        FakeFldigi fldigi;
        FollowingWindow w;
        w.following->SetFldigiSetting(fldigi.address().text());
        const QString path = w.dir.filePath("rx.txt");
        Rewrite(path, "M2 1A2 3F4\n");
        w.following->FollowFile(path);
        QTRY_COMPARE_WITH_TIMEOUT(w.Status(), "following " + path, kWaitMs);
        w.Item("MenuFileFollowFldigi")->trigger();
        QVERIFY(w.Item("MenuFileFollowFldigi")->isChecked());
        QVERIFY(!w.Item("MenuFileFollowFile")->isChecked());
        QCOMPARE(w.following->Source()->kind(), QString("fldigi"));
        // The file's appends no longer reach the box.
        QTRY_COMPARE_WITH_TIMEOUT(w.Status(), "following fldigi at " + fldigi.address().text(),
                                  kWaitMs);
        Append(path, "S1 52 C4 2A 30\n");
        fldigi.append("M6 0A1 3F2 2\n");
        QTRY_COMPARE_WITH_TIMEOUT(w.state.Count(Tag::M6), 1, kWaitMs);
        QCOMPARE(w.state.Count(Tag::S1), 0);
    }

    void unreadableFldigiAddressIsSaid() {
        FollowingWindow w;
        QVERIFY(!w.following->FollowFldigi("shack:port"));
        QCOMPARE(w.Status(), QString("fldigi address shack:port cannot be read"));
        QVERIFY(w.following->Source() == nullptr);
        QVERIFY(!w.Item("MenuFileFollowFldigi")->isChecked());
    }

    void followingWithoutAnArchive() {
        FollowingWindow w(std::string("none"));
        const QString path = w.dir.filePath("rx.txt");
        Rewrite(path, "");
        w.following->FollowFile(path);
        Append(path, "M2 1A2 3F4\n");
        QTRY_COMPARE_WITH_TIMEOUT(w.state.Count(Tag::M2), 1, kWaitMs);
    }

    void commandLineOptions() {
        const struct {
            QStringList arguments;
            QString kind;
            QString target;
            QString error;
            QStringList others; // left to the other options: files to open
        } cases[] = {
            {{}, {}, {}, {}, {}},
            {{"--follow", "/tmp/rx.txt"}, "follow", "/tmp/rx.txt", {}, {}},
            {{"--follow-fldigi"}, "fldigi", {}, {}, {}},
            {{"--follow-fldigi", "shack:7362"}, "fldigi", "shack:7362", {}, {}},
            {{"--follow"}, {}, {}, "--follow needs a FILE", {}},
            {{"--follow", "a", "--follow-fldigi"},
             {},
             {},
             "only one of --follow, --follow-fldigi and --listen can be given",
             {}},
            // The sound card input is optional: AUDIO_INPUT, else the default.
            {{"--listen"}, "audio", {}, {}, {}},
            {{"--listen", "Rig", "pass.txt"}, "audio", "Rig", {}, {"pass.txt"}},
            {{"--listen", "--follow", "a"},
             {},
             {},
             "only one of --follow, --follow-fldigi and --listen can be given",
             {}},
            {{"a.txt", "--follow", "rx.txt", "logs"}, "follow", "rx.txt", {}, {"a.txt", "logs"}},
            {{"--", "--follow", "x"}, {}, {}, {}, {"--", "--follow", "x"}},
        };
        for (const auto& c : cases) {
            const FollowRequest r = ParseFollowArguments(c.arguments);
            QCOMPARE(r.error, c.error);
            if (c.error.isEmpty()) {
                QCOMPARE(r.kind, c.kind);
                QCOMPARE(r.target, c.target);
                QCOMPARE(r.others, c.others);
            }
        }
    }
};

QTEST_MAIN(FollowTest)
#include "follow_test.moc"
