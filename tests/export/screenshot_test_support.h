// Shared helpers of the screenshot window tests: a small window of the main
// window's shape (a 665 x 545 client area below a menu bar, the button, the
// status line and the hidden capture surface) and a stand-in converter
// script named nconvert, placed first on the PATH, that records what it
// receives and then misbehaves as told or hands over to kestivo-convert.
#pragma once

#include "kestivo/screenshot_export.h"
#include "kestivo/ui/form1.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace kestivo::screenshot::test {

inline const QColor kMarker(255, 0, 0);
inline const QColor kButtonColor(255, 0, 255);
inline const QColor kTransparentGrey(240, 240, 240);
// What the main window has its pictures converted to, from its tables.
inline const ConverterOptions kConversion = ui::ScreenshotConversion();
inline const QDate kDate(2018, 3, 5);

// Records its name, arguments and process id in the records folder, keeps a copy of the
// bitmap, then acts as the "mode" file there says: fail, succeed without a
// PNG, delete the bitmap and succeed without a PNG, leave junk or a PNG of
// another size, hang, run out of room, or (slowly or not) convert with
// kestivo-convert. @RECORDS@ and @CONVERTER@ are put in when it is written.
constexpr char kStandIn[] = R"sh(#!/bin/sh
here=@RECORDS@
mode=$(cat "$here/mode" 2>/dev/null)
: > "$here/args.txt"
for a in "$@"; do printf '%s\n' "$a" >> "$here/args.txt"; done
basename "$0" >> "$here/runs.txt"
echo $$ >> "$here/pids.txt"
for last; do :; done
png="${last%.bmp}.png"
cp -- "$last" "$here/last.bmp"
case "$mode" in
  fail) exit 3 ;;
  nopng) exit 0 ;;
  lies) rm -- "$last"; exit 0 ;;
  junk) echo "no picture" > "$png"; rm -- "$last"; exit 0 ;;
  othersize) cp -- "$here/small.png" "$png"; rm -- "$last"; exit 0 ;;
  hang) exec sleep 30 ;;
  slow) sleep 1 ;;
  full) trap '' XFSZ; ulimit -f 0 ;;
esac
exec @CONVERTER@ "$@"
)sh";

struct TestWindow {
    QMainWindow window;
    QWidget* client = new QWidget;
    QWidget* marker = new QWidget(client);
    QWidget* grey = new QWidget(client);
    QPushButton* command1 = new QPushButton(QStringLiteral("S"), client);
    QLineEdit* text7 = new QLineEdit(client);
    QLabel* picture2 = new QLabel(client);

    TestWindow() {
        window.menuBar()->addMenu(QStringLiteral("File"));
        window.setCentralWidget(client);
        client->setFixedSize(665, 545);
        const auto paint = [](QWidget* w, const QColor& c) {
            w->setAutoFillBackground(true);
            QPalette p = w->palette();
            p.setColor(QPalette::Window, c);
            p.setColor(QPalette::Button, c);
            w->setPalette(p);
        };
        paint(marker, kMarker);
        marker->setGeometry(0, 0, 10, 10);
        paint(grey, kTransparentGrey);
        grey->setGeometry(100, 150, 50, 50);
        command1->setObjectName(QStringLiteral("Command1"));
        command1->setGeometry(8, 512, 33, 17);
        command1->setFlat(true);
        paint(command1, kButtonColor);
        text7->setGeometry(48, 512, 473, 17);
        picture2->setGeometry(712, 24, 57, 33);
    }
    ScreenshotExport::Controls Controls() {
        return {client, command1, text7, picture2, kConversion};
    }
};

inline QByteArray ShellQuoted(const QString& text) {
    return '\'' + QFile::encodeName(text).replace("'", R"('\'')") + '\'';
}

// Writes the stand-in converter as `path`, recording into `records`.
inline void WriteStandIn(const QString& path, const QString& records) {
    QByteArray script(kStandIn);
    script.replace("@RECORDS@", ShellQuoted(records));
    script.replace("@CONVERTER@", ShellQuoted(QStringLiteral(KESTIVO_CONVERT)));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(script);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A temporary folder with bin/ (the stand-in nconvert, first on the PATH,
// and its records) and shots/ (the current folder), and the test window.
class Fixture {
public:
    void Init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("bin")));
        QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("shots")));
        WriteStandIn(QDir(Bin()).filePath(QStringLiteral("nconvert")), Bin());
        QImage small(10, 10, QImage::Format_RGB32);
        small.fill(Qt::darkGreen);
        QVERIFY(small.save(Records("small.png")));
        savedPath_ = qgetenv("PATH");
        qputenv("PATH", (Bin() + ':').toLocal8Bit() + savedPath_);
        // Bare names and stray shell commands would land in the current folder.
        savedCurrent_ = QDir::currentPath();
        QDir::setCurrent(Shots());

        window = std::make_unique<TestWindow>();
        statusTexts.clear();
        QObject::connect(window->text7, &QLineEdit::textChanged, window->text7,
                         [this](const QString& t) { statusTexts.append(t); });
        window->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window->window));
    }

    void Cleanup() {
        window.reset();
        QDir::setCurrent(savedCurrent_);
        qputenv("PATH", savedPath_);
        dir_.reset();
    }

    std::unique_ptr<ScreenshotExport> MakeExport(const QString& prefix) {
        auto e = std::make_unique<ScreenshotExport>(window->Controls());
        e->SetImagePath(prefix);
        e->SetDateSource([] { return kDate; });
        e->PrepareCapture();
        e->FollowClientArea();
        QObject::connect(window->command1, &QPushButton::clicked, e.get(),
                         &ScreenshotExport::SaveScreenshot);
        return e;
    }

    void SetMode(const QString& mode) {
        QFile file(Records("mode"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(mode.toUtf8());
    }

    // The arguments the last converter got, each as its bytes.
    QList<QByteArray> ReceivedArgumentBytes() const {
        QFile file(Records("args.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = file.readAll().split('\n');
        lines.removeLast(); // after the last line end
        return lines;
    }
    QStringList ReceivedArguments() const {
        QStringList arguments;
        for (const QByteArray& bytes : ReceivedArgumentBytes())
            arguments.append(QString::fromUtf8(bytes));
        return arguments;
    }

    // The names of the converters that ran, one line each.
    QStringList ConvertersRun() const {
        QFile file(Records("runs.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    int ConverterRuns() const { return static_cast<int>(ConvertersRun().size()); }
    // The process ids of the converters that ran, in order.
    QList<qint64> ConverterPids() const {
        QFile file(Records("pids.txt"));
        QList<qint64> pids;
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray& line : file.readAll().split('\n'))
                if (!line.isEmpty())
                    pids.append(line.toLongLong());
        return pids;
    }

    QString Top() const { return dir_->path(); }
    QString Path(const QString& relative) const { return dir_->filePath(relative); }
    QString Bin() const { return Path(QStringLiteral("bin")); }
    QString Shots() const { return Path(QStringLiteral("shots")); }
    QString Records(const char* name) const { return QDir(Bin()).filePath(QLatin1String(name)); }

    std::unique_ptr<TestWindow> window;
    QStringList statusTexts;

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QByteArray savedPath_;
    QString savedCurrent_;
};

// What a message box opened during a click showed; the box is closed with OK.
struct MessageSeen {
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool buttonVisible = false; // the screenshot button, while the box was open
};

// Runs `click` (which returns once any message is closed) while closing the
// message boxes it opens.
template <typename Click> MessageSeen ClickClosingMessages(QWidget* button, Click click) {
    MessageSeen seen;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, &closer, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        seen.shown = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.buttonVisible = button->isVisible();
        box->button(QMessageBox::Ok)->click();
    });
    closer.start(20);
    click();
    closer.stop();
    return seen;
}

} // namespace kestivo::screenshot::test
