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
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSet>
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
    QString kind() const override { return QStringLiteral("stand-in"); }

private:
    void startReading() override {
        setStatus(State::Following, "standing in for " + target_);
        QTimer::singleShot(0, this, [this] { reportText("M2 1A2 3F4\n"); });
    }
    void stopReading() override {}

    QString target_;
};

// A source that a test drives: it says what it received when told to.
class DrivenSource : public kestivo::live::TextSource {
public:
    static inline DrivenSource* last = nullptr;
    DrivenSource() { last = this; }
    ~DrivenSource() override { last = nullptr; }
    void startReading() override { setStatus(State::Following, QStringLiteral("driven")); }
    void stopReading() override {}
    QString kind() const override { return QStringLiteral("stand-in"); }
    void Receive(const QString& text) { emit textArrived(text); }
    void Begin(const QString& text) { emit newPass(text); }
};

kestivo::live::SourceKind DrivenRow() {
    return {QStringLiteral("stand-in"),
            QStringLiteral("stand-in"),
            QStringLiteral("Follow Driven"),
            QStringLiteral("MenuFileFollowDriven"),
            false,
            QStringLiteral("--follow-driven"),
            QStringLiteral("NAME"),
            false,
            [](const QString&, const kestivo::settings::Settings&) {
                return kestivo::live::MadeSource{std::make_unique<DrivenSource>(), {}};
            }};
}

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
        QCOMPARE(texts, QStringList({"&New Pass", "&Passes...", "&History...", "&Follow File...",
                                     "Follow fl&digi", "&Listen to Audio Input...", "E&xit"}));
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
        QCOMPARE(texts, QStringList({"&New Pass", "&Open Pass...", "&Save Pass As...",
                                     "&Export Values...", "&Passes...", "&History...", "-",
                                     "&Follow File...", "Follow fl&digi", "&Listen to Audio Input...", "-", "E&xit"}));
        // Each item and each menu of the bar has an access key of its own.
        for (const QList<QAction*>& actions : {menu->actions(), w.form->menuBar()->actions()}) {
            QSet<QChar> keys;
            for (QAction* a : actions) {
                if (a->isSeparator())
                    continue;
                const QKeySequence key = QKeySequence::mnemonic(a->text());
                QVERIFY2(!key.isEmpty(), qPrintable(a->text()));
                const QChar letter =
                    a->text().at(a->text().indexOf(QLatin1Char('&')) + 1).toLower();
                QVERIFY2(!keys.contains(letter), qPrintable(a->text()));
                keys.insert(letter);
            }
        }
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
        QCOMPARE(texts, QStringList({"&New Pass", "&Passes...", "&History...", "&Follow File...",
                                     "Follow fl&digi", "&Listen to Audio Input...", "Follow Stand-in", "E&xit"}));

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

    // conf.ini's PASS_GAP reaches every source followed, whatever its kind.
    void passGapComesFromTheSettings_data() {
        QTest::addColumn<QByteArray>("confIni");
        QTest::addColumn<int>("minutes");
        QTest::newRow("default") << QByteArray() << 5;
        QTest::newRow("set") << QByteArray("PASS_GAP = 12\n") << 12;
        QTest::newRow("unreadable") << QByteArray("PASS_GAP = soon\n") << 5;
    }
    void passGapComesFromTheSettings() {
        QFETCH(QByteArray, confIni);
        QFETCH(int, minutes);
        test::Window w(kestivo::settings::ParseSettings(confIni.toStdString()));
        FollowController following(w.form->Face());
        QTemporaryDir dir;
        const std::pair<QString, QString> targets[] = {{"follow", dir.filePath("rx.txt")},
                                                       {"fldigi", "127.0.0.1:9"}};
        for (const auto& [kind, target] : targets) {
            QVERIFY(following.Follow(kind, target));
            QCOMPARE(following.Source()->passGap(), std::chrono::milliseconds(minutes * 60000));
        }
        following.Stop();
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

    // Each record keeps the time its line's own last character arrived:
    // not that of spaces behind its separator seconds later, nor that of
    // the next character or of stopping, when the line maker held its last
    // characters back until then.
    void linesKeepTheArrivalTimeOfTheirLastCharacter() {
        const kestivo::live::ScopedSourceKind row(DrivenRow());
        FollowingWindow w;
        QDateTime now = QDateTime::fromString("2026-12-13T10:00:00Z", Qt::ISODate);
        w.following->SetClock([&now] { return now; });
        QVERIFY(w.following->Follow("stand-in", {}));
        DrivenSource* source = DrivenSource::last;
        QVERIFY(source != nullptr);
        source->Begin({});
        const struct {
            int second; // when it arrives
            const char* text;
        } received[] = {
            {1, "RU2VEZ M2 1A2 3F4 ="},
            {4, " "},
            {5, "\n"},
            {6, "S1 80 40 C0 FD"},
            {9, " "},
            {10, "M4 003"},
            {11, " 0"},
            {12, "1F S2 9A 21 8C D2 M"},
            {15, "6 000 012 D"},
        };
        const QDateTime start = now;
        for (const auto& r : received) {
            now = start.addSecs(r.second);
            source->Receive(QString::fromLatin1(r.text));
        }
        now = start.addSecs(60);
        w.following->Stop(); // the held "D" is given out
        QCOMPARE(w.Input().toPlainText(), QString("RU2VEZ \nM2 1A2 3F4 = \nS1 80 40 C0 FD \n"
                                                  "M4 003 01F \nS2 9A 21 8C D2 \nM6 000 012 D"));
        QCOMPARE(w.state.M6Table.Record(1).field[2], 13.0);
        w.session->Current().Flush();
        QVERIFY(w.session->Writer()->Flush(20s));
        QCOMPARE(test::PeekArchive(w.dir.filePath(QStringLiteral("archive.sqlite")),
                                   QStringLiteral("SELECT tag, received_utc FROM records ORDER BY "
                                                  "received_utc, tag")),
                 QStringList({"M2 2026-12-13T10:00:01.000Z", "S1 2026-12-13T10:00:06.000Z",
                              "M4 2026-12-13T10:00:12.000Z", "S2 2026-12-13T10:00:12.000Z",
                              "M6 2026-12-13T10:00:15.000Z"}));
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

    // Following a file that already holds a long pass shows its newest line,
    // and the lines that arrive then, unless the operator has scrolled away
    // from the end or put the cursor elsewhere.
    void newestLineShowsUnlessTheOperatorLooksElsewhere_data() {
        QTest::addColumn<bool>("scrollAway");
        QTest::addColumn<bool>("cursorAway");
        QTest::newRow("left alone") << false << false;
        QTest::newRow("scrolled to the top") << true << false;
        QTest::newRow("cursor at the start") << false << true;
    }
    void newestLineShowsUnlessTheOperatorLooksElsewhere() {
        QFETCH(bool, scrollAway);
        QFETCH(bool, cursorAway);
        FollowingWindow w;
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        QPlainTextEdit& box = w.Input();
        QScrollBar& bar = *box.verticalScrollBar();
        const QString path = w.dir.filePath("rx.txt");
        QByteArray pass;
        for (int i = 0; i < 200; ++i)
            pass += "M2 1A2 3F4\n";
        Rewrite(path, pass);
        w.following->FollowFile(path);
        QTRY_COMPARE_WITH_TIMEOUT(w.state.Count(Tag::M2), 200, kWaitMs);
        // The text's end is in view when the cursor at the end is.
        const auto endInView = [&box] {
            QTextCursor end(box.document());
            end.movePosition(QTextCursor::End);
            return box.viewport()->rect().intersects(box.cursorRect(end));
        };
        QVERIFY(bar.maximum() > 0);
        QVERIFY(endInView());
        QVERIFY(box.textCursor().atEnd());

        if (scrollAway)
            bar.setValue(0);
        if (cursorAway) {
            QTextCursor start = box.textCursor();
            start.setPosition(0);
            box.setTextCursor(start); // the start comes into view
        }
        const int view = bar.value();
        const int cursor = box.textCursor().position();
        for (int i = 0; i < 3; ++i) {
            Append(path, "S1 80 40 C0 FF\n");
            QTRY_COMPARE_WITH_TIMEOUT(w.state.Count(Tag::S1), i + 1, kWaitMs);
            if (scrollAway || cursorAway) {
                QCOMPARE(bar.value(), view);
                QCOMPARE(box.textCursor().position(), cursor);
                QVERIFY(!endInView());
            } else {
                QVERIFY(endInView());
                QVERIFY(box.textCursor().atEnd());
            }
        }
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

    // A pass cut short by truncation moments after its last text arrived,
    // well within the archive's delay: the pass that ends is archived with
    // that text before the next pass begins.
    void textJustBeforeATruncationIsArchived_data() {
        QTest::addColumn<QByteArray>("before");    // the file when following starts
        QTest::addColumn<QByteArray>("appended");  // arrives live
        QTest::addColumn<QByteArray>("rewritten"); // the file truncated and written again
        QTest::addColumn<QStringList>("records");
        QTest::newRow("emptied") << QByteArray("M2 1A2 3F4\n") << QByteArray("S1 52 C4 2A 30\n")
                                 << QByteArray()
                                 << QStringList({"1 follow M2 1 -", "1 follow S1 1 live"});
        QTest::newRow("emptied, all live") << QByteArray() << QByteArray("S1 52 C4 2A 30\n")
                                           << QByteArray() << QStringList({"1 follow S1 1 live"});
        QTest::newRow("found text only, emptied")
            << QByteArray("M2 1A2 3F4\n") << QByteArray() << QByteArray()
            << QStringList({"1 follow M2 1 -"});
        QTest::newRow("held back by the line maker, emptied")
            << QByteArray() << QByteArray("M2 1A2 3F4 RU2VE") << QByteArray()
            << QStringList({"1 follow M2 1 live"});
        QTest::newRow("one character, emptied") << QByteArray("M2 1A2 3F4\n") << QByteArray("S")
                                                << QByteArray() << QStringList({"1 follow M2 1 -"});
        QTest::newRow("written again")
            << QByteArray() << QByteArray("M2 1A2 3F4\n") << QByteArray("M6 0A1 3F2 2\n")
            << QStringList({"1 follow M2 1 live", "2 follow M6 1 live"});
    }
    void textJustBeforeATruncationIsArchived() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, appended);
        QFETCH(QByteArray, rewritten);
        QFETCH(QStringList, records);
        FollowingWindow w;
        const QString path = w.dir.filePath("rx.txt");
        Rewrite(path, before);
        w.following->FollowFile(path);
        QTRY_COMPARE_WITH_TIMEOUT(w.Status(), "following " + path, kWaitMs);
        Append(path, appended);
        QString shown = QString::fromLatin1(before + appended);
        if (shown.endsWith("RU2VE"))
            shown.chop(5); // may begin a call sign: held back until more comes
        QTRY_COMPARE_WITH_TIMEOUT(w.Input().toPlainText(), shown, kWaitMs);
        Rewrite(path, rewritten);
        QTRY_COMPARE_WITH_TIMEOUT(w.Input().toPlainText(), QString::fromLatin1(rewritten), kWaitMs);
        QCOMPARE(w.ArchivedRecords(), records);
    }

    // A followed file's bytes that are not text are left out of the box and
    // the archive, and the status line says so.
    void followedBytesThatAreNotTextAreLeftOutAndSaid() {
        FollowingWindow w;
        const QString path = w.dir.filePath("rx.txt");
        Rewrite(path, "");
        w.following->FollowFile(path);
        QTRY_COMPARE_WITH_TIMEOUT(w.Status(), "following " + path, kWaitMs);
        Append(path, QByteArray("M2 1A2\0 3F4\n", 12));
        QTRY_COMPARE_WITH_TIMEOUT(w.Input().toPlainText(), QString("M2 1A2 3F4\n"), kWaitMs);
        QCOMPARE(w.Status(), "following " + path + "; 1 byte was not text, left out");
        w.session->Current().Flush();
        QVERIFY(w.session->Writer()->Flush(20s));
        QCOMPARE(test::PeekArchive(w.dir.filePath(QStringLiteral("archive.sqlite")),
                                   QStringLiteral("SELECT text FROM passes")),
                 QStringList({"M2 1A2 3F4\r\n"}));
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
        // fldigi's line feeds are its pane's layout: they read as spaces.
        QTRY_COMPARE_WITH_TIMEOUT(w.Input().toPlainText(), QString("RU2VEZ \nM2 1A2 3F4 = "),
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
        QTRY_COMPARE_WITH_TIMEOUT(w.Input().toPlainText(), QString("M6 0A1 3F2 2 "), kWaitMs);
        QCOMPARE(w.Status(), "following fldigi at " + address);

        item->trigger();
        QVERIFY(!item->isChecked());
        QVERIFY(w.following->Source() == nullptr);
        QCOMPARE(w.Status(), QString());
        // The operator's text stays after stopping.
        QCOMPARE(w.Input().toPlainText(), QString("M6 0A1 3F2 2 "));

        // fldigi's first text was there before following began.
        QCOMPARE(w.ArchivedRecords(),
                 QStringList({"1 fldigi M2 1 -", "1 fldigi S1 1 live", "2 fldigi M6 1 live"}));
    }

    // fldigi's pane wraps: a word read at the edge moves down, a group is
    // cut by a wrap. The pass goes on as one, its groups whole, its lines
    // with the times they arrived.
    void fldigiRewrappingItsPaneIsOnePass() {
        FakeFldigi fldigi;
        QVERIFY(fldigi.listening());
        fldigi.setWrap(19);
        FollowingWindow w;
        QVERIFY(w.following->FollowFldigi(fldigi.address().text()));
        QTRY_COMPARE_WITH_TIMEOUT(w.Status(), "following fldigi at " + fldigi.address().text(),
                                  kWaitMs);
        const struct {
            QByteArray received;
            QByteArray pane; // as fldigi then shows it
            QString box;
        } steps[] = {
            {"RU2VEZ M2 1A2 3F4 S", "RU2VEZ M2 1A2 3F4 S", "RU2VEZ \nM2 1A2 3F4 "},
            {"1 80 40 C0 FF M4 0", "RU2VEZ M2 1A2 3F4\nS1 80 40 C0 FF M4 0",
             "RU2VEZ \nM2 1A2 3F4 \nS1 80 40 C0 FF \nM4 0"},
            {"03 01F = ", "RU2VEZ M2 1A2 3F4\nS1 80 40 C0 FF M4\n003 01F = ",
             "RU2VEZ \nM2 1A2 3F4 \nS1 80 40 C0 FF \nM4 003 01F = "},
        };
        for (const auto& step : steps) {
            fldigi.receive(step.received);
            QCOMPARE(fldigi.text(), step.pane);
            QTRY_COMPARE_WITH_TIMEOUT(w.Input().toPlainText(), step.box, kWaitMs);
        }
        QCOMPARE(w.state.Count(Tag::M4), 1);
        QCOMPARE(w.state.M4Table.Record(1).field[0], 3.0);
        QCOMPARE(w.ArchivedRecords(),
                 QStringList({"1 fldigi M2 1 live", "1 fldigi M4 1 live", "1 fldigi S1 1 live"}));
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
