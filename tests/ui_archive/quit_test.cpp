// Closing the main window ends the program, whatever archive windows are
// open beside it: the event loop is run for real and must return by itself.
#include "archived_window.h"

#include "kestivo/ui/fonts.h"
#include "kestivo/ui/history_window.h"
#include "kestivo/ui/passes_window.h"

#include <QApplication>
#include <QTimer>

using namespace kestivo::ui;
using kestivo::ui::test::ArchivedWindow;

class QuitTest : public QObject {
    Q_OBJECT
    QTemporaryDir dataHome_;

private slots:
    void initTestCase() {
        InstallFontSubstitutions();
        QVERIFY(dataHome_.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome_.path()));
    }

    void closingTheMainWindowQuitsWithPassesAndHistoryOpen() {
        ArchivedWindow w;
        w.TypePass({"RU2VEZ", "M2 1A2 3F4"});
        w.form->show();
        w.Item("MenuFilePasses")->trigger();
        w.Item("MenuFileHistory")->trigger();
        QVERIFY(w.session->Passes()->isVisible());
        QVERIFY(w.session->History()->isVisible());
        bool quitting = false;
        connect(qApp, &QCoreApplication::aboutToQuit, this, [&] { quitting = true; });
        QTimer::singleShot(0, w.form.get(), [&] { w.form->close(); });
        // The program's own loop; it would run on without end, so a deadline
        // ends it with a status of its own.
        QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(7); });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(quitting);
        // The pass typed last was archived on the way out.
        QCOMPARE(w.Written().size(), 1);
    }
};

QTEST_MAIN(QuitTest)
#include "quit_test.moc"
