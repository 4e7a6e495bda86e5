// The Passes and History windows as the operator reads them: a line per
// satellite on round UTC ticks, the keys and columns of the pass list, the
// list read again when shown again, counts in the right number, and
// messages in the window that caused them.
#include "archived_window.h"

#include "kestivo/ui/fonts.h"
#include "kestivo/ui/history_window.h"
#include "kestivo/ui/passes_window.h"

#include "kestivo/archive/pass_list_model.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimeZone>
#include <QValueAxis>

using namespace kestivo::ui;
using namespace std::chrono_literals;
using kestivo::archive::PassSnapshot;
using kestivo::ui::test::ArchivedWindow;

namespace {

const QString kMother = QStringLiteral("RU2VEZ (VEVID-E MOTHER)");
const QString kDaughter = QStringLiteral("DA2ROV (VEVID-E DAUGHTER)");

// Hands a pass received at `utc` (ISO 8601, UTC) straight to the archive.
void Archive(ArchivedWindow& w, const char* utc, const QStringList& lines) {
    PassSnapshot pass;
    pass.key = kestivo::archive::NewPassKey();
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(utc), Qt::ISODate);
    pass.receivedUtc = QDateTime(t.date(), t.time(), QTimeZone::utc());
    pass.text = lines.join(QStringLiteral("\r\n"));
    w.session->Writer()->Submit(pass);
}

// A pass of `satellite` ("RU2VEZ" or "DA2ROV") whose Li-Ion battery reads
// raw `raw` (hex) in one S2 line.
QStringList BatteryPass(const char* satellite, const char* raw) {
    return {QString::fromLatin1(satellite), QStringLiteral("S2 52 C4 2A %1").arg(raw)};
}

HistoryWindow* OpenHistory(ArchivedWindow& w, int channel) {
    if (!w.Flush())
        qWarning("the archive could not be written");
    w.Item("MenuFileHistory")->trigger();
    HistoryWindow* history = w.session->History();
    history->resize(900, 560); // the ticks are as many as the size has room for
    auto* channels = history->findChild<QComboBox*>(QStringLiteral("HistoryChannel"));
    channels->setCurrentIndex(channels->findData(channel));
    // The series is read on the reader thread; the tests look at it drawn.
    if (!QTest::qWaitFor([&] { return !history->Reading(); }, 20000))
        qWarning("the history was not read");
    return history;
}

QAreaSeries* BandOf(const QChart& chart, int index) {
    int seen = 0;
    for (QAbstractSeries* series : chart.series())
        if (auto* band = qobject_cast<QAreaSeries*>(series); band && seen++ == index)
            return band;
    return nullptr;
}

} // namespace

class ArchiveGlanceTest : public QObject {
    Q_OBJECT
    QTemporaryDir dataHome_;

private slots:
    void initTestCase() {
        InstallFontSubstitutions();
        QVERIFY(dataHome_.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome_.path()));
    }

    void historyDrawsALinePerSatelliteOnADaysTimes() {
        ArchivedWindow w;
        Archive(w, "2026-12-11T00:08:00", BatteryPass("RU2VEZ", "CC"));
        Archive(w, "2026-12-11T03:00:00", BatteryPass("DA2ROV", "C0"));
        Archive(w, "2026-12-11T06:10:00", BatteryPass("RU2VEZ", "CE"));
        Archive(w, "2026-12-11T09:00:00", BatteryPass("DA2ROV", "C2"));
        Archive(w, "2026-12-11T12:00:00", BatteryPass("RU2VEZ", "CA"));
        HistoryWindow* history = OpenHistory(w, 13); // Li-Ion Bat Voltage, S2 field 3
        QCOMPARE(history->findChild<QLabel*>(QStringLiteral("HistoryStatus"))->text(),
                 QString("5 passes"));

        // "All satellites": a line and a band per satellite, each band in
        // its line's colour, the line of the mother not joined to the
        // daughter's points.
        const std::vector<QLineSeries*>& lines = history->MeanSeriesList();
        QCOMPARE(lines.size(), std::size_t{2});
        QCOMPARE(lines[0]->name(), kMother);
        QCOMPARE(lines[0]->count(), 3);
        QCOMPARE(lines[1]->name(), kDaughter);
        QCOMPARE(lines[1]->count(), 2);
        QVERIFY(lines[0]->color() != lines[1]->color());
        const QChart* chart = lines[0]->chart();
        for (int i = 0; i < 2; ++i) {
            const QAreaSeries* band = BandOf(*chart, i);
            QVERIFY(band != nullptr);
            QCOMPARE(band->brush().color().rgb(),
                     lines[static_cast<std::size_t>(i)]->color().rgb());
        }

        // Round UTC times, each label with its date.
        QCOMPARE(history->TimeAxis()->categoriesLabels(),
                 (QStringList{"12-11 00:00", "12-11 03:00", "12-11 06:00", "12-11 09:00",
                              "12-11 12:00"}));
        // 3.75 V to 4.02 V on round values of a voltage.
        QValueAxis* values = history->ValueAxis();
        QCOMPARE(values->tickType(), QValueAxis::TicksDynamic);
        QCOMPARE(values->min(), 3.75);
        QCOMPARE(values->max(), 4.05);
        QCOMPARE(values->tickInterval(), 0.05);
        QCOMPARE(values->labelFormat(), QString("%.2f"));

        // The hover text: pass, time, satellite and value with its unit.
        QCOMPARE(history->PointText(2), QStringLiteral("Pass %1, 2026-12-11 06:10:00 UTC, %2\n"
                                                       "mean 4.02 V of 1 record (4.02 V to 4.02 V)")
                                            .arg(history->Points()[2].passId)
                                            .arg(kMother));
        // A point of a line is found on that line, not on the other one
        // nearer in time.
        QCOMPARE(history->NearestPoint(QPointF(lines[1]->at(0).x(), 4.0), 0), 0);
        QCOMPARE(history->NearestPoint(QPointF(lines[1]->at(0).x(), 4.0), 1), 1);

        // One satellite chosen: one line.
        const QColor daughterColour = lines[1]->color();
        auto* satellite = history->findChild<QComboBox*>(QStringLiteral("HistorySatellite"));
        satellite->setCurrentIndex(satellite->findData(kDaughter));
        QTRY_VERIFY(!history->Reading());
        QCOMPARE(history->MeanSeriesList().size(), std::size_t{1});
        QCOMPARE(history->MeanSeries()->count(), 2);
        // The chart keeps its lines from one answer to the next: the one
        // left takes the daughter's name, colour and band, and no band of
        // the mother stays behind.
        QCOMPARE(history->MeanSeries()->name(), kDaughter);
        QCOMPARE(history->MeanSeries()->color(), daughterColour);
        QVERIFY(BandOf(*chart, 1) == nullptr);
        QCOMPARE(BandOf(*chart, 0)->brush().color().rgb(), history->MeanSeries()->color().rgb());
        QCOMPARE(BandOf(*chart, 0)->upperSeries()->count(), 2);

        // Back to all satellites: both lines again, in their order.
        satellite->setCurrentIndex(0);
        QTRY_VERIFY(!history->Reading());
        QCOMPARE(history->MeanSeriesList().size(), std::size_t{2});
        QCOMPARE(history->MeanSeriesList()[0]->name(), kMother);
        QCOMPARE(history->MeanSeriesList()[0]->count(), 3);
        QCOMPARE(history->MeanSeriesList()[1]->count(), 2);
        QCOMPARE(BandOf(*chart, 1)->lowerSeries()->count(), 2);
    }

    void historyOverAMonthLabelsDatesOnce() {
        ArchivedWindow w;
        for (int day = 0; day < 32; ++day)
            Archive(w,
                    qPrintable(QDate(2026, 11, 10).addDays(day).toString(Qt::ISODate) +
                               QStringLiteral("T00:08:00")),
                    {"RU2VEZ", QStringLiteral("M2 %1 0").arg(day + 1, 3, 16, QLatin1Char('0'))});
        HistoryWindow* history = OpenHistory(w, 0); // Satellite Time, M2 field 0
        QCOMPARE(history->TimeAxis()->categoriesLabels(),
                 (QStringList{"2026-11-16", "2026-11-23", "2026-11-30", "2026-12-07"}));
        // Satellite time 1 to 32 counts from 0 up.
        QCOMPARE(history->ValueAxis()->min(), 0.0);
        QCOMPARE(history->ValueAxis()->max(), 35.0);
        auto* channels = history->findChild<QComboBox*>(QStringLiteral("HistoryChannel"));
        QStringList names;
        for (int i = 0; i < channels->count(); ++i)
            names << channels->itemText(i);
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        QVERIFY(names.contains("Satellite Time, M2 field 1"));
    }

    void historySaysCountsInTheRightNumber() {
        ArchivedWindow w;
        Archive(w, "2026-12-11T00:08:00", BatteryPass("RU2VEZ", "CC"));
        HistoryWindow* history = OpenHistory(w, 13);
        QCOMPARE(history->findChild<QLabel*>(QStringLiteral("HistoryStatus"))->text(),
                 QString("1 pass"));
        const QString csv = w.dir.filePath(QStringLiteral("history.csv"));
        history->askExportFile = [&] { return csv; };
        history->findChild<QPushButton*>(QStringLiteral("HistoryExport"))->click();
        QCOMPARE(history->findChild<QLabel*>(QStringLiteral("HistoryStatus"))->text(),
                 "1 point exported to " + csv);
    }

    void passesColumnsFitTheirContent() {
        ArchivedWindow w;
        w.TypePass({"RU2VEZ", "M2 1A2 3F4"});
        w.TypePass({"DA2ROV", "S1 52 C4 2A 30"});
        QVERIFY(w.Flush());
        w.Item("MenuFilePasses")->trigger();
        QTableView* view = w.session->Passes()->View();
        QTRY_COMPARE(view->model()->rowCount(), 2);
        const QFontMetrics metrics(view->font());
        using Column = kestivo::archive::PassListModel::Column;
        for (const Column column : {Column::Time, Column::Station, Column::Satellite}) {
            const QString text = view->model()->index(0, column).data().toString() +
                                 view->model()->index(1, column).data().toString();
            for (int row = 0; row < 2; ++row) {
                const QString cell = view->model()->index(row, column).data().toString();
                QVERIFY2(view->columnWidth(column) > metrics.horizontalAdvance(cell),
                         qPrintable(cell));
            }
        }
        // The counts stay narrow: the first line gets the room.
        QVERIFY(view->columnWidth(Column::M2) < 60);
    }

    void passesKeysOpenDeleteAndClose() {
        ArchivedWindow w;
        w.TypePass({"RU2VEZ", "M2 1A2 3F4"});
        w.TypePass({"DA2ROV", "S1 52 C4 2A 30"});
        QVERIFY(w.Flush());
        w.form->show();
        w.Item("MenuFilePasses")->trigger();
        PassesWindow* passes = w.session->Passes();
        QTableView* view = passes->View();
        QTRY_COMPARE(view->model()->rowCount(), 2);
        auto press = [&](Qt::Key key) {
            passes->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(passes));
            view->setFocus();
            QTest::keyClick(view, key);
        };

        view->selectRow(1);
        press(Qt::Key_Return);
        QTRY_COMPARE(w.Input()->toPlainText(), QString("RU2VEZ\nM2 1A2 3F4"));
        view->selectRow(0);
        press(Qt::Key_Enter);
        QTRY_COMPARE(w.Input()->toPlainText(), QString("DA2ROV\nS1 52 C4 2A 30"));

        QString asked;
        passes->confirmDelete = [&](const QString& question) {
            asked = question;
            return false;
        };
        press(Qt::Key_Delete);
        QVERIFY2(asked.startsWith("Delete the DA2ROV (VEVID-E DAUGHTER) pass of "),
                 qPrintable(asked));

        press(Qt::Key_Escape);
        QVERIFY(!passes->isVisible());
    }

    void passesSortByAClickedHeaderAndEndReachesTheLastPass_data() {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        using Column = kestivo::archive::PassListModel;
        QTest::newRow("as opened: newest first")
            << QList<int>{} << int{Column::Time} << int{Qt::DescendingOrder} << "line449"
            << "line000";
        QTest::newRow("time clicked: oldest first")
            << QList<int>{Column::Time} << int{Column::Time} << int{Qt::AscendingOrder} << "line000"
            << "line449";
        QTest::newRow("first line clicked: from A")
            << QList<int>{Column::FirstLine} << int{Column::FirstLine} << int{Qt::AscendingOrder}
            << "line000"
            << "line449";
        QTest::newRow("first line clicked twice: from Z")
            << QList<int>{Column::FirstLine, Column::FirstLine} << int{Column::FirstLine}
            << int{Qt::DescendingOrder} << "line449"
            << "line000";
        // Equal counts keep the order of their passes, newest first here.
        QTest::newRow("M2 clicked: most records first")
            << QList<int>{Column::M2} << int{Column::M2} << int{Qt::DescendingOrder} << "line447"
            << "line000";
        QTest::newRow("station then satellite: satellite from A")
            << QList<int>{Column::Station, Column::Satellite} << int{Column::Satellite}
            << int{Qt::AscendingOrder} << "line000"
            << "line449";
    }
    void passesSortByAClickedHeaderAndEndReachesTheLastPass() {
        QFETCH(QList<int>, clicks);
        QFETCH(int, column);
        QFETCH(int, order);
        ArchivedWindow w;
        w.TypePass({"RU2VEZ"}); // makes the archive
        QVERIFY(w.Flush());
        // 450 passes a minute apart: more than two pages. M2 counts i % 7,
        // the satellite i % 3, both sorting the same way as the time.
        w.Select(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 449) "
            "INSERT INTO passes (received_utc, station, satellite, source, text, m2_count, "
            "s1_count, m4_count, s2_count, m6_count, updated_utc) "
            "SELECT strftime('%Y-%m-%dT%H:%M:%SZ', '2026-12-01', '+' || i || ' minutes'), 'ST', "
            "'sat' || (i / 150), 'typed', 'line' || substr('00' || i, -3, 3), i % 7, 0, 0, 0, 0, "
            "'2026-12-13T00:00:00Z' FROM n"));
        w.Select(QStringLiteral("DELETE FROM passes WHERE text = 'RU2VEZ'"));
        w.form->show();
        w.Item("MenuFilePasses")->trigger();
        PassesWindow* passes = w.session->Passes();
        QVERIFY(QTest::qWaitForWindowExposed(passes));
        QTableView* view = passes->View();
        auto& model = passes->Model();
        QTRY_COMPARE(model.rowCount(), kestivo::archive::PassListModel::kPageSize);
        QHeaderView* header = view->horizontalHeader();
        for (const int section : clicks) {
            const QPoint at(header->sectionViewportPosition(section) +
                                header->sectionSize(section) / 2,
                            header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
            // Sorted by the database: a page, not the whole list.
            QTRY_VERIFY(!model.Reading());
            QCOMPARE(model.rowCount(), kestivo::archive::PassListModel::kPageSize);
        }
        QCOMPARE(header->sortIndicatorSection(), column);
        QCOMPARE(int{header->sortIndicatorOrder()}, order);
        QCOMPARE(model.SortColumn(), column);
        QTEST(model.index(0, kestivo::archive::PassListModel::FirstLine).data().toString(),
              "first");

        // One press of End: every pass read at once, the last one current
        // and in sight. Ctrl+End and Home likewise.
        for (const Qt::KeyboardModifiers mods :
             {Qt::KeyboardModifiers{}, Qt::KeyboardModifiers{Qt::ControlModifier}}) {
            view->setFocus();
            QTest::keyClick(view, Qt::Key_End, mods);
            QTRY_COMPARE(view->currentIndex().row(), 449);
            QCOMPARE(model.rowCount(), 450);
            QTEST(model.index(449, kestivo::archive::PassListModel::FirstLine).data().toString(),
                  "last");
            QCOMPARE(passes->SelectedIds(), QList<qint64>{model.PassId(449)});
            QTRY_VERIFY(
                view->viewport()->rect().contains(view->visualRect(view->currentIndex()).center()));
            QTest::keyClick(view, Qt::Key_Home, mods);
            QCOMPARE(view->currentIndex().row(), 0);
            QTRY_VERIFY(
                view->viewport()->rect().contains(view->visualRect(view->currentIndex()).center()));
        }
    }

    void passesAreReadAgainWhenShownAgain() {
        ArchivedWindow w;
        QSignalSpy archived(w.session->Writer(), &kestivo::archive::ArchiveWriter::PassArchived);
        w.TypePass({"RU2VEZ", "M2 1A2 3F4"});
        QVERIFY(w.Flush());
        QTRY_COMPARE(archived.count(), 1);
        w.Item("MenuFilePasses")->trigger();
        PassesWindow* passes = w.session->Passes();
        QTRY_COMPARE(passes->View()->model()->rowCount(), 1);
        passes->close();
        // The new pass is archived while the window is closed.
        w.TypePass({"DA2ROV", "S1 52 C4 2A 30"});
        QVERIFY(w.Flush());
        QTRY_COMPARE(archived.count(), 2);
        w.Item("MenuFilePasses")->trigger();
        QTRY_COMPARE(passes->View()->model()->rowCount(), 2);
    }

    void passesSayTheirOwnMessages() {
        ArchivedWindow w;
        w.TypePass({"RU2VEZ", "M2 1A2 3F4"});
        w.TypePass({"DA2ROV", "S1 52 C4 2A 30"});
        QVERIFY(w.Flush());
        w.Item("MenuFilePasses")->trigger();
        PassesWindow* passes = w.session->Passes();
        QTableView* view = passes->View();
        QTRY_COMPARE(view->model()->rowCount(), 2);
        auto* status = passes->findChild<QLabel*>(QStringLiteral("PassesStatus"));

        // One pass exported: "1 pass".
        const QString csv = w.dir.filePath(QStringLiteral("records.csv"));
        passes->askExportFile = [&] { return csv; };
        view->selectRow(0);
        passes->findChild<QPushButton*>(QStringLiteral("PassesExport"))->click();
        QTRY_COMPARE(status->text(), "1 pass exported to " + csv);

        // A pass gone from the archive behind the list: opening it fails,
        // said here, not on the main window's status line.
        const qint64 gone = passes->SelectedIds().front();
        w.Select(QStringLiteral("DELETE FROM passes WHERE id = %1").arg(gone));
        passes->findChild<QPushButton*>(QStringLiteral("PassesOpen"))->click();
        QTRY_COMPARE(
            status->text(),
            QStringLiteral("archive unavailable: pass %1 is not in the archive").arg(gone));
        QCOMPARE(w.Status(), QString());
        QCOMPARE(w.Input()->toPlainText(), QString());
    }
};

QTEST_MAIN(ArchiveGlanceTest)
#include "archive_glance_test.moc"
