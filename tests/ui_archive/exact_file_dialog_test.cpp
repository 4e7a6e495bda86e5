// The exact-name file dialog's name line: a typed name or path opens a file
// or goes into a folder, a missing one is said, a choice in the list fills it.
#include "kestivo/ui/exact_file_dialog.h"

#include "kestivo/native_files.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

using kestivo::files::NameFromBytes;
using kestivo::files::NameToBytes;
using kestivo::ui::ExactFileDialog;

namespace {

QLineEdit* NameLine(ExactFileDialog& dialog) {
    return dialog.findChild<QLineEdit*>(QStringLiteral("FileNameLine"));
}

QString Problem(ExactFileDialog& dialog) {
    return dialog.findChild<QLabel*>(QStringLiteral("FileProblem"))->text();
}

} // namespace

class ExactFileDialogTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QByteArray home_;

    QString Path(const char* relative) const { return dir_.filePath(QString::fromUtf8(relative)); }
    void Write(const QString& path) {
        QVERIFY(kestivo::files::WriteWholeFile(path, "RU2VEZ", nullptr));
    }

private slots:
    // A tree under the test's folder, which is also the home folder:
    //   top/a.txt  top/sub/b.txt  top/odd-\xE9.txt (not UTF-8)  c.txt
    void initTestCase() {
        QVERIFY(dir_.isValid());
        home_ = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(dir_.path()));
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("top/sub")));
        Write(Path("top/a.txt"));
        Write(Path("top/sub/b.txt"));
        Write(Path("c.txt"));
        Write(NameFromBytes(NameToBytes(Path("top")) + "/odd-\xE9.txt"));
    }
    void cleanupTestCase() {
        qputenv("HOME", home_);
        // QTemporaryDir passes over a name that is not UTF-8.
        std::filesystem::remove((NameToBytes(Path("top")) + "/odd-\xE9.txt").toStdString());
    }

    // `typed` with {dir} for the test's folder, then Enter or Open: the file
    // opened (relative to the test's folder), else the folder then shown and
    // the start of the problem said.
    void aTypedNameOpensAFileOrGoesIntoAFolder_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter"); // Enter in the line, else the Open button
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("problem");
        QTest::newRow("a name in the folder") << "a.txt" << true << "top/a.txt"
                                              << ""
                                              << "";
        QTest::newRow("a name, Open") << "a.txt" << false << "top/a.txt"
                                      << ""
                                      << "";
        QTest::newRow("a path under it") << "sub/b.txt" << true << "top/sub/b.txt"
                                         << ""
                                         << "";
        QTest::newRow("a path above it") << "../c.txt" << true << "c.txt"
                                         << ""
                                         << "";
        QTest::newRow("an absolute path") << "{dir}/c.txt" << false << "c.txt"
                                          << ""
                                          << "";
        QTest::newRow("under the home folder") << "~/top/sub/b.txt" << true << "top/sub/b.txt"
                                               << ""
                                               << "";
        QTest::newRow("a folder goes into it") << "sub" << true << ""
                                               << "top/sub"
                                               << "";
        QTest::newRow("a folder, Open") << "sub/" << false << ""
                                        << "top/sub"
                                        << "";
        QTest::newRow("the home folder") << "~" << true << ""
                                         << "."
                                         << "";
        QTest::newRow("the folder above") << ".." << true << ""
                                          << "."
                                          << "";
        QTest::newRow("a missing name") << "nothing.txt" << true << ""
                                        << "top"
                                        << "Cannot open {dir}/top/nothing.txt: ";
        QTest::newRow("a missing folder") << "~/gone/a.txt" << false << ""
                                          << "top"
                                          << "Cannot open {dir}/gone/a.txt: ";
        // Shown with U+FFFD, but that names no file: the list opens it.
        QTest::newRow("a name not UTF-8 typed as shown")
            << u"odd-\uFFFD.txt"_qs << true << ""
            << "top" << u"Cannot open {dir}/top/odd-\uFFFD"_qs;
    }
    void aTypedNameOpensAFileOrGoesIntoAFolder() {
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(QString, opened);
        QFETCH(QString, folder);
        QFETCH(QString, problem);
        ExactFileDialog dialog(nullptr, QStringLiteral("Open Pass"),
                               QStringLiteral("Text files (*.txt);;All files (*)"), Path("top"));
        dialog.show();
        QLineEdit* line = NameLine(dialog);
        QVERIFY(line != nullptr);
        auto* open = dialog.findChild<QPushButton*>(QStringLiteral("OpenButton"));
        QVERIFY(!open->isEnabled());
        // Typed as one key's text: keyClicks takes Latin-1 only.
        typed.replace(QStringLiteral("{dir}"), dir_.path());
        QTest::sendKeyEvent(QTest::Press, line, Qt::Key_unknown, typed, Qt::NoModifier);
        QCOMPARE(line->text(), typed);
        QVERIFY(open->isEnabled());
        if (enter)
            QTest::keyClick(line, Qt::Key_Return);
        else
            open->click();
        if (!opened.isEmpty()) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(dialog.SelectedFiles(), QStringList{Path(opened.toUtf8().constData())});
            return;
        }
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.Folder(), QDir::cleanPath(Path(folder.toUtf8().constData())));
        problem.replace(QStringLiteral("{dir}"), dir_.path());
        QVERIFY2(problem.isEmpty() ? Problem(dialog).isEmpty()
                                   : Problem(dialog).startsWith(problem),
                 qPrintable(Problem(dialog)));
        // Into a folder: the line is empty for the next name; else it keeps
        // the name to mend.
        QCOMPARE(line->text(), problem.isEmpty() ? QString() : typed);
    }

    // Choosing in the list fills the line; Enter there opens what the list
    // chose, byte for byte, even a name that is not UTF-8.
    void aChoiceInTheListFillsTheLine() {
        ExactFileDialog dialog(nullptr, QStringLiteral("Open Pass"),
                               QStringLiteral("Text files (*.txt)"), Path("top"));
        dialog.show();
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("FileList"));
        auto item = [&](const QString& text) {
            return list->findItems(text, Qt::MatchExactly).value(0);
        };
        QVERIFY(item(QStringLiteral("a.txt")) != nullptr);
        item(QStringLiteral("a.txt"))->setSelected(true);
        QCOMPARE(NameLine(dialog)->text(), QStringLiteral("a.txt"));
        item(QStringLiteral(u"odd-\uFFFD.txt"))->setSelected(true);
        QCOMPARE(NameLine(dialog)->text(), QStringLiteral(u"\"a.txt\" \"odd-\uFFFD.txt\""));
        item(QStringLiteral("a.txt"))->setSelected(false);
        QCOMPARE(NameLine(dialog)->text(), QStringLiteral(u"odd-\uFFFD.txt"));
        QTest::keyClick(NameLine(dialog), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.SelectedFiles(),
                 QStringList{NameFromBytes(NameToBytes(Path("top")) + "/odd-\xE9.txt")});
    }
};

QTEST_MAIN(ExactFileDialogTest)
#include "exact_file_dialog_test.moc"
