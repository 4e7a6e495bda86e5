// A line of a hundred thousand characters in the input box: whatever is
// typed, deleted, pasted, undone or copied on it, the box shows it wrapped at
// its width and hands over exactly the text it holds.
#include "ui_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <functional>

using kestivo::ui::test::RowsByLine;
using kestivo::ui::test::Window;

namespace {

// An "S1" line followed by letters in turn, so a character lost or doubled
// anywhere changes the text.
QString LongLine(int letters = 100000) {
    QString line = QStringLiteral("S1 80 40 C0 FF ");
    for (int i = 0; i < letters; ++i)
        line += QLatin1Char(static_cast<char>('a' + i % 26));
    return line;
}

struct LongLineWindow : Window {
    QPlainTextEdit* input = Get<QPlainTextEdit>(QStringLiteral("Text8"));

    LongLineWindow() {
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            qFatal("the window did not show");
        input->setFocus();
    }
    QString Handed() const { return QString::fromStdU16String(form->InputText()); }
    // The document position of the start of block `n`.
    int BlockStart(int n) const { return input->document()->findBlockByNumber(n).position(); }
    void PlaceCursor(int position) const {
        QTextCursor cursor = input->textCursor();
        cursor.setPosition(position);
        input->setTextCursor(cursor);
    }
    // Each line of the handed text shows as rows of one width, the last
    // shorter or equal, none wider than the box.
    void VerifyWrapped() const {
        const QList<QList<int>> lines = RowsByLine(*input, form->InputText());
        QCOMPARE(lines.size(), Handed().count(QStringLiteral("\r\n")) + 1);
        for (const QList<int>& rows : lines)
            QVERIFY(!rows.isEmpty());
        const int perRow = lines.first().first();
        QVERIFY(perRow > 80 || lines.first().size() == 1);
        for (const QList<int>& rows : lines) {
            for (int i = 0; i + 1 < rows.size(); ++i)
                QCOMPARE(rows[i], perRow);
            QVERIFY(rows.last() >= 0 && rows.last() <= perRow);
        }
    }
};

// What a test does to the long line, and the text it should then hold. The
// line is in the box, typed on once at its end.
struct Edit {
    std::function<void(LongLineWindow&)> run;
    std::function<QString(const LongLineWindow&, const QString&)> expect;
};

} // namespace

Q_DECLARE_METATYPE(Edit)

class LongLineTest : public QObject {
    Q_OBJECT
private slots:

    void editsKeepTheLineWhole_data() {
        QTest::addColumn<Edit>("edit");
        // The document positions where a line's blocks begin are where the
        // box may keep a long line in pieces: the edits aim at those places.
        QTest::newRow("typed at the end")
            << Edit{[](LongLineWindow& w) { QTest::keyClicks(w.input, QStringLiteral("xyz")); },
                    [](const LongLineWindow&, const QString& line) { return line + "xyz"; }};
        QTest::newRow("typed in the middle")
            << Edit{[](LongLineWindow& w) {
                        w.PlaceCursor(w.BlockStart(3) + 5);
                        QTest::keyClicks(w.input, QStringLiteral("XY"));
                    },
                    [](const LongLineWindow& w, const QString& line) {
                        return QString(line).insert(w.BlockStart(3) - 3 + 5, "XY");
                    }};
        QTest::newRow("Backspace at a block start")
            << Edit{[](LongLineWindow& w) {
                        w.PlaceCursor(w.BlockStart(1));
                        QTest::keyClick(w.input, Qt::Key_Backspace);
                    },
                    [](const LongLineWindow& w, const QString& line) {
                        return QString(line).remove(w.BlockStart(1) - 2, 1);
                    }};
        QTest::newRow("Delete at a block end")
            << Edit{[](LongLineWindow& w) {
                        w.PlaceCursor(w.BlockStart(1) - 1);
                        QTest::keyClick(w.input, Qt::Key_Delete);
                    },
                    [](const LongLineWindow& w, const QString& line) {
                        return QString(line).remove(w.BlockStart(1) - 1, 1);
                    }};
        QTest::newRow("Right over a block start")
            << Edit{[](LongLineWindow& w) {
                        w.PlaceCursor(w.BlockStart(1) - 2);
                        QTest::keyClick(w.input, Qt::Key_Right);
                        QTest::keyClick(w.input, Qt::Key_Right);
                        QTest::keyClick(w.input, Qt::Key_X);
                    },
                    [](const LongLineWindow& w, const QString& line) {
                        return QString(line).insert(w.BlockStart(1) - 1 + 1, "x");
                    }};
        QTest::newRow("Left over a block start")
            << Edit{[](LongLineWindow& w) {
                        w.PlaceCursor(w.BlockStart(1) + 1);
                        QTest::keyClick(w.input, Qt::Key_Left);
                        QTest::keyClick(w.input, Qt::Key_Left);
                        QTest::keyClick(w.input, Qt::Key_X);
                    },
                    [](const LongLineWindow& w, const QString& line) {
                        return QString(line).insert(w.BlockStart(1) - 1 - 1, "x");
                    }};
        QTest::newRow("Return in the middle")
            << Edit{[](LongLineWindow& w) {
                        w.PlaceCursor(w.BlockStart(2) + 3);
                        QTest::keyClick(w.input, Qt::Key_Return);
                    },
                    [](const LongLineWindow& w, const QString& line) {
                        return QString(line).insert(w.BlockStart(2) - 2 + 3, "\r\n");
                    }};
        QTest::newRow("select all and type")
            << Edit{[](LongLineWindow& w) {
                        QTest::keyClick(w.input, Qt::Key_A, Qt::ControlModifier);
                        QTest::keyClick(w.input, Qt::Key_Q);
                    },
                    [](const LongLineWindow&, const QString&) { return QStringLiteral("q"); }};
        // A keystroke in the middle of a long line is one step of undo.
        QTest::newRow("typed in the middle, undone")
            << Edit{[](LongLineWindow& w) {
                        w.PlaceCursor(w.BlockStart(3) + 5);
                        QTest::keyClick(w.input, Qt::Key_X);
                        QTest::keyClick(w.input, Qt::Key_Z, Qt::ControlModifier);
                    },
                    [](const LongLineWindow&, const QString& line) { return line; }};
        QTest::newRow("typed in the middle, undone and redone") << Edit{
            [](LongLineWindow& w) {
                w.PlaceCursor(w.BlockStart(3) + 5);
                QTest::keyClick(w.input, Qt::Key_X);
                QTest::keyClick(w.input, Qt::Key_Z, Qt::ControlModifier);
                QTest::keyClick(w.input, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            },
            // The pieces before the fourth block are as they were.
            [](const LongLineWindow& w, const QString& line) {
                return QString(line).insert(w.BlockStart(3) - 3 + 5, "x");
            }};
    }
    void editsKeepTheLineWhole() {
        QFETCH(Edit, edit);
        LongLineWindow w;
        const QString line = LongLine();
        w.input->setPlainText(line);
        w.input->moveCursor(QTextCursor::End);
        QTest::keyClick(w.input, Qt::Key_X);
        QTest::keyClick(w.input, Qt::Key_Backspace);
        QCOMPARE(w.Handed(), line);
        QVERIFY(w.input->document()->blockCount() > 100); // kept in pieces

        edit.run(w);
        QCOMPARE(w.Handed(), edit.expect(w, line));
        w.VerifyWrapped();
    }

    void pastedLineIsKeptInPieces() {
        LongLineWindow w;
        const QString line = LongLine();
        QApplication::clipboard()->setText(line);
        QTest::keyClick(w.input, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w.Handed(), line);
        QVERIFY(w.input->document()->blockCount() > 100);
        w.VerifyWrapped();
        QCOMPARE(w.input->textCursor().position(), w.input->document()->characterCount() - 1);
    }

    void copiedTextHasNoBreakWhereTheLineIsKeptInPieces() {
        LongLineWindow w;
        const QString line = LongLine();
        QApplication::clipboard()->setText(line);
        QTest::keyClick(w.input, Qt::Key_V, Qt::ControlModifier);
        const int join = w.BlockStart(1);
        QTextCursor cursor = w.input->textCursor();
        cursor.setPosition(join - 4);
        cursor.setPosition(join + 3, QTextCursor::KeepAnchor);
        w.input->setTextCursor(cursor);
        QTest::keyClick(w.input, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), line.mid(join - 1 - 3, 6));
    }

    void lineTypedPastAPieceStaysWhole() {
        // Typed letter by letter until the line is cut while it is typed.
        LongLineWindow w;
        QString line = QStringLiteral("S1 80 40 C0 FF ");
        QTest::keyClicks(w.input, line);
        for (int i = 0; i < 3000; ++i) {
            const char letter = static_cast<char>('a' + i % 26);
            QTest::keyClick(w.input, letter);
            line += QLatin1Char(letter);
        }
        QCOMPARE(w.Handed(), line);
        QVERIFY(w.input->document()->blockCount() > 1);
        w.VerifyWrapped();
    }
};

QTEST_MAIN(LongLineTest)
#include "long_line_test.moc"
