// The window with a shared archive whose server hangs (its processes
// stopped, as behind a network that drops packets without a reset): opening
// History and Passes never waits for it, and the end of the program keeps
// the last pass aside within its time.
#include "archived_window.h"

#include "kestivo/ui/history_window.h"
#include "kestivo/ui/passes_window.h"
#include "pg_server.h"

#include "kestivo/archive/pass_list_model.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

using namespace kestivo::ui;
using namespace std::chrono_literals;
using kestivo::ui::test::ArchivedWindow;

class ArchiveServerTest : public QObject {
    Q_OBJECT
    QTemporaryDir dataHome_;
    kestivo::testing::ThrowawayPostgres server_;

private slots:
    void initTestCase() {
        QVERIFY(dataHome_.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome_.path()));
        if (!server_.Start())
            QSKIP(qPrintable("no PostgreSQL server: " + server_.Error()));
    }

    void aHangingServerHoldsUpNeitherTheWindowNorTheEnd() {
        const QString database = server_.CreateDatabase();
        QVERIFY2(!database.isEmpty(), qPrintable(server_.Error()));
        ArchivedWindow w(QStringLiteral("postgresql://kestivo@127.0.0.1:%1/%2")
                             .arg(server_.Port())
                             .arg(database)
                             .toStdString());
        w.Type({"RU2VEZ", "S1 52 C4 2A 30"}); // the default channel is of S1
        w.session->Current().Flush();
        QVERIFY(w.session->Writer()->Flush(20s));

        QVERIFY2(server_.Freeze(), qPrintable(server_.Error()));
        w.Item("MenuFileHistory")->trigger();
        HistoryWindow* history = w.session->History();
        QVERIFY(history->Reading());
        QCOMPARE(history->findChild<QLabel*>(QStringLiteral("HistoryStatus"))->text(),
                 QString("Reading the archive..."));
        w.Item("MenuFilePasses")->trigger();
        QTRY_VERIFY(w.session->Passes()->Model().Reading()); // once the view asks

        // The window goes on; the end keeps the last edit aside.
        QTest::keyClicks(w.Input(), " X");
        QVERIFY(!w.session->Finish(1s));
        const QDir aside(UnarchivedFolder());
        QCOMPARE(aside.entryList(QDir::Files).size(), 1);

        // Asked again once the server is back (the first reads may have
        // given up meanwhile), both windows show the pass.
        QVERIFY2(server_.Thaw(), qPrintable(server_.Error()));
        QTRY_VERIFY_WITH_TIMEOUT(!history->Reading(), 20000);
        history->Refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!history->Reading(), 20000);
        QCOMPARE(history->Points().size(), std::size_t{1});
        kestivo::archive::PassListModel& list = w.session->Passes()->Model();
        QTRY_VERIFY_WITH_TIMEOUT(!list.Reading(), 20000);
        list.Reload();
        QTRY_COMPARE_WITH_TIMEOUT(list.rowCount(), 1, 20000);
    }
};

QTEST_MAIN(ArchiveServerTest)
#include "archive_server_test.moc"
