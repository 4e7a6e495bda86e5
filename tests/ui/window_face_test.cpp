// The main window's face for the features fitted onto it: File menu
// sections, edits of the input box counted in the text's characters however
// the box keeps a long line, appends that keep long lines in pieces, and the
// ordered shutdown run once whichever way the window is left.
#include "input_text.h"
#include "kestivo/ui/window_face.h"
#include "ui_test_support.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <functional>
#include <optional>

using kestivo::ui::InputEdit;
using kestivo::ui::MenuSection;
using kestivo::ui::ShutdownStep;
using kestivo::ui::WindowFace;
using kestivo::ui::test::Window;

namespace {

QString LongRun(int letters) {
    QString run = QStringLiteral("S1 80 40 C0 FF ");
    for (int i = 0; i < letters; ++i)
        run += QLatin1Char(static_cast<char>('a' + i % 26));
    return run;
}

// The window shown (the box knows its width, so long lines are cut), each
// reported edit checked against the box's text before and after it.
struct FaceWindow : Window {
    WindowFace& face = form->Face();
    kestivo::ui::InputTextBox* input = Get<kestivo::ui::InputTextBox>(QStringLiteral("Text8"));
    QString text; // the box's text after the last reported edit, LF breaks
    int edits = 0;
    QStringList wrong;

    FaceWindow() {
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            qFatal("the window did not show");
        input->setFocus();
        QObject::connect(&face, &WindowFace::InputEdited, &face,
                         [this](const InputEdit& e) { Check(e); });
    }
    // The edit applied to the text before it gives the text the box holds.
    void Check(const InputEdit& e) {
        ++edits;
        std::u16string handed;
        input->HandOver(handed);
        const QString after =
            QString::fromStdU16String(handed).replace(QStringLiteral("\r\n"), "\n");
        const QString applied = text.left(e.position) + after.mid(e.position, e.added) +
                                text.mid(e.position + e.removed);
        if (applied != after || e.length != after.size())
            wrong << QStringLiteral("edit at %1 -%2 +%3 (length %4) on %5 characters")
                         .arg(e.position)
                         .arg(e.removed)
                         .arg(e.added)
                         .arg(e.length)
                         .arg(text.size());
        text = after;
    }
    void PlaceCursor(int position, int anchor = -1) const {
        QTextCursor cursor = input->textCursor();
        cursor.setPosition(anchor < 0 ? position : anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        input->setTextCursor(cursor);
    }
    int BlockStart(int n) const { return input->document()->findBlockByNumber(n).position(); }
};

} // namespace

Q_DECLARE_METATYPE(std::function<void(FaceWindow&)>)
Q_DECLARE_METATYPE(std::function<void(Window&)>)

class WindowFaceTest : public QObject {
    Q_OBJECT
private slots:

    // Items come in any order; the menu shows them by section, in the order
    // of each section, with Exit last.
    void menuSectionsKeepTheirOrder() {
        Window w;
        WindowFace& face = w.form->Face();
        face.AddMenuItem(MenuSection::Sources, "Follow A", "A");
        face.AddMenuItem(MenuSection::Windows, "Passes...", "P");
        face.AddMenuItem(MenuSection::Pass, "New Pass", "N");
        face.AddMenuItem(MenuSection::Sources, "Follow B", "B");
        face.AddMenuItem(MenuSection::Pass, "Open Pass...", "O");
        QStringList shown;
        for (QAction* a : w.Get<QMenu>(QStringLiteral("MnuFile"))->actions())
            shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(shown, QStringList({"New Pass", "Open Pass...", "Passes...", "-", "Follow A",
                                     "Follow B", "-", "E&xit"}));
    }

    void captionsReadWithoutTheirAccessKey_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("plain");
        QTest::newRow("first letter") << "&Follow File..." << "Follow File...";
        QTest::newRow("inside") << "Follow fl&digi" << "Follow fldigi";
        QTest::newRow("none") << "Passes" << "Passes";
        QTest::newRow("a doubled marker is an ampersand") << "Save && &Quit" << "Save & Quit";
        QTest::newRow("a marker at the end") << "Exit&" << "Exit";
    }
    void captionsReadWithoutTheirAccessKey() {
        QFETCH(QString, caption);
        QTEST(kestivo::ui::WithoutMnemonic(caption), "plain");
    }

    void editsAreCountedInTheTextsCharacters_data() {
        QTest::addColumn<std::function<void(FaceWindow&)>>("edit");
        using F = std::function<void(FaceWindow&)>;
        QTest::newRow("typed at the end")
            << F([](FaceWindow& w) { QTest::keyClicks(w.input, QStringLiteral("xy")); });
        QTest::newRow("typed after a join") << F([](FaceWindow& w) {
            w.PlaceCursor(w.BlockStart(3) + 2);
            QTest::keyClick(w.input, Qt::Key_Q);
        });
        QTest::newRow("selection over joins deleted") << F([](FaceWindow& w) {
            w.PlaceCursor(w.BlockStart(4) + 7, w.BlockStart(1) + 3);
            QTest::keyClick(w.input, Qt::Key_Delete);
        });
        QTest::newRow("all but the last character deleted") << F([](FaceWindow& w) {
            w.PlaceCursor(w.input->document()->characterCount() - 2, 0);
            QTest::keyClick(w.input, Qt::Key_Delete);
        });
        QTest::newRow("line break typed in a piece") << F([](FaceWindow& w) {
            w.PlaceCursor(w.BlockStart(2) + 5);
            QTest::keyClick(w.input, Qt::Key_Return);
        });
        QTest::newRow("undone over a cut") << F([](FaceWindow& w) {
            w.PlaceCursor(w.BlockStart(2) + 5);
            QTest::keyClick(w.input, Qt::Key_Return);
            QTest::keyClick(w.input, Qt::Key_Z, Qt::ControlModifier);
        });
        QTest::newRow("all selected, typed over") << F([](FaceWindow& w) {
            QTest::keyClick(w.input, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(w.input, Qt::Key_D);
        });
        QTest::newRow("appended") << F([](FaceWindow& w) { w.face.Append(LongRun(3000)); });
        QTest::newRow("replaced") << F([](FaceWindow& w) { w.face.Replace(LongRun(2000)); });
    }
    // Whatever the joins of the long lines, an edit applied to the text
    // before it gives the text after it, and a cut alone is no edit.
    void editsAreCountedInTheTextsCharacters() {
        QFETCH(std::function<void(FaceWindow&)>, edit);
        FaceWindow w;
        w.face.Replace(QStringLiteral("M2 1A2 3F4\n") + LongRun(2000) + QStringLiteral("\nDA2ROV"));
        QVERIFY(w.input->document()->blockCount() > 10); // kept in pieces
        const int edits = w.edits;
        edit(w);
        QVERIFY(w.edits > edits);
        QVERIFY2(w.wrong.isEmpty(), qPrintable(w.wrong.join("; ")));
    }

    // The appended text comes back as the box hands it over, the cursor
    // and selection of the operator stay on the characters they were on.
    void appendKeepsTheOperatorsSelection() {
        FaceWindow w;
        const QString first = LongRun(300);
        w.face.Replace(first);
        w.PlaceCursor(200, 180);
        const QString selected = w.input->textCursor().selectedText();
        const QString piece = LongRun(1000) + QStringLiteral("\n") + LongRun(500);
        QCOMPARE(w.face.Append(piece), QString(piece).replace("\n", "\r\n"));
        QCOMPARE(w.face.InputText(), first + QString(piece).replace("\n", "\r\n"));
        QCOMPARE(w.input->textCursor().selectedText(), selected);
    }

    void shutdownRunsOnceInOrder_data() {
        QTest::addColumn<std::function<void(Window&)>>("leave");
        using F = std::function<void(Window&)>;
        QTest::newRow("File > Exit")
            << F([](Window& w) { w.Get<QAction>(QStringLiteral("MenuFileExit"))->trigger(); });
        QTest::newRow("window closed") << F([](Window& w) { w.form->close(); });
        QTest::newRow("shutdown called twice") << F([](Window& w) {
            w.form->Face().Shutdown();
            w.form->Face().Shutdown();
        });
    }
    void shutdownRunsOnceInOrder() {
        QFETCH(std::function<void(Window&)>, leave);
        Window w;
        w.form->show();
        QStringList ran;
        WindowFace& face = w.form->Face();
        face.OnShutdown(ShutdownStep::FinishArchive, [&] { ran << "archive finished"; });
        face.OnShutdown(ShutdownStep::FlushPass, [&] { ran << "pass flushed"; });
        face.OnShutdown(ShutdownStep::StopSource, [&] { ran << "source stopped"; });
        face.OnShutdown(ShutdownStep::StopSource, [&] { ran << "second source stopped"; });
        leave(w);
        w.form->close(); // a later way out finds the work done
        QCOMPARE(ran, QStringList({"source stopped", "second source stopped", "pass flushed",
                                   "archive finished"}));
    }
};

QTEST_MAIN(WindowFaceTest)
#include "window_face_test.moc"
