// The main window as it opens: captions, places, fonts, menus, start state,
// and how the input box hands its text to the decoder.
#include "input_text.h"
#include "kestivo/settings_file.h"
#include "kestivo/ui/form_layout.h"
#include "kestivo/ui/record_navigator.h"
#include "ui_test_support.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>

using namespace kestivo::ui;
using kestivo::ui::test::Window;

// Qt Test runs each private slot of this class as a test function, and each slot ending in _data
// feeds rows to the slot of the same name without that suffix. Every test builds its own Window,
// so no widget state carries over from one test to the next.
class Form1Test : public QObject {
    Q_OBJECT
private slots:

    // Splits the option buttons in Frame2 into three columns by x (below 150, below 350, the
    // rest), sorts each column top to bottom and compares (channel, caption) pairs in that reading
    // order; the comparison is order-sensitive.
    void captionsColumnByColumn() {
        Window w;
        // Column by column from the top, as the operator reads them.
        const QList<QPair<int, QString>> expected{
            {0, "Satellite Time"},      {1, "Satellite Time"},   {7, "Resets COMM"},
            {8, "RX Cmds Count"},       {16, "Operation Mode"},  {3, "RSSI"},
            {10, "Total Voltage"},      {11, "Total Current"},   {12, "Sub CPU Voltage"},
            {13, "Li-Ion Bat Voltage"}, {4, "GPS Data X"},       {5, "GPS Data Y"},
            {6, "GPS Data Z"},          {14, "Sat Condition 1"}, {15, "Sat Condition 2"},
        };
        QList<QPair<int, QString>> shown;
        // Buttons whose parent is not Frame2 never enter any column, so channels 2 and 9, which
        // sit on the client area, are absent from the expected list and are checked separately
        // below.
        for (int column = 0; column < 3; ++column) {
            QList<QRadioButton*> buttons;
            for (int i = 0; i < 17; ++i)
                if (w.Option(i)->parentWidget()->objectName() == "Frame2" &&
                    (w.Option(i)->x() < 150   ? 0
                     : w.Option(i)->x() < 350 ? 1
                                              : 2) == column)
                    buttons << w.Option(i);
            // Sorting by y gives the order within a column, and the outer loop gives the order of
            // the columns, so the list runs down the left column first.
            std::sort(buttons.begin(), buttons.end(),
                      [](auto* a, auto* b) { return a->y() < b->y(); });
            // The channel number is the object name after its first underscore, e.g. "Option1_16"
            // gives 16.
            for (QRadioButton* b : buttons)
                shown.append({b->objectName().section('_', 1).toInt(), b->text()});
        }
        QCOMPARE(shown, expected);

        // These two keep the default caption and lie right of the client area; geometry_data puts
        // Option1_9 at x 728, while window() checks a client width of 665.
        for (int hidden : {2, 9}) {
            QRadioButton* b = w.Option(hidden);
            QCOMPARE(b->text(), QString("Option1"));
            QCOMPARE(b->parentWidget(), w.form->ClientArea());
            QVERIFY(b->x() >= kClientWidth); // right of the client area
        }
    }

    // Units by channel: 10, 12 and 13 show "V", 11 shows "mA", every other label is empty; e.g. i
    // = 12 fails the first two tests of the chain and matches the third.
    void unitLabels() {
        Window w;
        for (int i = 0; i < 17; ++i) {
            const QString expected = i == 10 ? "V" : i == 11 ? "mA" : i == 12 || i == 13 ? "V" : "";
            QCOMPARE(w.Get<QLabel>(QString("Label2_%1").arg(i))->text(), expected);
        }
    }

    // A fresh window holds no data: every box is empty, read-only and white, no option is checked,
    // and the navigator is disabled.
    void startState() {
        Window w;
        for (int i = 0; i < 17; ++i) {
            QVERIFY(w.Box(i)->text().isEmpty());
            QVERIFY(w.Box(i)->isReadOnly());
            QVERIFY(!w.Option(i)->isChecked());
            QCOMPARE(w.Box(i)->palette().color(QPalette::Base), QColor(255, 255, 255));
        }
        QScrollBar* nav = w.Navigator();
        QVERIFY(!nav->isEnabled());
        QCOMPARE(w.form->Navigator().Position(), 1);
        // 32767 is the largest std::int16_t, the type RecordNavigator's setters take.
        QCOMPARE(w.form->Navigator().Maximum(), 32767);
        QCOMPARE(nav->singleStep(), 1);
        QCOMPARE(nav->pageStep(), 1);
        QVERIFY(w.Counter().isEmpty());
        QVERIFY(w.Get<QLineEdit>("Text7")->text().isEmpty());
        QVERIFY(w.ChartCaption().isEmpty());
        QCOMPARE(w.Get<QGroupBox>("Frame2")->title(), QString("Telemetry"));
        QCOMPARE(w.Get<QPushButton>("Command1")->text(), QString("S"));
        QCOMPARE(w.Get<QWidget>("MSChart1")->toolTip(), QString("graphical value"));
        // Before any input the navigator ignores the mouse.
        w.Step(true);
        QCOMPARE(w.form->Navigator().Position(), 1);
        QVERIFY(w.Counter().isEmpty());
    }

    // Equal minimum and maximum sizes fix the window's size; only the close button is offered, and
    // the face is light grey (240, 240, 240).
    void window() {
        Window w;
        QCOMPARE(w.form->windowTitle(), QString("Kestivo (Pelmar)"));
        QCOMPARE(w.form->ClientArea()->size(), QSize(665, 545));
        QCOMPARE(w.form->minimumSize(), w.form->maximumSize()); // fixed border
        const Qt::WindowFlags flags = w.form->windowFlags();
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QCOMPARE(w.form->ClientArea()->palette().color(QPalette::Window), QColor(240, 240, 240));

        // File with Exit, then Info as a command on the bar itself.
        const QList<QAction*> bar = w.form->menuBar()->actions();
        // Exactly two entries on the bar: File opens a menu with one Exit action, while Info has
        // no menu and so acts as a command on the bar itself.
        QCOMPARE(bar.size(), 2);
        QCOMPARE(bar[0]->text(), QString("&File"));
        QVERIFY(bar[0]->menu() != nullptr);
        QCOMPARE(bar[0]->menu()->objectName(), QString("MnuFile"));
        QCOMPARE(bar[0]->menu()->actions().size(), 1);
        QCOMPARE(bar[0]->menu()->actions()[0]->objectName(), QString("MenuFileExit"));
        QCOMPARE(bar[0]->menu()->actions()[0]->text(), QString("E&xit"));
        QCOMPARE(bar[1]->objectName(), QString("MnuInfo"));
        QCOMPARE(bar[1]->text(), QString("&Info"));
        QVERIFY(bar[1]->menu() == nullptr);
        // None of the three actions has a keyboard shortcut; the ampersands in their texts only
        // mark mnemonic letters.
        for (QAction* a : {bar[0], bar[0]->menu()->actions()[0], bar[1]})
            QVERIFY(a->shortcut().isEmpty());
    }

    // Each row gives a control's object name, the object name of its parent widget and its
    // rectangle in pixels relative to that parent.
    void geometry_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("pixels");
        QTest::newRow("Text8") << "Text8"
                               << "Form1Client" << QRect(8, 0, 649, 89);
        QTest::newRow("Frame2") << "Frame2"
                                << "Form1Client" << QRect(8, 96, 649, 113);
        QTest::newRow("Frame1") << "Frame1"
                                << "Form1Client" << QRect(8, 216, 649, 289);
        QTest::newRow("MSChart1") << "MSChart1"
                                  << "Frame1" << QRect(8, 16, 633, 265);
        QTest::newRow("Command1") << "Command1"
                                  << "Form1Client" << QRect(8, 512, 33, 17);
        QTest::newRow("Text7") << "Text7"
                               << "Form1Client" << QRect(48, 512, 473, 17);
        QTest::newRow("Text2") << "Text2"
                               << "Form1Client" << QRect(528, 512, 49, 19);
        QTest::newRow("HScroll1") << "HScroll1"
                                  << "Form1Client" << QRect(584, 512, 73, 25);
        QTest::newRow("Option1_0") << "Option1_0"
                                   << "Frame2" << QRect(8, 24, 121, 17);
        QTest::newRow("Text1_13") << "Text1_13"
                                  << "Frame2" << QRect(352, 88, 41, 19);
        QTest::newRow("Label2_11") << "Label2_11"
                                   << "Frame2" << QRect(400, 56, 25, 17);
        QTest::newRow("Option1_6") << "Option1_6"
                                   << "Frame2" << QRect(440, 56, 121, 17);
        QTest::newRow("Text1_15") << "Text1_15"
                                  << "Frame2" << QRect(568, 88, 41, 19);
        QTest::newRow("Option1_9") << "Option1_9"
                                   << "Form1Client" << QRect(728, 184, 121, 17);
        QTest::newRow("Label2_2") << "Label2_2"
                                  << "Form1Client" << QRect(904, 168, 25, 17);
    }
    // Checks both the live widget and the layout table entry that FindControl returns against the
    // same rectangle, so changing one without the other fails here.
    void geometry() {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, pixels);
        Window w;
        QWidget* c = w.Get<QWidget>(name);
        QCOMPARE(c->geometry(), pixels);
        QCOMPARE(c->parentWidget()->objectName(), parent);
        const ControlSpec* entry = FindControl(name.toStdString());
        QVERIFY(entry != nullptr);
        QCOMPARE(entry->PixelRect(), pixels);
    }

    // The screenshot crop lies inside the client area, takes in both frames and leaves out the
    // input box Text8.
    void screenshotKeepsBothFramesAndClearsTheFace() {
        Window w;
        const kestivo::screenshot::ConverterOptions conversion = ScreenshotConversion();
        const QRect client(QPoint(0, 0), w.form->ClientArea()->size());
        QVERIFY(client.contains(conversion.crop));
        for (const char* frame : {"Frame1", "Frame2"})
            QVERIFY2(conversion.crop.contains(w.Get<QWidget>(frame)->geometry()), frame);
        QVERIFY(!conversion.crop.intersects(w.Get<QWidget>("Text8")->geometry()));
        // The window's face, behind the frames, is the colour made transparent.
        QCOMPARE(w.Get<QWidget>("Frame2")->palette().color(QPalette::Window),
                 conversion.transparent);
    }

    // The layout table holds 9 + 3 * 17 = 60 entries, and the set of their names is just as large,
    // so no name appears twice.
    void layoutTableIsComplete() {
        // 9 fixed controls and three per channel, each name once.
        QCOMPARE(FormLayout().size(), std::size_t{9 + 3 * 17});
        QSet<QString> names;
        for (const ControlSpec& c : FormLayout())
            names.insert(QString::fromLatin1(c.name.data(), qsizetype(c.name.size())));
        QCOMPARE(names.size(), 9 + 3 * 17);
        // For channel 13 the box comes one tab stop before its option button (32, then 33).
        QCOMPARE(ChannelControlsOf(13).option.tabIndex, 33);
        QCOMPARE(ChannelControlsOf(13).box.tabIndex, 32);
    }

    // Walks the focus chain from Text2, keeping only named widgets that accept Tab focus, until
    // seven names are collected.
    void tabOrderFollowsTabIndex() {
        Window w;
        // Text2 (1), MSChart1 (2), HScroll1 (3), Text7 (5), Text8 (6), then
        // the channels from Option1(0) (10) on.
        QStringList chain;
        QWidget* c = w.Get<QWidget>("Text2");
        while (chain.size() < 7) {
            if ((c->focusPolicy() & Qt::TabFocus) && !c->objectName().isEmpty())
                chain << c->objectName();
            c = c->nextInFocusChain();
        }
        QCOMPARE(chain, (QStringList{"Text2", "MSChart1", "HScroll1", "Text7", "Text8", "Option1_0",
                                     "Text1_0"}));
    }

    void fonts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("bold");
        QTest::newRow("input") << "Text8"
                               << "Liberation Mono" << 12 << false;
        QTest::newRow("panel frame") << "Frame2"
                                     << "Liberation Sans" << 11 << true;
        QTest::newRow("chart frame") << "Frame1"
                                     << "Liberation Sans" << 13 << true;
        QTest::newRow("option") << "Option1_13"
                                << "Liberation Sans" << 11 << false;
        QTest::newRow("button") << "Command1"
                                << "Liberation Sans" << 11 << false;
        QTest::newRow("counter") << "Text2"
                                 << "Liberation Sans" << 11 << false;
    }
    // QFontInfo reports the font actually resolved, so a family missing on the system fails the
    // comparison instead of passing on the requested name.
    void fonts() {
        QFETCH(QString, name);
        QFETCH(QString, family);
        QFETCH(int, pixels);
        QFETCH(bool, bold);
        Window w;
        const QFontInfo info(w.Get<QWidget>(name)->font());
        QCOMPARE(info.family(), family);
        QCOMPARE(info.pixelSize(), pixels);
        QCOMPARE(info.bold(), bold);
    }

    // Each option's preferred width must not exceed its actual width, so no caption is cut off; a
    // failure message names the caption.
    void captionsFitTheirControls() {
        Window w;
        for (int i = 0; i < 17; ++i) {
            QRadioButton* b = w.Option(i);
            QVERIFY2(b->sizeHint().width() <= b->width(), qPrintable(b->text()));
        }
    }

    // The input box is editable and wraps at its own width; its horizontal bar is off and its
    // vertical bar is always shown.
    void inputBox() {
        Window w;
        auto* input = w.Get<QPlainTextEdit>("Text8");
        QCOMPARE(input->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(input->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(input->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QVERIFY(!input->isReadOnly());
        QCOMPARE(input->palette().color(QPalette::Base), QColor(240, 240, 240));
    }

    // Both rows hold one line of over 100,000 characters: 15 characters of "S1 80 40 C0 FF " plus
    // 100,000 letters, or that group repeated 6,700 times (100,500 characters).
    void longLineWrapsAtTheBoxWidth_data() {
        QTest::addColumn<QString>("line");
        QTest::newRow("letters") << QString("S1 80 40 C0 FF ") + QString(100000, 'A');
        QTest::newRow("groups and spaces") << QString("S1 80 40 C0 FF ").repeated(6700);
    }
    // The window is shown and exposed first so the box has a real width to wrap at.
    void longLineWrapsAtTheBoxWidth() {
        QFETCH(QString, line);
        Window w;
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        auto* input = w.Get<QPlainTextEdit>("Text8");
        input->setPlainText(line);
        input->moveCursor(QTextCursor::End);
        // The unmodified B key types a lowercase "b", so the handed text is the line plus "b",
        // with no break added by wrapping.
        QTest::keyClick(input, Qt::Key_B); // typed at the end of the line
        // wrapping adds no break
        QCOMPARE(QString::fromStdU16String(w.form->InputText()), line + "b");
        // One S1 record in all, so the repeated groups after the line start are not read as
        // further records.
        QCOMPARE(w.state.S1Count, 1);
        QCOMPARE(w.Box(3)->text(), QString("2.50"));

        // Every row but the last is filled to the box width, none is wider,
        // however the box keeps the line.
        const QList<QList<int>> lines = kestivo::ui::test::RowsByLine(*input, w.form->InputText());
        // RowsByLine gives, for each handed line, the character count of each displayed row; one
        // line must show as more than 1,000 rows.
        QCOMPARE(lines.size(), 1);
        const QList<int>& rows = lines.first();
        QVERIFY(rows.size() > 1000);
        const int perRow = rows.first();
        QVERIFY(perRow > 80);
        // All rows but the last hold the same count, perRow, which must exceed 80; the last holds
        // between 1 and perRow.
        for (int i = 0; i + 1 < rows.size(); ++i)
            QCOMPARE(rows[i], perRow);
        QVERIFY(rows.last() > 0 && rows.last() <= perRow);
        // A maximum of 0 means nothing scrolls sideways.
        QCOMPARE(input->horizontalScrollBar()->maximum(), 0);
    }

    // Sends a drag-enter and a drop with an S1 line straight to the box's viewport; the drop is
    // not accepted, so the box stays empty, nothing is decoded and the navigator stays disabled.
    void droppedTextChangesNothing() {
        Window w;
        auto* input = w.Get<QPlainTextEdit>("Text8");
        w.form->show();
        QMimeData mime;
        mime.setText("S1 80 40 C0 FF");
        const QPointF at(20, 20);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(input->viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(input->viewport(), &drop);
        QVERIFY(!drop.isAccepted());
        QVERIFY(input->toPlainText().isEmpty());
        QCOMPARE(w.state.S1Count, 0);
        QVERIFY(!w.Navigator()->isEnabled());
    }

    // The same three lines split by LF, CR LF or U+2029, or ending in an LF, are either set as the
    // whole text or inserted at the cursor.
    void pastedLineBreaksDecode_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("insert");
        QTest::newRow("LF, set") << "RU2VEZ\nS1 80 40 C0 FF\nS1 81 40 C4 FF" << false;
        QTest::newRow("LF, inserted") << "RU2VEZ\nS1 80 40 C0 FF\nS1 81 40 C4 FF" << true;
        QTest::newRow("CR LF, inserted") << "RU2VEZ\r\nS1 80 40 C0 FF\r\nS1 81 40 C4 FF" << true;
        QTest::newRow("paragraph separators")
            << QString("RU2VEZ") + QChar(0x2029) + "S1 80 40 C0 FF" + QChar(0x2029) +
                   "S1 81 40 C4 FF"
            << true;
        QTest::newRow("trailing break") << "RU2VEZ\nS1 80 40 C0 FF\nS1 81 40 C4 FF\n" << false;
    }
    // Every row must decode the same: two S1 records, the label taken from the first line, the
    // counter at the first of two, and the first record's RSSI in box 3.
    void pastedLineBreaksDecode() {
        QFETCH(QString, text);
        QFETCH(bool, insert);
        Window w;
        auto* input = w.Get<QPlainTextEdit>("Text8");
        if (insert)
            input->insertPlainText(text);
        else
            input->setPlainText(text);
        QCOMPARE(w.state.S1Count, 2);
        QCOMPARE(QString::fromStdU16String(w.state.SatelliteLabel),
                 QString("RU2VEZ (VEVID-E MOTHER)"));
        QCOMPARE(w.Counter(), QString("#1 / 2"));
        QCOMPARE(w.Box(3)->text(), QString("2.50"));
    }

    void charactersReachTheDecoderAsTyped() {
        // Only the space character is dropped; a no-break space stays a
        // character of its line and shifts the fields behind it.
        Window w;
        // With the no-break space occupying a character position, the first field reads 0 and the
        // second reads the three characters 23F, i.e. 0x23F.
        w.Get<QPlainTextEdit>("Text8")->setPlainText(QString("M2") + QChar(0x00A0) + "1A23F4");
        QCOMPARE(w.state.M2Count, 1);
        QCOMPARE(w.state.M2Table.Record(1).field[0], 0.0);
        QCOMPARE(w.state.M2Table.Record(1).field[1], double(0x23F));
    }

    // Every kind of break (LF, U+2028, a lone CR, U+2029) is handed over as CR LF; empty lines are
    // kept, and a leading U+FEFF is removed.
    void crLfHandOver_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("one line") << "S1 80"
                                  << "S1 80";
        QTest::newRow("LF") << "a\nb"
                            << "a\r\nb";
        QTest::newRow("empty lines") << "\n\na\n"
                                     << "\r\n\r\na\r\n";
        QTest::newRow("line separator") << QString("a") + QChar(0x2028) + "b"
                                        << "a\r\nb";
        QTest::newRow("lone CR ends a line") << "a\rb"
                                             << "a\r\nb";
        QTest::newRow("paragraph separator") << QString("a") + QChar(0x2029) + "b"
                                             << "a\r\nb";
        QTest::newRow("byte order mark") << QString(QChar(0xFEFF)) + "a"
                                         << "a";
    }
    // conf.ini in the user's configuration folder, read as main reads it at
    // start, reaches the window's own screenshot button.
    void settingsFileShowsOrHidesCommand1_data() {
        // "no" hides the button and "YES" shows it; a file without the key, or no file at all,
        // leaves it shown.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("shown");
        QTest::newRow("SCREENSHOT = no") << QByteArray("SCREENSHOT = no\n") << false;
        QTest::newRow("SCREENSHOT = YES") << QByteArray("SCREENSHOT = YES\n") << true;
        QTest::newRow("key not set") << QByteArray("IMAGE_PATH = shots/\n") << true;
        QTest::newRow("no file") << QByteArray() << true;
    }
    void settingsFileShowsOrHidesCommand1() {
        QFETCH(QByteArray, file);
        QFETCH(bool, shown);
        QTemporaryDir config;
        QVERIFY(config.isValid());
        // The "no file" row writes nothing, so the folder holds no kestivo/conf.ini.
        if (!file.isEmpty()) {
            QVERIFY(QDir(config.path()).mkpath("kestivo"));
            QFile conf(config.filePath("kestivo/conf.ini"));
            QVERIFY(conf.open(QIODevice::WriteOnly));
            QCOMPARE(conf.write(file), file.size());
        }
        // The variable is pointed at the temporary folder only while the settings are read, then
        // restored or unset, so later tests see the environment as it was.
        const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        const QByteArray before = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        // SettingsFilePath is evaluated while XDG_CONFIG_HOME still points at the temporary
        // folder, the same order main follows at start.
        Window w(kestivo::settings::ReadSettingsFile(kestivo::settings::SettingsFilePath()));
        if (wasSet)
            qputenv("XDG_CONFIG_HOME", before);
        else
            qunsetenv("XDG_CONFIG_HOME");
        // isVisible is true only once the window itself is shown, so the window must be on screen
        // before the button's visibility can be compared.
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        QCOMPARE(w.Get<QPushButton>("Command1")->isVisible(), shown);
    }

    // The output string starts with leftover text; the expected values show that ToCrLfText
    // replaces it, e.g. the empty row leaves it empty rather than unchanged.
    void crLfHandOver() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        std::u16string out = u"left over from a longer text, reused";
        ToCrLfText(text, out);
        QCOMPARE(QString::fromStdU16String(out), expected);
    }
};

// QTEST_MAIN supplies main(), and the moc include is needed because this Q_OBJECT class is defined
// in a .cpp file.
QTEST_MAIN(Form1Test)
#include "form1_test.moc"
