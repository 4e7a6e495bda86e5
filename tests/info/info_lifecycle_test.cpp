// How the Info window opens, reopens and ends together with the program:
// one window at a time, a fresh load step after each close, File > Exit
// closing it too, and the main window's close leaving it open.
#include "kestivo/ui/art.h"
#include "kestivo/ui/info_texts.h"
#include "kestivo/ui/info_window.h"

#include "kestivo/ui/form1.h"

#include "kestivo/telemetry_state.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

using kestivo::ui::InfoWindow;
using kestivo::ui::ShowInfoWindow;

namespace {

constexpr int kRunawayExitCode = 99;

int VisibleInfoWindows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("Info") && w->isVisible())
            ++n;
    }
    return n;
}

QString TextOf(QWidget* window, const char* label) {
    return window->findChild<QLabel*>(QString::fromLatin1(label))->text();
}

// Runs the program's event loop until it ends; a runaway guard ends it with
// kRunawayExitCode if nothing else does.
int RunEventLoop() {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(kRunawayExitCode); });
    guard.start(10000);
    return QApplication::exec();
}

} // namespace

class InfoLifecycleTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void infoTwiceLeavesOneWindow();
    void infoBringsAMinimisedWindowBack();
    void opensCentredWithoutOwner();
    void reopeningRunsTheLoadStepAgain();
    void bothWindowsCarryTheProgramIcon();
    void exitClosesInfoAndEndsTheProgram();
    void closingTheMainWindowLeavesInfoOpen();
};

void InfoLifecycleTest::cleanup() {
    QApplication::closeAllWindows();
    QTest::qWait(0); // deletes the closed Info window
    QTRY_COMPARE(VisibleInfoWindows(), 0);
}

void InfoLifecycleTest::infoTwiceLeavesOneWindow() {
    InfoWindow* first = ShowInfoWindow();
    QVERIFY(QTest::qWaitForWindowExposed(first));
    InfoWindow* second = ShowInfoWindow();
    QCOMPARE(second, first);
    QCOMPARE(VisibleInfoWindows(), 1);
}

void InfoLifecycleTest::infoBringsAMinimisedWindowBack() {
    InfoWindow* window = ShowInfoWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->showMinimized();
    QTRY_VERIFY(window->isMinimized());
    QCOMPARE(ShowInfoWindow(), window);
    QTRY_VERIFY(!window->isMinimized());
    QVERIFY(window->isVisible());
}

void InfoLifecycleTest::opensCentredWithoutOwner() {
    InfoWindow* window = ShowInfoWindow();
    QVERIFY(window->parentWidget() == nullptr);
    QVERIFY(!window->isModal());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(qAbs(window->geometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(window->geometry().center().y() - screen.center().y()) <= 1);
}

void InfoLifecycleTest::reopeningRunsTheLoadStepAgain() {
    QPointer<InfoWindow> first = ShowInfoWindow();
    QVERIFY(QTest::qWaitForWindowExposed(first));
    // Spoil what the load step wrote; a fresh window must write it again.
    first->findChild<QLabel*>(QStringLiteral("Label2"))->setText(QStringLiteral("stale"));
    first->findChild<QLabel*>(QStringLiteral("Label11"))->clear();
    QVERIFY(first->close());
    QTRY_VERIFY(first.isNull()); // closing destroys it

    InfoWindow* second = ShowInfoWindow();
    QVERIFY(second);
    QVERIFY(QTest::qWaitForWindowExposed(second));
    QCOMPARE(TextOf(second, "Label2"), QStringLiteral("Version 0.2    (30 September 2017)"));
    QCOMPARE(TextOf(second, "Label11"), kestivo::ui::info::DisclaimerText());
    QCOMPARE(VisibleInfoWindows(), 1);
}

void InfoLifecycleTest::exitClosesInfoAndEndsTheProgram() {
    kestivo::TelemetryState state;
    kestivo::ui::Form1 form(state);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* exit = form.findChild<QAction*>(QStringLiteral("MenuFileExit"));
    QVERIFY(exit);

    // Info from the menu bar, twice, then File > Exit, as the operator does.
    auto* info = form.findChild<QAction*>(QStringLiteral("MnuInfo"));
    QVERIFY(info);
    info->trigger();
    info->trigger();
    QCOMPARE(VisibleInfoWindows(), 1);
    QPointer<InfoWindow> window = ShowInfoWindow(); // the open one
    QVERIFY(QTest::qWaitForWindowExposed(window));

    QTimer::singleShot(0, exit, &QAction::trigger);
    QCOMPARE(RunEventLoop(), 0);
    QVERIFY(!form.isVisible());
    QVERIFY(window.isNull() || !window->isVisible());
    QCOMPARE(VisibleInfoWindows(), 0);
}

void InfoLifecycleTest::bothWindowsCarryTheProgramIcon() {
    kestivo::TelemetryState state;
    kestivo::ui::Form1 form(state);
    InfoWindow* info = ShowInfoWindow();
    const QSize size(64, 56);
    const QImage art = QImage(kestivo::ui::KestivoIconPath()).convertToFormat(QImage::Format_RGB32);
    const QWidget* windows[] = {&form, info};
    for (const QWidget* window : windows) {
        const QImage icon = window->windowIcon().pixmap(size).toImage();
        QCOMPARE(icon.convertToFormat(QImage::Format_RGB32), art);
    }
}

void InfoLifecycleTest::closingTheMainWindowLeavesInfoOpen() {
    kestivo::TelemetryState state;
    kestivo::ui::Form1 form(state);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QPointer<InfoWindow> window = ShowInfoWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    bool infoOpenAfterMainClosed = false;
    QTimer::singleShot(0, &form, [&] {
        form.close();
        // Let the close settle before looking and before closing Info.
        QTimer::singleShot(50, window, [&] {
            infoOpenAfterMainClosed = window && window->isVisible();
            window->close();
        });
    });
    // The program ends by itself when its last window, Info, is closed.
    QCOMPARE(RunEventLoop(), 0);
    QVERIFY(infoOpenAfterMainClosed);
    QVERIFY(!form.isVisible());
    QVERIFY(window.isNull());
}

QTEST_MAIN(InfoLifecycleTest)
#include "info_lifecycle_test.moc"
