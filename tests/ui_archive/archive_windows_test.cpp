// The archive in the main window: the File menu items, the current pass fed
// from the input box, the status line, and the Passes and History windows.
#include "archived_window.h"

#include "kestivo/ui/fonts.h"
#include "kestivo/ui/history_window.h"
#include "kestivo/ui/pass_versions_window.h"
#include "kestivo/ui/passes_window.h"

#include "kestivo/archive/pass_list_model.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

using namespace kestivo::ui;
using namespace std::chrono_literals;
using kestivo::archive::ArchiveWriter;
using kestivo::ui::test::ArchivedWindow;

class ArchiveWindowsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dataHome_; // the default archive and the passes kept aside

private slots:
    void initTestCase() {
        InstallFontSubstitutions();
        QVERIFY(dataHome_.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome_.path()));
    }
    void init() { QDir(UnarchivedFolder()).removeRecursively(); }

    void fileMenuHasTheNewItemsAboveExit() {
        ArchivedWindow w;
        QMenu* file = w.Get<QMenu>(QStringLiteral("MnuFile"));
        QStringList items;
        for (QAction* action : file->actions())
            items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(items, (QStringList{"&New Pass", "&Passes...", "&History...", "-", "E&xit"}));
        QCOMPARE(w.Item("MenuFileNewPass")->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
        // Info stays a command on the menu bar itself.
        QAction* info = w.Item("MnuInfo");
        QVERIFY(w.form->menuBar()->actions().contains(info));
        QVERIFY(info->menu() == nullptr);
    }

    // The box takes Alt and a letter as the letter when no menu has it as
    // its access key: every menu has one.
    void altAndALetterOpenTheMenuNotTheBox_data() {
        QTest::addColumn<QStringList>("pass");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("menu"); // the menu that opens
        QTest::newRow("Alt+F, a pass in the box")
            << QStringList{"RU2VEZ", "M2 1A2 3F4"} << int{Qt::Key_F} << "MnuFile";
        QTest::newRow("Alt+F, the box empty") << QStringList{} << int{Qt::Key_F} << "MnuFile";
    }
    void altAndALetterOpenTheMenuNotTheBox() {
        QFETCH(QStringList, pass);
        QFETCH(int, key);
        QFETCH(QString, menu);
        ArchivedWindow w;
        w.form->show();
        w.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        w.Type(pass);
        const QString before = w.Input()->toPlainText();
        w.Input()->setFocus();
        QTest::keyClick(w.Input(), static_cast<Qt::Key>(key), Qt::AltModifier);
        QCOMPARE(w.Input()->toPlainText(), before);
        QMenu* file = w.Get<QMenu>(menu);
        QTRY_VERIFY(file->isVisible());
        QCOMPARE(w.form->menuBar()->activeAction(), file->menuAction());
        QTest::keyClick(file, Qt::Key_Escape);
        QTRY_VERIFY(!file->isVisible());
    }

    void newPassArchivesTheTextAndEmptiesTheBox() {
        ArchivedWindow w;
        w.TypePass({"RU2VEZ", "M2 1A2 3F4"});
        QCOMPARE(w.Input()->toPlainText(), QString());
        w.Type({"DA2ROV"});
        QCOMPARE(w.Archived(), (QStringList{"RU2VEZ|M2 1A2 3F4", "DA2ROV"}));
    }

    void selectingAllAndTypingStartsANewPass() {
        ArchivedWindow w;
        w.Type({"RU2VEZ", "M2 1A2 3F4"});
        w.Input()->selectAll();
        QTest::keyClicks(w.Input(), "DA2ROV");
        QCOMPARE(w.Archived(), (QStringList{"RU2VEZ|M2 1A2 3F4", "DA2ROV"}));
    }

    void editsOnALongLineContinueThePass() {
        // The box keeps a long line in pieces and cuts them anew after an
        // edit; the cut changes no text, so the pass goes on, wherever the
        // line is edited.
        ArchivedWindow w;
        w.form->show(); // the pieces follow the rows of the shown box
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        const QString line = QStringLiteral("S1 80 40 C0 FF ") + QString(3000, QLatin1Char('A'));
        QApplication::clipboard()->setText(line);
        w.Input()->paste();
        QTest::keyClick(w.Input(), Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(w.Input(), "XY");
        QTest::keyClick(w.Input(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(w.Input(), "Z");
        QCOMPARE(w.Archived(), QStringList{"XY" + line + "Z"});
    }

    void withoutAnArchiveNewPassStillEmptiesTheBox() {
        ArchivedWindow w(std::string("none"));
        QVERIFY(!w.Item("MenuFilePasses")->isEnabled());
        QVERIFY(!w.Item("MenuFileHistory")->isEnabled());
        w.Type({"RU2VEZ"});
        w.Item("MenuFileNewPass")->trigger();
        QCOMPARE(w.Input()->toPlainText(), QString());
        QCOMPARE(w.Status(), QString());
    }

    void anUnusableAddressIsSaidWithoutItsPassword() {
        ArchivedWindow w(std::string("postgresql://op:TopSecret@db.example.org:99999/x"));
        QVERIFY(w.Status().startsWith("archive unavailable: ARCHIVE address: "));
        QVERIFY(!w.Status().contains("TopSecret"));
        QVERIFY(!w.Item("MenuFilePasses")->isEnabled());
    }

    void anArchiveThatCannotBeWrittenIsSaidAndThePassKeptAside() {
        ArchivedWindow w(std::string("/proc/kestivo-ui-test/archive.sqlite"));
        w.Type({"RU2VEZ", "M2 1A2 3F4"});
        QTRY_COMPARE(
            w.Status(),
            QString("archive unavailable: cannot create the folder /proc/kestivo-ui-test"));
        QVERIFY(!w.session->Finish(300ms));
        // What could not be archived at the end is kept as a text file.
        const QDir aside(UnarchivedFolder());
        QCOMPARE(w.Status(),
                 QString("1 pass could not be archived; saved in %1").arg(aside.path()));
        QVERIFY(aside.path().startsWith(dataHome_.path()));
        const QStringList files = aside.entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QFile file(aside.filePath(files.front()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("RU2VEZ\r\nM2 1A2 3F4"));
        // Kept once: closing the window after Exit does not keep it again.
        w.form->close();
        QCOMPARE(aside.entryList(QDir::Files).size(), 1);
    }

    // The writer waits for the lock longer than the end of the program: the
    // pass it holds is kept aside all the same.
    void aPassHeldUpByALockedArchiveIsKeptAside() {
        ArchivedWindow w;
        w.TypePass({"RU2VEZ", "M2 1A2 3F4"});
        QCOMPARE(w.Written(), QStringList{"RU2VEZ|M2 1A2 3F4"});
        QSqlDatabase locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "locker");
        locker.setDatabaseName(w.dir.filePath(QStringLiteral("archive.sqlite")));
        QVERIFY(locker.open());
        QSqlQuery(QStringLiteral("BEGIN EXCLUSIVE"), locker);
        w.Type({"DA2ROV", "S1 52 C4 2A 30"});
        QVERIFY(!w.session->Finish(1s));
        const QDir aside(UnarchivedFolder());
        const QStringList files = aside.entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QFile file(aside.filePath(files.front()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("DA2ROV\r\nS1 52 C4 2A 30"));
        QSqlQuery(QStringLiteral("ROLLBACK"), locker);
        locker.close();
        locker = QSqlDatabase();
        QSqlDatabase::removeDatabase("locker");
    }

    // Neither the archive nor the folder for kept passes can be written:
    // the window says so, once, with the text still in the box.
    void aPassThatCannotBeKeptIsSaidBeforeTheWindowCloses() {
        ArchivedWindow w(std::string("/proc/kestivo-ui-test/archive.sqlite"));
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", "/proc/kestivo-ui-test-data");
        QStringList said;
        w.session->sayLoss = [&](const QString& text) {
            said << text;
            QCOMPARE(w.Input()->toPlainText(), QString("RU2VEZ\nM2 1A2 3F4"));
        };
        w.Type({"RU2VEZ", "M2 1A2 3F4"});
        w.form->close();
        w.session->Finish(300ms);
        qputenv("XDG_DATA_HOME", dataHome);
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.front().startsWith("1 pass could not be archived, 1 of them not even "
                                         "saved in /proc/kestivo-ui-test-data/kestivo/unarchived"),
                 qPrintable(said.front()));
        QCOMPARE(w.Status(), said.front());
    }

    void closingTheWindowArchivesThePass() {
        ArchivedWindow w;
        w.session->Current().SetArchiveDelay(1h); // only the close archives here
        w.Type({"DA2ROV", "S1 52 C4 2A 30"});
        QCOMPARE(w.Written(), QStringList{});
        w.form->close();
        QCOMPARE(w.Written(), QStringList{"DA2ROV|S1 52 C4 2A 30"});
    }

    void passesWindowOpensDeletesAndExports() {
        ArchivedWindow w;
        w.TypePass({"RU2VEZ", "M2 1A2 3F4"});
        w.TypePass({"DA2ROV", "S1 52 C4 2A 30"});
        w.TypePass({"M2 1A2 40C"});
        w.Archived();
        w.Item("MenuFilePasses")->trigger();
        PassesWindow* passes = w.session->Passes();
        QVERIFY(passes != nullptr && passes->isVisible());
        QCOMPARE(passes->windowTitle(), QString("Kestivo Passes"));
        QTableView* view = passes->View();
        QTRY_COMPARE(view->model()->rowCount(), 3);
        QCOMPARE(view->model()->index(0, kestivo::archive::PassListModel::FirstLine).data(),
                 QVariant("M2 1A2 40C"));

        // Open the middle pass, then edit it: the archive's row changes.
        view->selectRow(1);
        passes->findChild<QPushButton*>(QStringLiteral("PassesOpen"))->click();
        QTRY_COMPARE(w.Input()->toPlainText(), QString("DA2ROV\nS1 52 C4 2A 30"));
        QTest::keyClick(w.Input(), Qt::Key_Return);
        QTest::keyClicks(w.Input(), "S1 60 C0 3E 36");
        QCOMPARE(w.Archived(), (QStringList{"RU2VEZ|M2 1A2 3F4",
                                            "DA2ROV|S1 52 C4 2A 30|S1 60 C0 3E 36", "M2 1A2 40C"}));

        // Export the records of two passes.
        const QString csv = w.dir.filePath(QStringLiteral("records.csv"));
        passes->askExportFile = [&] { return csv; };
        view->clearSelection();
        view->selectionModel()->select(view->model()->index(1, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view->selectionModel()->select(view->model()->index(2, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        passes->findChild<QPushButton*>(QStringLiteral("PassesExport"))->click();
        QTRY_VERIFY(passes->findChild<QLabel*>(QStringLiteral("PassesStatus"))
                        ->text()
                        .startsWith("2 passes exported"));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.front(),
                 QByteArray("pass_id,received_utc,tag,record,field0,field1,field2,field3"));
        QCOMPARE(lines.size(), 1 + 3 + 1); // header, M2 of the first pass, two S1, final newline

        // Delete asks first; a refusal keeps the pass.
        int asked = 0;
        passes->confirmDelete = [&](const QString& question) {
            ++asked;
            return question.startsWith("Delete these 2 passes") && asked > 1;
        };
        QPushButton* remove = passes->findChild<QPushButton*>(QStringLiteral("PassesDelete"));
        remove->click();
        QCOMPARE(asked, 1);
        remove->click();
        QTRY_COMPARE(view->model()->rowCount(), 1);
        QCOMPARE(w.Archived(), QStringList{"M2 1A2 40C"});
    }

    // Holding BackSpace leaves a fragment in the box; the archive keeps the
    // text it removed from as a version, which Passes shows and restores.
    void aFragmentLeftByBackSpaceKeepsTheTextToRestore() {
        ArchivedWindow w;
        w.session->Current().SetArchiveDelay(1h); // the test says when it runs out
        w.Type({"RU2VEZ", "M2 1A2 3F4"});
        QCOMPARE(w.Archived(), QStringList{"RU2VEZ|M2 1A2 3F4"});
        for (int i = 0; i < 8; ++i) // the key held down
            QTest::keyClick(w.Input(), Qt::Key_Backspace);
        w.session->Current().Flush(); // the delay ran out on the way
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(w.Input(), Qt::Key_Backspace);
        QCOMPARE(w.Input()->toPlainText(), QString("RU2V"));
        QCOMPARE(w.Archived(), QStringList{"RU2V"});
        QCOMPARE(w.Select("SELECT reason, text FROM pass_versions ORDER BY id"),
                 QStringList{"edit RU2VEZ|M2 1A2 3F4"});

        w.Item("MenuFilePasses")->trigger();
        PassesWindow* passes = w.session->Passes();
        QTableView* view = passes->View();
        QTRY_COMPARE(view->model()->rowCount(), 1);
        using Column = kestivo::archive::PassListModel::Column;
        QCOMPARE(view->model()->headerData(Column::Versions, Qt::Horizontal).toString(),
                 QString("Versions"));
        QCOMPARE(view->model()->index(0, Column::Versions).data().toInt(), 1);
        auto* versions = passes->findChild<QPushButton*>(QStringLiteral("PassesVersions"));
        QVERIFY(!versions->isEnabled());
        view->selectRow(0);
        QVERIFY(versions->isEnabled());
        versions->click();
        PassVersionsWindow* window = passes->VersionsWindow();
        QVERIFY(window != nullptr && window->isVisible());
        QTRY_COMPARE(window->Versions().size(), 1);
        QCOMPARE(window->findChild<QPlainTextEdit*>(QStringLiteral("VersionsText"))->toPlainText(),
                 QString("RU2VEZ\nM2 1A2 3F4"));
        window->findChild<QPushButton*>(QStringLiteral("VersionsRestore"))->click();
        QTRY_COMPARE(w.Input()->toPlainText(), QString("RU2VEZ\nM2 1A2 3F4"));
        QCOMPARE(w.Written(), QStringList{"RU2VEZ|M2 1A2 3F4"});
        QCOMPARE(w.Select("SELECT reason, text FROM pass_versions ORDER BY id"),
                 (QStringList{"edit RU2VEZ|M2 1A2 3F4", "restore RU2V"}));
        QVERIFY(w.Status().contains("restored"));
        // Restored, it is the current pass again: typing goes on in its row.
        QTest::keyClicks(w.Input(), " 40C");
        QCOMPARE(w.Archived(), QStringList{"RU2VEZ|M2 1A2 3F4 40C"});
    }

    // Deleting the pass of the box asks by its satellite and time, with No
    // as the answer of Enter, and says that the box is no longer archived:
    // only an edit archives its text again, as a pass of its own.
    void deletingThePassInTheBoxAsksAndLeavesTheBoxUnarchived() {
        ArchivedWindow w;
        w.Type({"DA2ROV", "S1 52 C4 2A 30"});
        QCOMPARE(w.Archived(), QStringList{"DA2ROV|S1 52 C4 2A 30"});
        const QStringList before = w.Select("SELECT id, received_utc FROM passes");
        w.Item("MenuFilePasses")->trigger();
        PassesWindow* passes = w.session->Passes();
        QTableView* view = passes->View();
        QTRY_COMPARE(view->model()->rowCount(), 1);
        const QString time =
            view->model()->index(0, kestivo::archive::PassListModel::Time).data().toString();
        view->selectRow(0);

        // The operator presses Enter in the question.
        QString asked;
        bool noIsDefault = false;
        QTimer::singleShot(0, passes, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            asked = box->text();
            noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
            QTest::keyClick(box, Qt::Key_Return);
        });
        passes->findChild<QPushButton*>(QStringLiteral("PassesDelete"))->click();
        QVERIFY(noIsDefault);
        const QString named = QStringLiteral("DA2ROV (VEVID-E DAUGHTER) pass of %1 UTC").arg(time);
        QCOMPARE(asked, QStringLiteral("Delete the %1 and its records from the archive?\n\nThe %1 "
                                       "is open in the input box. The box keeps its text, but "
                                       "it is no longer archived; if you edit it, it is "
                                       "archived as a new pass.")
                            .arg(named));
        QCOMPARE(w.Select("SELECT id, received_utc FROM passes"), before);

        passes->confirmDelete = [](const QString&) { return true; };
        passes->findChild<QPushButton*>(QStringLiteral("PassesDelete"))->click();
        QTRY_COMPARE(view->model()->rowCount(), 0);
        QVERIFY(w.Status().contains("no longer archived"));
        // Handing over the box (as at the end of the program) brings nothing back.
        QCOMPARE(w.Archived(), QStringList{});
        QCOMPARE(w.Input()->toPlainText(), QString("DA2ROV\nS1 52 C4 2A 30"));
        QTest::keyClick(w.Input(), Qt::Key_Return);
        QCOMPARE(w.Archived(), QStringList{"DA2ROV|S1 52 C4 2A 30|"});
        QVERIFY(w.Select("SELECT id FROM passes") !=
                QStringList{before.front().section(' ', 0, 0)});
    }

    // Two stations edit one pass: the later write keeps the earlier one's
    // text in the pass and its own as a version, and says so in the main
    // window and in Passes.
    void aPassChangedAtAnotherStationKeepsBothTexts() {
        ArchivedWindow first;
        const QString file = first.dir.filePath(QStringLiteral("archive.sqlite"));
        ArchivedWindow second(file.toStdString());
        first.Type({"RU2VEZ", "M2 1A2 3F4"});
        QCOMPARE(first.Archived(), QStringList{"RU2VEZ|M2 1A2 3F4"});
        const qint64 id = first.Select("SELECT id FROM passes").front().toLongLong();
        second.session->OpenPass(id);
        QTRY_COMPARE(second.Input()->toPlainText(), QString("RU2VEZ\nM2 1A2 3F4"));
        second.Item("MenuFilePasses")->trigger();

        first.Type({"", "S1 52 C4 2A 30"});
        QCOMPARE(first.Archived(), QStringList{"RU2VEZ|M2 1A2 3F4|S1 52 C4 2A 30"});
        second.Type({"", "M6 0A1 3F2 2"});
        second.session->Current().Flush();
        QTRY_VERIFY2(second.Status().contains("changed at another station"),
                     qPrintable(second.Status()));
        QCOMPARE(
            second.session->Passes()->findChild<QLabel*>(QStringLiteral("PassesStatus"))->text(),
            second.Status());
        QCOMPARE(first.Written(), QStringList{"RU2VEZ|M2 1A2 3F4|S1 52 C4 2A 30"});
        QCOMPARE(first.Select("SELECT reason, text FROM pass_versions"),
                 QStringList{"conflict RU2VEZ|M2 1A2 3F4|M6 0A1 3F2 2"});
    }

    // Select all, Delete, Undo: the pass is back, not a second one.
    void undoingTheDeletionOfEverythingKeepsOnePass() {
        ArchivedWindow w;
        w.Type({"RU2VEZ", "M2 1A2 3F4"});
        QCOMPARE(w.Archived(), QStringList{"RU2VEZ|M2 1A2 3F4"});
        const QStringList before = w.Select("SELECT id, received_utc FROM passes");
        QTest::keyClick(w.Input(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w.Input(), Qt::Key_Delete);
        QCOMPARE(w.Input()->toPlainText(), QString());
        QTest::keyClick(w.Input(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.Input()->toPlainText(), QString("RU2VEZ\nM2 1A2 3F4"));
        QTest::keyClicks(w.Input(), " 40C");
        QCOMPARE(w.Archived(), QStringList{"RU2VEZ|M2 1A2 3F4 40C"});
        QCOMPARE(w.Select("SELECT id, received_utc FROM passes"), before);
    }

    // Select all, type over it, Undo: the pass is back with its row and
    // time, and what was typed over it and undone is neither a pass nor a
    // version, whether or not it had been archived before the undo. A redo
    // brings the typed text back as a pass of its own. Typed text that was
    // edited beyond typing on (a BackSpace) is the operator's work: undone
    // step by step, it stays a pass as it stood before the last undo.
    void undoingATypingOverEverythingLeavesNoStrayPass_data() {
        QTest::addColumn<QString>("typed");      // typed over the selection
        QTest::addColumn<bool>("archivedFirst"); // handed over before the undo
        QTest::addColumn<bool>("redo");
        QTest::addColumn<QString>("kept"); // what stays archived of the typing
        QTest::newRow("a character, undone at once") << "x" << false << false << QString();
        QTest::newRow("a character archived, then undone") << "x" << true << false << QString();
        QTest::newRow("a word archived, then undone") << "S2 1" << true << false << QString();
        QTest::newRow("a character archived, undone, redone") << "x" << true << true << QString();
        QTest::newRow("a word edited, undone step by step") << "S2 1\b2" << true << false << "S2 1";
    }
    void undoingATypingOverEverythingLeavesNoStrayPass() {
        QFETCH(QString, typed);
        QFETCH(bool, archivedFirst);
        QFETCH(bool, redo);
        QFETCH(QString, kept);
        ArchivedWindow w;
        w.Type({"RU2VEZ", "M2 1A2 3F4"});
        QCOMPARE(w.Archived(), QStringList{"RU2VEZ|M2 1A2 3F4"});
        const QStringList before = w.Select("SELECT id, received_utc FROM passes");
        QTest::keyClick(w.Input(), Qt::Key_A, Qt::ControlModifier);
        // "\b" is a BackSpace.
        for (const QChar c : typed) {
            if (c == QLatin1Char('\b'))
                QTest::keyClick(w.Input(), Qt::Key_Backspace);
            else
                QTest::keyClicks(w.Input(), QString(c));
        }
        QString shown = typed;
        while (shown.contains(QLatin1Char('\b')))
            shown.remove(shown.indexOf(QLatin1Char('\b')) - 1, 2);
        QCOMPARE(w.Input()->toPlainText(), shown);
        if (archivedFirst)
            QCOMPARE(w.Archived(), (QStringList{"RU2VEZ|M2 1A2 3F4", shown}));
        for (int undo = 0; undo < 10 && w.Input()->toPlainText() != "RU2VEZ\nM2 1A2 3F4"; ++undo)
            QTest::keyClick(w.Input(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.Input()->toPlainText(), QString("RU2VEZ\nM2 1A2 3F4"));
        if (!kept.isEmpty()) {
            // The first pass goes on; the edited typing stays a pass.
            QTest::keyClicks(w.Input(), " 40C");
            QCOMPARE(w.Archived(), (QStringList{"RU2VEZ|M2 1A2 3F4 40C", kept}));
            QCOMPARE(w.Select("SELECT id, received_utc FROM passes").front(), before.front());
            return;
        }
        if (redo) {
            QTest::keyClick(w.Input(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(w.Input()->toPlainText(), typed);
            QCOMPARE(w.Archived(), (QStringList{"RU2VEZ|M2 1A2 3F4", typed}));
            QCOMPARE(w.Select("SELECT count(*) FROM pass_versions"), QStringList{"0"});
            return;
        }
        QCOMPARE(w.Archived(), QStringList{"RU2VEZ|M2 1A2 3F4"});
        QTest::keyClicks(w.Input(), " 40C");
        QCOMPARE(w.Archived(), QStringList{"RU2VEZ|M2 1A2 3F4 40C"});
        QCOMPARE(w.Select("SELECT id, received_utc FROM passes"), before);
        QCOMPARE(w.Select("SELECT count(*) FROM pass_versions"), QStringList{"0"});
    }

    void historyWindowPlotsAChannelAndOpensAPointsPass() {
        ArchivedWindow w;
        w.TypePass({"RU2VEZ", "M2 001 0", "M2 003 0"});
        w.TypePass({"DA2ROV", "S1 52 C4 2A 30"});
        w.TypePass({"M2 010 0"});
        w.Archived();
        w.Item("MenuFileHistory")->trigger();
        HistoryWindow* history = w.session->History();
        QVERIFY(history != nullptr && history->isVisible());
        QCOMPARE(history->windowTitle(), QString("Kestivo History"));

        auto* channel = history->findChild<QComboBox*>(QStringLiteral("HistoryChannel"));
        QCOMPARE(channel->count(), 15);
        QCOMPARE(channel->itemText(channel->findData(11)), QString("Total Current (mA)"));
        channel->setCurrentIndex(channel->findData(0)); // Satellite Time, M2 field 0
        QTRY_VERIFY(!history->Reading());
        QCOMPARE(history->Points().size(), std::size_t{2});
        // A line per satellite: RU2VEZ, then the pass that names none.
        QCOMPARE(history->MeanSeriesList().size(), std::size_t{2});
        QCOMPARE(history->MeanSeriesList()[0]->count(), 1);
        QCOMPARE(history->Points()[0].mean, 2.0);
        QVERIFY(history->PointText(0).startsWith(
            QStringLiteral("Pass %1, ").arg(history->Points()[0].passId)));
        QVERIFY(history->PointText(0).contains("RU2VEZ (VEVID-E MOTHER)"));

        // The satellite filter.
        auto* satellite = history->findChild<QComboBox*>(QStringLiteral("HistorySatellite"));
        satellite->setCurrentIndex(satellite->findData(QStringLiteral("RU2VEZ (VEVID-E MOTHER)")));
        QTRY_VERIFY(!history->Reading());
        QCOMPARE(history->Points().size(), std::size_t{1});
        satellite->setCurrentIndex(0);
        QTRY_VERIFY(!history->Reading());

        // Export writes the plotted series.
        const QString csv = w.dir.filePath(QStringLiteral("history.csv"));
        history->askExportFile = [&] { return csv; };
        history->findChild<QPushButton*>(QStringLiteral("HistoryExport"))->click();
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().count('\n'), 3);

        // Clicking the later point opens its pass.
        QLineSeries* later = history->MeanSeriesList()[1];
        emit later->clicked(later->at(0));
        QTRY_COMPARE(w.Input()->toPlainText(), QString("M2 010 0"));
    }
};

QTEST_MAIN(ArchiveWindowsTest)
#include "archive_windows_test.moc"
