// The window following a live source (offscreen): the File menu items, text
// from a growing file and from a stand-in fldigi reaching the input box and
// the decoder, the operator's cursor left where it was, stopping.
#include "fake_fldigi.h"
#include "file_writers.h"
#include "follow_arguments.h"
#include "follow_controller.h"
#include "fonts.h"
#include "ui_test_support.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>

using namespace kestivo::ui;
using kestivo::Tag;
using kestivo::live::test::Append;
using kestivo::live::test::FakeFldigi;
using kestivo::live::test::Rewrite;
using kestivo::ui::test::Window;

// Upper bound for each QTRY wait below: the check is polled, with events processed between polls,
// until it holds or 10 seconds pass, so slow file watching or socket replies don't fail the test.
constexpr int kWaitMs = 10000;

class FollowTest : public QObject {
    Q_OBJECT
private slots:
    // Qt calls initTestCase once before the first test slot, so the substitutions hold for every
    // window the slots build.
    void initTestCase() { InstallFontSubstitutions(); }

    void menuItemsStandAboveExit() {
        Window w;
        FollowController following(w.form->InputBox(), w.form->StatusLine(), w.form->FileMenu(),
                                   w.form->ExitItem());
        QStringList texts;
        // Only the controller's constructor runs between building the window and reading the menu,
        // and the expected list puts its two items above Exit, none checked.
        for (QAction* a : w.form->FileMenu().actions()) {
            texts << a->text();
            QVERIFY(!a->isChecked());
        }
        QCOMPARE(texts, QStringList({"Follow File...", "Follow fldigi", "Exit"}));
    }

    void fileArrivesAtTheEndWithoutMovingTheOperatorsCursor() {
        QTemporaryDir dir;
        const QString path = dir.filePath("rx.txt");
        Window w;
        FollowController following(w.form->InputBox(), w.form->StatusLine(), w.form->FileMenu(),
                                   w.form->ExitItem());
        QPlainTextEdit& box = w.form->InputBox();
        // The file does not exist yet in the fresh temporary directory, so the status line must
        // first report waiting rather than following.
        following.FollowFile(path);
        QTRY_COMPARE_WITH_TIMEOUT(w.form->StatusLine().text(), "waiting for " + path, kWaitMs);
        // One stream, as a CW decoder prints it, a character at a time.
        for (const char c : QByteArray("RU2VEZ M2 1A2 3F4 = S1 52 C4 2A 30\n"))
            Append(path, QByteArray(1, c));
        // Appending one byte at a time still yields whole lines: a break follows the call sign and
        // the "=" separator, and the stream's own newline ends the S1 line.
        QTRY_COMPARE_WITH_TIMEOUT(box.toPlainText(),
                                  QString("RU2VEZ \nM2 1A2 3F4 = \nS1 52 C4 2A 30\n"), kWaitMs);
        QCOMPARE(w.form->StatusLine().text(), "following " + path);
        QCOMPARE(w.state.Count(Tag::M2), 1);
        QCOMPARE(w.state.Count(Tag::S1), 1);
        QCOMPARE(following.PassKind(), QString("follow"));
        QVERIFY(!following.Arrivals().empty());

        // The operator put the cursor at the start: it stays there.
        QTextCursor start = box.textCursor();
        // Moving the cursor before the append checks that arriving text goes to the end of the box
        // while the operator's position, 0 here, is kept.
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
    }

    void fldigiItemFollowsAndTheCheckedItemStops() {
        FakeFldigi fldigi;
        QVERIFY(fldigi.listening());
        fldigi.setText("RU2VEZ M2 1A2 3F4 =\n");
        Window w;
        FollowController following(w.form->InputBox(), w.form->StatusLine(), w.form->FileMenu(),
                                   w.form->ExitItem());
        following.SetFldigiSetting(fldigi.address().text());
        // Index 1 is "Follow fldigi", by the order checked in menuItemsStandAboveExit.
        QAction* item = w.form->FileMenu().actions().at(1);
        item->trigger();
        QVERIFY(item->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(w.form->InputBox().toPlainText(),
                                  QString("RU2VEZ \nM2 1A2 3F4 =\n"), kWaitMs);
        QCOMPARE(w.form->StatusLine().text(), "following fldigi at " + fldigi.address().text());
        fldigi.append("S1 52 C4 2A 30\n");
        QTRY_COMPARE_WITH_TIMEOUT(w.state.Count(Tag::S1), 1, kWaitMs);
        QCOMPARE(following.PassKind(), QString("fldigi"));

        // Triggering the checked item a second time stops following: it unchecks, drops the source
        // and clears the status line.
        item->trigger();
        QVERIFY(!item->isChecked());
        QVERIFY(following.Source() == nullptr);
        QCOMPARE(w.form->StatusLine().text(), QString());
        // The operator's text stays after stopping.
        QVERIFY(w.form->InputBox().toPlainText().endsWith("S1 52 C4 2A 30\n"));
    }

    void commandLineOptions() {
        using K = FollowRequest::Kind;
        const struct {
            QStringList arguments;
            K kind;
            QString target;
            bool error;
        } cases[] = {
            {{}, K::None, {}, false},
            {{"--follow", "/tmp/rx.txt"}, K::File, "/tmp/rx.txt", false},
            {{"--follow-fldigi"}, K::Fldigi, {}, false},
            {{"--follow-fldigi", "shack:7362"}, K::Fldigi, "shack:7362", false},
            {{"--follow"}, K::None, {}, true},
            {{"--follow", "a", "--follow-fldigi"}, K::File, "a", true},
        };
        // The last case keeps kind File with an error set, so kind and target are compared only
        // for cases that expect no error.
        for (const auto& c : cases) {
            const FollowRequest r = ParseFollowArguments(c.arguments);
            QCOMPARE(r.error.isEmpty(), !c.error);
            if (!c.error) {
                QCOMPARE(r.kind, c.kind);
                QCOMPARE(r.target, c.target);
            }
        }
    }
};

QTEST_MAIN(FollowTest)
#include "follow_test.moc"
