// The Info window on its own: its controls' places, fonts, colours and
// texts, the picture and the icon, resizing, and the labels that look like
// links but open nothing.
#include "kestivo/ui/art.h"
#include "kestivo/ui/info_layout.h"
#include "kestivo/ui/info_texts.h"
#include "kestivo/ui/info_window.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFontInfo>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <memory>

using kestivo::ui::InfoWindow;
namespace info = kestivo::ui::info;

namespace {

// Records every URL that something asks the desktop to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Every URL handed to Open, in order; the test expects it to stay empty.
    QList<QUrl> opened;
public slots:
    // Must be a slot: QDesktopServices::setUrlHandler calls it by the name "Open".
    void Open(const QUrl& url) { opened.append(url); }
};

// True only when every pixel has equal red, green and blue. The caller converts to RGB32 first, so
// each pixel() gives all three channels.
bool IsGrey(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c))
                return false;
        }
    }
    return true;
}

} // namespace

// Each test function, and each data row of it, runs against its own InfoWindow, which is not shown
// unless the test shows it.
class InfoWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Builds a fresh window before every row, so a resize or click in one row cannot carry over
    // into the next.
    void init() { window_.reset(new InfoWindow); }
    // Destroys the window through the unique_ptr; no window survives from one test into the next.
    void cleanup() { window_.reset(); }

    void windowItself();
    void controlsStandAtTheirPlaces_data();
    void controlsStandAtTheirPlaces();
    void labelsHaveTheirFontsAndColours_data();
    void labelsHaveTheirFontsAndColours();
    void fixedTexts_data();
    void fixedTexts();
    void loadStepWritesVersionAndDisclaimer();
    void versionDateIsEnglishInAnyLocale();
    void disclaimerFitsItsLabel();
    void resizeMovesNoControl_data();
    void resizeMovesNoControl();
    void pictureIsTheGreyscaleSatellite();
    void iconIsTheColourArt();
    void clickingTheAddressesOpensNothing_data();
    void clickingTheAddressesOpensNothing();

private:
    // Looks up any child by object name; null when no child has that name.
    QWidget* Control(const char* name) const {
        return window_->findChild<QWidget*>(QString::fromLatin1(name));
    }
    std::unique_ptr<InfoWindow> window_;
};

void InfoWindowTest::windowItself() {
    QCOMPARE(window_->objectName(), QStringLiteral("Info"));
    QCOMPARE(window_->windowTitle(), QStringLiteral("Info"));
    QCOMPARE(window_->size(), QSize(651, 300));
    QVERIFY(window_->isWindow());
    QVERIFY(window_->parentWidget() == nullptr);
    QCOMPARE(window_->windowModality(), Qt::NonModal);
    // The window deletes itself when closed. That is why the tests here never close the window
    // they own through window_.
    QVERIFY(window_->testAttribute(Qt::WA_DeleteOnClose));
    // Sizable, with minimise and maximise buttons.
    QVERIFY(window_->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(window_->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // Unequal minimum and maximum sizes mean the window is not fixed-size and the user can resize
    // it.
    QVERIFY(window_->minimumSize() != window_->maximumSize());

    // White where no control stands: below the frame, left of the picture,
    // and inside the frame around the version text.
    const QImage shot = window_->grab().toImage();
    // Worked from the rects below. (300,100) lies between Frame1's right edge at 217 and Image1 at
    // 336. (640,210) lies right of Label11, which ends at 632, and below Image1, which ends at y
    // 206. (5,295) is left of Label11's x 8. (100,86) is inside Frame1 above Label2, which starts
    // at window y 96. (212,116) is inside Frame1, right of Label2 (window x 16 to 208) and below
    // it.
    const QPoint whiteSpots[] = {{300, 100}, {640, 210}, {5, 295}, {100, 86}, {212, 116}};
    for (const QPoint& at : whiteSpots)
        QCOMPARE(QColor(shot.pixel(at)), QColor(Qt::white));
}

// Each row names a control, the object name of its parent and its geometry. Label2 alone sits in
// Frame1, so its rect is relative to the frame.
void InfoWindowTest::controlsStandAtTheirPlaces_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("pixels");
    // Left, top, width, height in pixels, relative to the parent.
    QTest::newRow("Label1") << "Label1"
                            << "Info" << QRect(8, 8, 321, 25);
    QTest::newRow("Label3") << "Label3"
                            << "Info" << QRect(8, 40, 217, 17);
    QTest::newRow("Label8") << "Label8"
                            << "Info" << QRect(8, 56, 49, 17);
    QTest::newRow("Frame1") << "Frame1"
                            << "Info" << QRect(8, 80, 209, 41);
    QTest::newRow("Label2") << "Label2"
                            << "Frame1" << QRect(8, 16, 193, 17);
    QTest::newRow("Label6") << "Label6"
                            << "Info" << QRect(8, 128, 57, 17);
    QTest::newRow("Label4") << "Label4"
                            << "Info" << QRect(72, 128, 121, 17);
    QTest::newRow("Label7") << "Label7"
                            << "Info" << QRect(8, 152, 41, 17);
    QTest::newRow("Label5") << "Label5"
                            << "Info" << QRect(72, 152, 121, 17);
    // The disclaimer spans nearly the full window width; disclaimerFitsItsLabel checks that the
    // wrapped text fits this 73-pixel height.
    QTest::newRow("Label11") << "Label11"
                             << "Info" << QRect(8, 216, 625, 73);
    // Image1 is exactly the size of the stored picture, 300 by 207, at the top edge.
    QTest::newRow("Image1") << "Image1"
                            << "Info" << QRect(336, 0, 300, 207);
}

void InfoWindowTest::controlsStandAtTheirPlaces() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, pixels);
    QWidget* control = window_->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->geometry(), pixels);
    // isHidden, not isVisible: the window is never shown here, so only an explicitly hidden
    // control fails.
    QVERIFY(!control->isHidden());
}

void InfoWindowTest::labelsHaveTheirFontsAndColours_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("family");
    // For example, 8.25 pt gives 8.25 * 96 / 72 = 11 px.
    QTest::addColumn<int>("pixelSize"); // points * 96 / 72
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<QColor>("color");
    // Labels that set no text colour keep the default palette's button-text colour.
    const QColor buttonText = QPalette().color(QPalette::ButtonText);
    QTest::newRow("title") << "Label1"
                           << "MS Sans Serif" << 18 << true << false << QColor(0, 64, 0);
    QTest::newRow("copyright") << "Label3"
                               << "MS Sans Serif" << 11 << false << false << buttonText;
    QTest::newRow("author") << "Label8"
                            << "MS Sans Serif" << 11 << true << false << QColor(0, 0, 0);
    QTest::newRow("version") << "Label2"
                             << "MS Sans Serif" << 11 << false << false << buttonText;
    QTest::newRow("homepage caption") << "Label6"
                                      << "MS Sans Serif" << 11 << false << false << buttonText;
    QTest::newRow("homepage") << "Label4"
                              << "MS Sans Serif" << 11 << false << true << QColor(0, 0, 255);
    QTest::newRow("e-mail caption") << "Label7"
                                    << "MS Sans Serif" << 11 << false << false << buttonText;
    QTest::newRow("e-mail") << "Label5"
                            << "MS Sans Serif" << 11 << false << true << QColor(0, 0, 255);
    QTest::newRow("disclaimer") << "Label11"
                                << "Arial" << 11 << false << false << QColor(128, 128, 128);
}

void InfoWindowTest::labelsHaveTheirFontsAndColours() {
    QFETCH(QString, name);
    QFETCH(QString, family);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    QFETCH(bool, underline);
    QFETCH(QColor, color);
    auto* label = window_->findChild<QLabel*>(name);
    QVERIFY(label);
    // family() is the face the label asks for; QFontInfo below reports the face actually resolved
    // on this system.
    QCOMPARE(label->font().family(), family);
    // Both classic faces come out as Liberation Sans, with no one but the
    // Info window having asked for a font.
    QCOMPARE(QFontInfo(label->font()).family(), QString("Liberation Sans"));
    QCOMPARE(label->font().pixelSize(), pixelSize);
    QCOMPARE(label->font().bold(), bold);
    QCOMPARE(label->font().underline(), underline);
    // Each label paints its own white background, which is what makes the window white between the
    // controls.
    QCOMPARE(label->palette().color(QPalette::WindowText), color);
    QCOMPARE(label->palette().color(QPalette::Window), QColor(Qt::white));
}

// Texts that no load step writes. The last three rows take their texts from shared constants, so
// the check tracks those constants.
void InfoWindowTest::fixedTexts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("program") << "Label1"
                             << "Kestivo";
    QTest::newRow("author") << "Label8"
                            << "Pelmar";
    QTest::newRow("homepage caption") << "Label6"
                                      << "Homepage:";
    QTest::newRow("e-mail caption") << "Label7"
                                    << "e-mail:";
    QTest::newRow("copyright") << "Label3" << info::kCopyright;
    QTest::newRow("homepage") << "Label4" << info::kHomepage;
    QTest::newRow("e-mail") << "Label5" << info::kEmail;
}

void InfoWindowTest::fixedTexts() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    auto* label = window_->findChild<QLabel*>(name);
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    // One line that fits its label.
    QVERIFY(!text.contains(QLatin1Char('\n')));
    // The text measured in the label's own font must not be wider than the label, or it would be
    // clipped.
    QVERIFY2(label->fontMetrics().horizontalAdvance(text) <= label->width(), qPrintable(text));
}

void InfoWindowTest::loadStepWritesVersionAndDisclaimer() {
    auto* version = window_->findChild<QLabel*>(QStringLiteral("Label2"));
    QCOMPARE(version->text(), QStringLiteral("Version 0.2    (30 September 2017)"));
    QCOMPARE(version->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // Centred in its frame: equal margins left and right.
    const QWidget* frame = version->parentWidget();
    // With Label2 at x 8 and width 193 inside the 209-wide Frame1, right() is 200, so the right
    // margin is 209 - 200 - 1 = 8, equal to the left.
    QCOMPARE(version->x(), frame->width() - version->geometry().right() - 1);

    const QString disclaimer = window_->findChild<QLabel*>(QStringLiteral("Label11"))->text();
    QCOMPARE(disclaimer, info::DisclaimerText());
    // A length window of 470 to 500 characters; on failure the actual length is printed.
    QVERIFY2(disclaimer.size() >= 470 && disclaimer.size() <= 500,
             qPrintable(QString::number(disclaimer.size())));
    QVERIFY(disclaimer.contains(QStringLiteral("\"AS IS\"")));
    QVERIFY(!disclaimer.contains(QLatin1Char('\n')));
    QVERIFY(!disclaimer.contains(QLatin1Char('\r')));
}

// The date must not follow the default locale: a German default would otherwise give a German
// month name.
void InfoWindowTest::versionDateIsEnglishInAnyLocale() {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString text = info::VersionText();
    // The locale is restored before the compare, so a failing compare, which returns at once,
    // cannot leave later tests in German.
    QLocale::setDefault(before);
    QCOMPARE(text, QStringLiteral("Version 0.2    (30 September 2017)"));
}

void InfoWindowTest::disclaimerFitsItsLabel() {
    auto* label = window_->findChild<QLabel*>(QStringLiteral("Label11"));
    QVERIFY(label->wordWrap());
    QVERIFY(label->alignment().testFlag(Qt::AlignTop));
    // Wrapped at the label's width, the paragraph takes several lines and
    // still ends inside the label.
    const int needed = label->heightForWidth(label->width());
    QVERIFY2(needed <= label->height(), qPrintable(QString::number(needed)));
    QVERIFY(needed > 2 * label->fontMetrics().height());
}

void InfoWindowTest::resizeMovesNoControl_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("larger") << QSize(1000, 700);
    QTest::newRow("smaller") << QSize(200, 120);
    // An invalid size selects the maximised path in resizeMovesNoControl.
    QTest::newRow("maximised") << QSize();
}

void InfoWindowTest::resizeMovesNoControl() {
    QFETCH(QSize, size);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    if (size.isValid())
        window_->resize(size);
    else
        window_->showMaximized();
    // Waits for the window manager to apply the change. A maximised size cannot be known in
    // advance, so it is only required to differ from 651 by 300.
    QTRY_VERIFY(size.isValid() ? window_->size() == size : window_->size() != QSize(651, 300));
    // Every control in the shared layout table must still stand at its table rect after the
    // resize, so nothing repositions controls with the window size.
    for (const info::ControlSpec& entry : info::InfoLayout()) {
        QWidget* control = Control(entry.name.data());
        QVERIFY(control);
        QCOMPARE(control->geometry(), entry.PixelRect());
    }
}

void InfoWindowTest::pictureIsTheGreyscaleSatellite() {
    QImageReader reader(kestivo::ui::SatellitePicturePath());
    // Checks the file on disk, not the picture the label shows; the label's picture is checked
    // further down.
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage stored = reader.read();
    QCOMPARE(stored.size(), QSize(300, 207));
    QVERIFY(stored.allGray());
    // allGray alone is not trusted; each converted pixel is also checked to have red, green and
    // blue equal.
    QVERIFY(IsGrey(stored.convertToFormat(QImage::Format_RGB32)));

    auto* image = window_->findChild<QLabel*>(QStringLiteral("Image1"));
    QVERIFY(image);
    const QImage shown = image->pixmap().toImage();
    QCOMPARE(shown.size(), QSize(300, 207));
    // Without scaling, the pixmap is shown at its own 300 by 207 size, which matches Image1's
    // rect.
    QVERIFY(!image->hasScaledContents());
    // A picture, not a blank: dark space and bright hardware both appear.
    int darkest = 255, brightest = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const int g = qGray(shown.pixel(x, y));
            darkest = std::min(darkest, g);
            brightest = std::max(brightest, g);
        }
    }
    // Thresholds on the grey range: a blank or flat image has no pixel below 40 or above 200 at
    // the same time.
    QVERIFY(darkest < 40);
    QVERIFY(brightest > 200);
}

void InfoWindowTest::iconIsTheColourArt() {
    const QImage art(kestivo::ui::KestivoIconPath());
    QCOMPARE(art.size(), QSize(64, 56));
    // Unlike the satellite picture, the icon art is in colour and has no transparency, so an RGB32
    // compare needs no alpha handling.
    QVERIFY(!art.hasAlphaChannel());
    QVERIFY(!art.allGray());
    // The icon offers exactly 64 by 56, the size the compare below asks for.
    QVERIFY(kestivo::ui::KestivoIcon().availableSizes().contains(QSize(64, 56)));

    const QImage shown = window_->windowIcon().pixmap(QSize(64, 56)).toImage();
    QCOMPARE(shown.convertToFormat(QImage::Format_RGB32),
             art.convertToFormat(QImage::Format_RGB32));
}

// Each address label is tried with a single click and with a double click.
void InfoWindowTest::clickingTheAddressesOpensNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("homepage click") << "Label4" << false;
    QTest::newRow("homepage double click") << "Label4" << true;
    QTest::newRow("e-mail click") << "Label5" << false;
    QTest::newRow("e-mail double click") << "Label5" << true;
}

void InfoWindowTest::clickingTheAddressesOpensNothing() {
    QFETCH(QString, name);
    QFETCH(bool, doubleClick);
    UrlRecorder recorder;
    // Routes any attempt to open a URL with these schemes to the recorder instead of the desktop.
    const char* schemes[] = {"http", "https", "mailto", "file"};
    for (const char* scheme : schemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "Open");

    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    auto* label = window_->findChild<QLabel*>(name);
    QVERIFY(label);
    // Three ways a label could react to a click: selectable text, links opened by the label
    // itself, and rich text with anchors. All three are off.
    QCOMPARE(label->textInteractionFlags(), Qt::NoTextInteraction);
    QVERIFY(!label->openExternalLinks());
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QSignalSpy activated(label, &QLabel::linkActivated);

    const QString before = label->text();
    // Taken before the click, so a window opened by the click shows up as a larger count.
    const auto topLevels = QApplication::topLevelWidgets().size();
    const QPoint middle = label->rect().center();
    if (doubleClick)
        QTest::mouseDClick(label, Qt::LeftButton, {}, middle);
    else
        QTest::mouseClick(label, Qt::LeftButton, {}, middle);
    // The click is delivered at once; whatever it queued (a deferred link
    // opening, a new window) runs here, before the checks.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    // The handlers are removed before the checks, so a failing check cannot leave them pointing at
    // the local recorder after it is destroyed.
    for (const char* scheme : schemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    QVERIFY(recorder.opened.isEmpty());
    QCOMPARE(activated.count(), 0);
    QCOMPARE(label->text(), before);
    QVERIFY(!label->hasSelectedText());
    // No new top-level window, and the Info window itself still open, so the click neither opened
    // a window nor closed this one.
    QCOMPARE(QApplication::topLevelWidgets().size(), topLevels);
    QVERIFY(window_->isVisible());
}

// QTEST_MAIN creates the QApplication and runs each private slot. The moc include supplies the
// meta-object code for the two Q_OBJECT classes in this file.
QTEST_MAIN(InfoWindowTest)
#include "info_window_test.moc"
