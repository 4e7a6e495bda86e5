// Passes as files in the main window: Open Pass..., files and folders dropped
// on the window, Save Pass As..., Export Values... and the command line.
#include "archived_window.h"

#include "kestivo/ui/exact_file_dialog.h"
#include "kestivo/ui/fonts.h"
#include "kestivo/ui/pass_files.h"
#include "kestivo/ui/start_files.h"

#include "kestivo/native_files.h"
#include "kestivo/pass_file.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestivo::ui;
using namespace std::chrono_literals;
using kestivo::ui::test::ArchivedWindow;

namespace {

// The passes of the archive file, oldest first: "source text".
QStringList PeekArchiveFile(const QString& archive) {
    // Reads the archive file by its path rather than through a window, so it works whichever
    // window wrote the rows, including one whose session has finished.
    return kestivo::ui::test::PeekArchive(archive,
                                          QStringLiteral("SELECT source, text FROM passes ORDER "
                                                         "BY id"));
}

// Fixed modification times: opened files take them as their passes' receive times, as the
// received_utc checks show.
const QDateTime kMarch4(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
const QDateTime kMarch5(QDate(2026, 3, 5), QTime(23, 59, 58), Qt::UTC);

// The window with the archive and the pass files fitted; the dialogs answer
// from the members.
struct FilesWindow : ArchivedWindow {
    // Built in the constructor from the base's form, session and state, with its dialog hooks
    // replaced so no real dialog appears.
    std::unique_ptr<PassFiles> files;
    QStringList toOpen;   // what "Open Pass..." chooses
    QString saveTo;       // what the save dialogs choose
    QString filterChosen; // the filter they choose; empty: the one proposed
    // Counts both dialogs; an empty answer from either acts as Cancel.
    int asked = 0;
    // Warnings collect here instead of showing message boxes, so each test can compare them.
    QStringList warnings;

    explicit FilesWindow(std::optional<std::string> archive = std::nullopt)
        : ArchivedWindow(std::move(archive)) {
        files = std::make_unique<PassFiles>(form->Face(), *session, state);
        files->Ask().askOpenFiles = [this] {
            ++asked;
            return toOpen;
        };
        // The filter is an in-out argument: left as proposed unless filterChosen is set.
        files->Ask().askSaveFile = [this](const QString&, const QString&, QString& filter) {
            ++asked;
            if (!filterChosen.isEmpty())
                filter = filterChosen;
            return saveTo;
        };
        files->Ask().warn = [this](const QString& text) { warnings << text; };
    }
    // files is declared before the fields its hooks capture, so it would be destroyed after them;
    // resetting it first means PassFiles never outlives toOpen, saveTo or warnings.
    ~FilesWindow() { files.reset(); }

    // A file in the window's folder with `bytes`, modified at `utc`.
    QString Write(const QString& name, const QByteArray& bytes,
                  const QDateTime& utc = QDateTime::currentDateTimeUtc()) const {
        // Creates the parent folders, so names such as "logs/a.txt" work; any failed step aborts
        // the whole run, since a half-written file would make later checks meaningless.
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
            !file.flush() || !file.setFileTime(utc, QFileDevice::FileModificationTime))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    static QByteArray Read(const QString& path) {
        QFile file(path);
        // A missing file reads as "(missing)" rather than as empty bytes, so it cannot match an
        // expected empty text.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
};

// Drags `mime` onto `target` and drops it there, as the window system hands
// a drag and drop to the program; true when the drag was accepted.
bool DragAndDrop(QWidget* target, QMimeData* mime) {
    // Aims at the widget's centre, as a pointer dropping there would.
    const QPoint at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A refused enter is followed by a leave, as the window system sends, and the drop is never
    // delivered.
    if (!enter.isAccepted()) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(target, &leave);
        return false;
    }
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// The caller owns the returned object; the tests hold it in a unique_ptr.
QMimeData* Urls(const QList<QUrl>& urls) {
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    return mime;
}

} // namespace

class PassFilesTest : public QObject {
    Q_OBJECT
    QTemporaryDir dataHome_;

private slots:
    // Any data written under XDG_DATA_HOME goes to a temporary folder, leaving the user's own
    // folder untouched.
    void initTestCase() {
        InstallFontSubstitutions();
        QVERIFY(dataHome_.isValid());
        // XDG_DATA_HOME is set once, before any window is built.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome_.path()));
    }

    void fileMenuItemsAndShortcuts() {
        FilesWindow w;
        QStringList items;
        // Separators are listed as "-" so the expected list shows where they fall.
        for (QAction* action : w.Get<QMenu>(QStringLiteral("MnuFile"))->actions())
            items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(items,
                 (QStringList{"&New Pass", "&Open Pass...", "&Save Pass As...", "&Export Values...",
                              "&Passes...", "&History...", "-", "E&xit"}));
        QCOMPARE(w.Item("MenuFileOpenPass")->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
        QCOMPARE(w.Item("MenuFileSavePassAs")->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    }

    void shortcutsWorkFromTheBoxAndTypeNothing() {
        FilesWindow w;
        w.form->show();
        // Shortcuts only reach an active window, so the test waits for activation before sending
        // keys.
        w.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        w.Input()->setFocus();
        w.Type({"RU2VEZ", "M2"});
        QTest::keyClick(w.Input(), Qt::Key_O, Qt::ControlModifier);
        QTest::keyClick(w.Input(), Qt::Key_S, Qt::ControlModifier);
        // Ctrl+O and Ctrl+S both reach the dialogs from inside the text box; the empty answers
        // cancel them.
        QCOMPARE(w.asked, 2); // both dialogs, both cancelled
        // The box keeps its keys: text, Return and select all.
        QTest::keyClicks(w.Input(), " 1A2");
        QCOMPARE(w.Input()->toPlainText(), QString("RU2VEZ\nM2 1A2"));
        QTest::keyClick(w.Input(), Qt::Key_A, Qt::ControlModifier);
        // "RU2VEZ\nM2 1A2" is 6 + 1 + 6 = 13 characters, all of them selected.
        QCOMPARE(w.Input()->textCursor().selectedText().size(), 13);
    }

    void openingFilesArchivesEachAsAPassAndShowsTheLast() {
        FilesWindow w;
        w.Type({"DA2ROV"});
        // Lone CR breaks; then LF and CR LF breaks with invalid bytes and a
        // sequence cut off at the end.
        w.toOpen = {w.Write("a.txt", "RU2VEZ\rM2 1A2 3F4\r", kMarch4),
                    w.Write("b.txt",
                            "S1 52 \xFF"
                            "C4\nS1 60 C0 3E 36\r\nM2\xC3",
                            kMarch5)};
        w.Item("MenuFileOpenPass")->trigger();
        // Select joins each row's lines with "|". The literals are split after \xFF because a hex
        // escape would otherwise swallow the following C4. The invalid \xFF and the trailing,
        // cut-off \xC3 both become U+FFFD, and lone CRs break lines like LF and CR LF.
        QCOMPARE(w.Select("SELECT source, text FROM passes ORDER BY id"),
                 (QStringList{"typed DA2ROV", "file RU2VEZ|M2 1A2 3F4|",
                              u"file S1 52 \uFFFDC4|S1 60 C0 3E 36|M2\uFFFD"_qs}));
        // Each file's pass is received at its file's modification time, to the millisecond, in
        // UTC.
        QCOMPARE(w.Select("SELECT received_utc FROM passes WHERE source = 'file' ORDER BY id"),
                 (QStringList{"2026-03-04T05:06:07.000Z", "2026-03-05T23:59:58.000Z"}));
        // The box shows the last file, its breaks turned to LF.
        QCOMPARE(w.Input()->toPlainText(), u"S1 52 \uFFFDC4\nS1 60 C0 3E 36\nM2\uFFFD"_qs);
        QCOMPARE(w.Status(), QString("Opened 2 files"));
        QCOMPARE(w.warnings, QStringList{});
        // The last file is the current pass: editing continues it.
        QTest::keyClicks(w.Input(), " 1A2 40C");
        // mid(1) skips the typed pass; the keys typed continue the last file's row rather than
        // starting a new one.
        QCOMPARE(w.Archived().mid(1),
                 (QStringList{"RU2VEZ|M2 1A2 3F4|",
                              u"S1 52 \uFFFDC4|S1 60 C0 3E 36|M2\uFFFD 1A2 40C"_qs}));
        // After the edit the row still keeps its file source and the file's time.
        QCOMPARE(w.Select("SELECT source, received_utc FROM passes WHERE id = 3"),
                 QStringList{"file 2026-03-05T23:59:58.000Z"});
    }

    // A file opened again, in this run or the next, with its text and time
    // unchanged, is the pass it already is: reopened, not archived twice.
    void aFileOpenedAgainIsOnePass_data() {
        QTest::addColumn<bool>("newRun");
        QTest::addColumn<QByteArray>("changed"); // b.txt's new text, if any
        QTest::addColumn<QStringList>("passes");
        const QStringList three{"file RU2VEZ", "file DA2ROV", "file M2 1A2 3F4 X"};
        // Three files give three passes; opening the folder again adds none.
        QTest::newRow("in the same run") << false << QByteArray() << three;
        QTest::newRow("in the next run") << true << QByteArray() << three;
        // b.txt keeps its time but its text changes, so it becomes a fourth pass while its old row
        // stays.
        QTest::newRow("one file changed")
            << true << QByteArray("DA2ROV S1")
            << QStringList{"file RU2VEZ", "file DA2ROV", "file M2 1A2 3F4 X", "file DA2ROV S1"};
    }

    void aFileOpenedAgainIsOnePass() {
        QFETCH(bool, newRun);
        QFETCH(QByteArray, changed);
        QFETCH(QStringList, passes);
        auto first = std::make_unique<FilesWindow>();
        const QString archive = first->dir.filePath(QStringLiteral("archive.sqlite"));
        first->Write("logs/a.txt", "RU2VEZ", kMarch4);
        first->Write("logs/b.txt", "DA2ROV", kMarch4);
        first->Write("logs/c.txt", "M2 1A2 3F4", kMarch5);
        const QString folder = first->dir.filePath(QStringLiteral("logs"));
        // An empty list from Open means no file failed.
        QCOMPARE(first->files->Open({folder}), QStringList{});
        if (!changed.isEmpty())
            first->Write("logs/b.txt", changed, kMarch4);
        std::unique_ptr<FilesWindow> next;
        if (newRun) {
            // The first session finishes before a second window opens the same archive file.
            QVERIFY(first->session->Finish(5s));
            next = std::make_unique<FilesWindow>(archive.toStdString());
        }
        FilesWindow& w = newRun ? *next : *first;
        // c.txt is again the current pass, so the " X" goes to its row in every case, even when
        // b.txt was added anew.
        QCOMPARE(w.files->Open({folder}), QStringList{});
        // The last one is the current pass: editing it goes on in its row.
        QTest::keyClicks(w.Input(), " X");
        // The current pass is flushed, then the writer, within 20 seconds, so every row is in the
        // file before it is read.
        w.session->Current().Flush();
        QVERIFY(w.session->Writer()->Flush(20s));
        QCOMPARE(PeekArchiveFile(archive).join(", "), passes.join(", "));
    }

    void filesThatCannotBeOpenedAreSaidAndTheOthersOpen() {
        FilesWindow w;
        const QString good = w.Write("good.txt", "RU2VEZ\n", kMarch4);
        // A sparse file over the limit costs no disk.
        const QString large = w.dir.filePath("large.txt");
        {
            QFile file(large);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Resizing without writing leaves a sparse file one byte over the limit.
            QVERIFY(file.resize(kestivo::live::kMaxPassFileBytes + 1));
        }
        const QString missing = w.dir.filePath("missing.txt");
        w.toOpen = {missing, good, large};
        w.Item("MenuFileOpenPass")->trigger();
        // The good file opens though it sits between two that fail.
        QCOMPARE(w.Archived(), QStringList{"RU2VEZ|"});
        QCOMPARE(w.Input()->toPlainText(), QString("RU2VEZ\n"));
        const QString tooLarge = large + " is larger than 64 MB and was not opened";
        const QString notThere = missing + " could not be opened: no such file";
        // All failures form one warning, in the order chosen, joined by line breaks; the status
        // line joins them with "; ".
        QCOMPARE(w.warnings, QStringList{notThere + "\n" + tooLarge});
        QCOMPARE(w.Status(), notThere + "; " + tooLarge);
    }

    // Bytes that are not text never reach the box or the archive unsaid:
    // the file opens without them, and the status line and a warning say so.
    void bytesThatAreNotTextAreLeftOutAndSaid() {
        FilesWindow w;
        const QString binary =
            w.Write("binary.txt", QByteArray("RU2VEZ\n\0\x01M2 1A2 3F4\n", 20), kMarch4);
        w.toOpen = {binary};
        w.Item("MenuFileOpenPass")->trigger();
        QCOMPARE(w.Archived(), QStringList{"RU2VEZ|M2 1A2 3F4|"});
        QCOMPARE(w.Input()->toPlainText(), QString("RU2VEZ\nM2 1A2 3F4\n"));
        const QString said = binary + ": 2 bytes were not text, left out";
        QCOMPARE(w.warnings, QStringList{said});
        QCOMPARE(w.Status(), said);
    }

    void withoutAnArchiveAFileStillOpens() {
        // "none" gives a window without an archive.
        FilesWindow w(std::string("none"));
        w.toOpen = {w.Write("pass.txt", "RU2VEZ\r\nM2 1A2 3F4")};
        w.Item("MenuFileOpenPass")->trigger();
        QCOMPARE(w.Input()->toPlainText(), QString("RU2VEZ\nM2 1A2 3F4"));
        // The pass is still decoded: M2 field 0's box has text.
        QCOMPARE(w.Box(0)->text().isEmpty(), false); // decoded: M2 field 0 shown
        QCOMPARE(w.warnings, QStringList{});
    }

    void drops_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("urls");
        QTest::addColumn<bool>("opens");
        // Each target is a widget's object name; an empty one means the main window itself.
        QTest::newRow("files on the input box") << "Text8" << true << true;
        QTest::newRow("files on the window") << "" << true << true;
        QTest::newRow("files on the value panel") << "Frame2" << true << true;
        QTest::newRow("text on the input box") << "Text8" << false << false;
        QTest::newRow("text on the window") << "" << false << false;
    }

    void drops() {
        QFETCH(QString, target);
        QFETCH(bool, urls);
        QFETCH(bool, opens);
        FilesWindow w;
        w.form->show();
        w.Type({"DA2ROV"});
        const QString folder = w.dir.filePath("logs");
        w.Write("logs/2.txt", "M2 1A2 40C", kMarch5);
        w.Write("logs/1.txt", "RU2VEZ", kMarch4);
        const QString single = w.Write("single.txt", "S1 52 C4 2A 30");
        QMimeData* mime = nullptr;
        if (urls) {
            // A local file, a local folder, and a URL that is not a local file.
            mime = Urls({QUrl::fromLocalFile(single), QUrl::fromLocalFile(folder),
                         QUrl(QStringLiteral("https://example.org/pass.txt"))});
        } else {
            mime = new QMimeData;
            mime->setText(QStringLiteral("M2 1A2 3F4"));
        }
        // DragAndDrop does not take ownership, so the data is freed here whatever happens.
        const std::unique_ptr<QMimeData> owned(mime);
        QWidget* at =
            target.isEmpty() ? static_cast<QWidget*>(w.form.get()) : w.Get<QWidget>(target);
        QCOMPARE(DragAndDrop(at, mime), opens);
        if (opens) {
            // Polled, since opening may finish after the drop returns; the single file opens
            // before the folder's files, and the URL that is not a local file adds nothing.
            QTRY_COMPARE(w.Input()->toPlainText(), QString("M2 1A2 40C"));
            QCOMPARE(w.Archived(),
                     (QStringList{"DA2ROV", "S1 52 C4 2A 30", "RU2VEZ", "M2 1A2 40C"}));
        } else {
            // Any queued work runs first, so a late change would show before nothing is found
            // changed.
            QCoreApplication::processEvents();
            QCOMPARE(w.Input()->toPlainText(), QString("DA2ROV"));
            QCOMPARE(w.Archived(), QStringList{"DA2ROV"});
        }
    }

    // A file manager percent-encodes the bytes of a name that is not UTF-8;
    // the dropped file opens by those bytes.
    void aDroppedNameThatIsNotUtf8OpensItsFile() {
        FilesWindow w;
        w.form->show();
        // \xE9 alone is not valid UTF-8, so this name cannot be written as ordinary text.
        const QByteArray name = kestivo::files::NameToBytes(w.dir.path()) + "/pass-\xE9t\xE9.txt";
        QVERIFY(
            kestivo::files::WriteWholeFile(kestivo::files::NameFromBytes(name), "RU2VEZ", nullptr));
        const std::unique_ptr<QMimeData> mime(
            Urls({QUrl::fromEncoded("file://" + name.toPercentEncoding("/"))}));
        QVERIFY(DragAndDrop(w.form.get(), mime.get()));
        QTRY_COMPARE(w.Input()->toPlainText(), QString("RU2VEZ"));
        QCOMPARE(w.warnings, QStringList{});
        QVERIFY(::unlink(name.constData()) == 0); // QTemporaryDir passes over such names
    }

    // Qt's own file dialog does not even list a file whose name is not
    // UTF-8; Open Pass's dialog does, with U+FFFD for the odd bytes, beside
    // a file whose name differs only in those, and opens the one chosen by
    // its own bytes; a folder whose name is not UTF-8 opens as well.
    void aNameThatIsNotUtf8OpensFromTheOpenDialog_data() {
        QTest::addColumn<QByteArray>("folder"); // under the test's folder
        QTest::addColumn<QString>("how");       // Enter on the file, or Open
        QTest::newRow("Enter") << QByteArray() << "enter";
        QTest::newRow("in a folder not UTF-8, Open") << QByteArray("d\xE9j\xE0") << "open";
    }
    // A file with a non-UTF-8 name is opened through the real ExactFileDialog, driven by keys,
    // beside a UTF-8 twin with other content and a file the filter hides.
    void aNameThatIsNotUtf8OpensFromTheOpenDialog() {
        QFETCH(QByteArray, folder);
        QFETCH(QString, how);
        FilesWindow w;
        w.form->show();
        QByteArray top = kestivo::files::NameToBytes(w.dir.path());
        // The dialog starts at the test's folder, above the optional odd subfolder.
        const QByteArray start = top;
        if (!folder.isEmpty()) {
            top += '/' + folder;
            QCOMPARE(::mkdir(top.constData(), 0755), 0);
        }
        const QByteArray name = top + "/pass-\xE9t\xE9.txt";
        using kestivo::files::NameFromBytes;
        QVERIFY(kestivo::files::WriteWholeFile(NameFromBytes(name), "RU2VEZ", nullptr));
        // The same name written in UTF-8, with other text, so opening the wrong one of the two
        // shows as DA2ROV.
        QVERIFY(kestivo::files::WriteWholeFile(NameFromBytes(top + "/pass-\xC3\xA9t\xC3\xA9.txt"),
                                               "DA2ROV", nullptr));
        QVERIFY(kestivo::files::WriteWholeFile(NameFromBytes(top + "/notes.md"), "-", nullptr));
        QStringList shown;
        w.files->Ask().askOpenFiles = [&] {
            ExactFileDialog dialog(w.form.get(), QStringLiteral("Open Pass"),
                                   QStringLiteral("Text files (*.txt *.log);;All files (*)"),
                                   NameFromBytes(start));
            dialog.show();
            auto* list = dialog.findChild<QListWidget*>(QStringLiteral("FileList"));
            // Activates only an item that matches exactly once, so an ambiguous list fails the
            // test instead of opening a guess.
            auto activate = [&](const QString& text) {
                const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
                if (found.size() != 1)
                    return false;
                list->setCurrentItem(found.front());
                list->setFocus();
                QTest::keyClick(list, Qt::Key_Return);
                return true;
            };
            // fromUtf8 turns each odd byte into U+FFFD, which is how the list shows the folder; if
            // it cannot be entered the dialog answers nothing.
            if (!folder.isEmpty() && !activate(QString::fromUtf8(folder + '/')))
                return QStringList{};
            // The listing is taken after entering the folder, so it shows that folder's contents.
            for (int row = 0; row < list->count(); ++row)
                shown << list->item(row)->text();
            const QString odd = QStringLiteral(u"pass-\uFFFDt\uFFFD.txt");
            if (how == "enter") {
                activate(odd);
            } else {
                list->findItems(odd, Qt::MatchExactly).value(0)->setSelected(true);
                dialog.findChild<QPushButton*>(QStringLiteral("OpenButton"))->click();
            }
            return dialog.result() == QDialog::Accepted ? dialog.SelectedFiles() : QStringList{};
        };
        w.Item("MenuFileOpenPass")->trigger();
        // The text files only, the odd name as Qt shows such names.
        QCOMPARE(shown,
                 (QStringList{"../", u"pass-\u00E9t\u00E9.txt"_qs, u"pass-\uFFFDt\uFFFD.txt"_qs}));
        // RU2VEZ proves the file was opened by its own bytes, not by its twin's name.
        QCOMPARE(w.Input()->toPlainText(), QString("RU2VEZ"));
        QCOMPARE(w.warnings, QStringList{});
        QCOMPARE(w.Select("SELECT source, text FROM passes"), QStringList{"file RU2VEZ"});
        // QTemporaryDir passes over such names.
        std::filesystem::remove_all(folder.isEmpty() ? name.toStdString() : top.toStdString());
    }

    void savePassAsWritesTheBoxTextExactly() {
        FilesWindow w;
        w.Type({"RU2VEZ", "", u"M2 1A2 3F4 \u00C4"_qs});
        // The existing file is longer than the pass, so any leftover bytes would show.
        w.saveTo = w.Write("pass.txt", "an older and much longer text\n");
        w.Item("MenuFileSavePassAs")->trigger();
        // Lines break as CR LF, the empty line included, and Ä is written as UTF-8; nothing of the
        // old text remains.
        QCOMPARE(FilesWindow::Read(w.saveTo), QByteArray("RU2VEZ\r\n\r\nM2 1A2 3F4 \xC3\x84"));
        QCOMPARE(w.Status(), "Pass saved to " + w.saveTo);
        QCOMPARE(w.warnings, QStringList{});
    }

    void aFailedWriteIsSaidAndLeavesTheFileAsItWas_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("folderIsAFile");
        QTest::newRow("save, folder is a file") << "MenuFileSavePassAs" << true;
        QTest::newRow("save, disk full") << "MenuFileSavePassAs" << false;
        QTest::newRow("export, folder is a file") << "MenuFileExportValues" << true;
        QTest::newRow("export, disk full") << "MenuFileExportValues" << false;
    }

    void aFailedWriteIsSaidAndLeavesTheFileAsItWas() {
        QFETCH(QString, item);
        QFETCH(bool, folderIsAFile);
        FilesWindow w;
        w.Type({"RU2VEZ", "M2 1A2 3F4", "S1 52 C4 2A 30"});
        const QByteArray old("old");
        const QString out =
            folderIsAFile ? w.Write("plain", old) + "/values.csv" : w.Write("out/values.csv", old);
        w.saveTo = out;

        // A file size limit fails the write of all but the first bytes, as a
        // full disk would (tests run as root, so permissions stop nothing).
        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit lowered = saved;
        // Four bytes fit, so the write fails part-way rather than at once; in the plain-file case
        // the limit stays as it was.
        lowered.rlim_cur = folderIsAFile ? saved.rlim_cur : 4;
        // Ignoring SIGXFSZ makes an over-limit write fail with an error instead of killing the
        // process.
        const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
        // The limit and handler are restored straight after, before any check, so a failing check
        // cannot leave them in force.
        w.Item(item.toLatin1().constData())->trigger();
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::signal(SIGXFSZ, previousHandler);

        QVERIFY2(w.Status().startsWith(out + " could not be written: "), qPrintable(w.Status()));
        QCOMPARE(w.warnings, QStringList{w.Status()});
        if (!folderIsAFile) {
            // The old text survives and no temporary or hidden file is left beside it.
            QCOMPARE(FilesWindow::Read(out), old);
            QCOMPARE(QDir(w.dir.filePath("out")).entryList(QDir::Files | QDir::Hidden),
                     QStringList{"values.csv"});
        }
    }

    void valueFormatFromTheNameElseTheFilter_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("json");
        QTest::newRow("json name, csv filter") << "/t/v.JSON"
                                               << "CSV files (*.csv)" << true;
        QTest::newRow("csv name, json filter") << "/t/v.csv"
                                               << "JSON files (*.json)" << false;
        QTest::newRow("no suffix, json filter") << "/t/v"
                                                << "JSON files (*.json)" << true;
        QTest::newRow("other suffix, csv filter") << "/t/v.txt"
                                                  << "CSV files (*.csv)" << false;
        QTest::newRow("no suffix, no filter") << "/t/v"
                                              << "" << false;
    }

    void valueFormatFromTheNameElseTheFilter() {
        QFETCH(QString, path);
        QFETCH(QString, filter);
        QFETCH(bool, json);
        // The format is compared by address with the JSON format. A .JSON name wins over a CSV
        // filter, whatever its case; without a suffix the filter decides, and without either the
        // result is not JSON.
        QCOMPARE(&ValueFormatFor(path, filter) == &kestivo::kJsonValues, json);
    }

    void exportedValuesAreWhatKestivoDecodePrints_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("option");
        QTest::newRow("csv") << "values.csv"
                             << ""
                             << "--csv";
        QTest::newRow("json by the filter") << "values"
                                            << "JSON files (*.json)"
                                            << "--json";
    }

    void exportedValuesAreWhatKestivoDecodePrints() {
        QFETCH(QString, name);
        QFETCH(QString, filter);
        QFETCH(QString, option);
        FilesWindow w;
        // The sample pass with lone CR breaks and an invalid byte in a line.
        QByteArray bytes = FilesWindow::Read(QStringLiteral(KESTIVO_SAMPLE_PASS));
        // Every break becomes a lone CR.
        bytes.replace('\n', '\r');
        // Split so the hex escape ends at \xFF and the A8 after it stays text.
        bytes.replace("S2 A8", "S2 \xFF"
                               "A8");
        const QString pass = w.Write("pass.txt", bytes);
        // An empty list means the file opened without failure.
        QVERIFY(w.files->Open({pass}).isEmpty());

        w.saveTo = w.dir.filePath(name);
        w.filterChosen = filter;
        w.Item("MenuFileExportValues")->trigger();
        QCOMPARE(w.Status(), "Values exported to " + w.saveTo);

        QProcess decode;
        // The command-line decoder reads the same file, so both must reach the same values from CR
        // breaks and an invalid byte.
        decode.start(QStringLiteral(KESTIVO_DECODE), {option, pass});
        QVERIFY(decode.waitForFinished(30000));
        QCOMPARE(decode.exitCode(), 0);
        const QByteArray printed = decode.readAllStandardOutput();
        // Guards against both outputs being empty and so equal.
        QVERIFY(printed.contains("S2")); // the values, not an empty table
        // The export must match the decoder's output byte for byte.
        QCOMPARE(FilesWindow::Read(w.saveTo), printed);
    }

    void commandLineNamesTheFiles_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("error");
        QTest::newRow("none") << QStringList{} << QStringList{} << "";
        QTest::newRow("files and folders") << QStringList{"a.txt", "logs", "b c.txt"}
                                           << QStringList{"a.txt", "logs", "b c.txt"} << "";
        QTest::newRow("after --, a name starting with -")
            << QStringList{"a.txt", "--", "-x.txt", "--"} << QStringList{"a.txt", "-x.txt", "--"}
            << "";
        QTest::newRow("an unknown option")
            << QStringList{"a.txt", "--frobnicate"} << QStringList{}
            << "unknown option --frobnicate (usage: kestivo [--] [FILE...])";
    }

    void commandLineNamesTheFiles() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, paths);
        QFETCH(QString, error);
        const StartFiles start = ParseStartFiles(arguments);
        QCOMPARE(start.paths, paths);
        QCOMPARE(start.error, error);
    }
};

// QTEST_MAIN makes a QApplication here, which the windows, dialogs and drags need.
QTEST_MAIN(PassFilesTest)
#include "pass_files_test.moc"
