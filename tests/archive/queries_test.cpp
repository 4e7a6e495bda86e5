// What the Passes and History windows read, on both engines: the lazy list,
// single passes, satellites, the history of a channel and the CSV exports.
#include "archive_test_support.h"

#include "kestivo/archive/archive_writer.h"
#include "kestivo/archive/csv_export.h"
#include "kestivo/archive/history.h"
#include "kestivo/archive/pass_list_model.h"
#include "kestivo/archive/pass_queries.h"

#include <QBuffer>
#include <QFile>
#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <set>

namespace kestivo::archive {
namespace {

using namespace std::chrono_literals;
using testing::ArchiveTest;
using testing::PassText;
using testing::QuickConfig;
using testing::TypedPass;
using testing::WaitFor;

// Asks the list for its next page and waits for the reader's answer.
void Fetch(PassListModel& model) {
    // An empty QModelIndex asks for top-level rows, and the page comes later, so the helper polls
    // Reading() until it is in. An ASSERT here ends only this helper, not the calling test, so
    // callers check rowCount() themselves.
    model.fetchMore({});
    ASSERT_TRUE(WaitFor([&] { return !model.Reading(); })) << "no page came";
}

// Every test time falls in December 2026 at a whole hour in UTC: Day(1) < Day(2), and Day(12,
// 21).addSecs(245) is 21:04:05 on the 12th.
QDateTime Day(int day, int hour = 12) {
    return QDateTime(QDate(2026, 12, day), QTime(hour, 0), QTimeZone::utc());
}

class Queries : public ArchiveTest {
protected:
    void SetUp() override {
        ArchiveTest::SetUp();
        // If the base setup failed fatally, writer_ stays null and the test body does not run.
        if (!HasFatalFailure())
            writer_ =
                std::make_unique<ArchiveWriter>(QuickConfig(location_, QStringLiteral("DL1abc")));
    }
    void TearDown() override {
        // The writer is destroyed before ArchiveTest::TearDown runs, so it is no longer using the
        // archive while the base class tears down.
        writer_.reset();
        ArchiveTest::TearDown();
    }
    // Archives a pass received at `when`; returns its id.
    qint64 Add(const QString& text, const QDateTime& when, QList<QDateTime> arrivals = {},
               const QString& audioPath = {}) {
        PassSnapshot pass = TypedPass(text);
        pass.receivedUtc = when;
        pass.lineArrivals = std::move(arrivals);
        pass.audioPath = audioPath;
        qint64 id = 0;
        // Connected before Submit so the PassArchived answer cannot slip past. The key check skips
        // answers for other passes. If no answer comes within WaitFor's time, id stays 0 and 0 is
        // returned.
        auto connection = QObject::connect(writer_.get(), &ArchiveWriter::PassArchived,
                                           [&](PassKey key, qint64 row) {
                                               if (key == pass.key)
                                                   id = row;
                                           });
        writer_->Submit(pass);
        EXPECT_TRUE(writer_->Flush(20s));
        // PassArchived can still be on its way after Flush returns, so the id is awaited on its
        // own.
        testing::WaitFor([&] { return id != 0; });
        // Disconnected so that later Adds do not write into this call's gone local id.
        QObject::disconnect(connection);
        return id;
    }
    ArchiveConnection& Reader() {
        // There is one reading connection per test. It is made on first use and kept until the
        // fixture goes, and the queries under test share it and its Error().
        if (!reader_)
            reader_ = std::make_unique<ArchiveConnection>(location_, QStringLiteral("reader"));
        return *reader_;
    }

    std::unique_ptr<ArchiveWriter> writer_;
    std::unique_ptr<ArchiveConnection> reader_;
};

TEST_P(Queries, ListShowsNewestFirstAPageAtATime) {
    // 450 passes over 45 times, ten at each: the pages must neither skip nor
    // repeat passes that share a time.
    Probe();
    // One statement: a round trip per row would cost seconds on the server.
    QStringList rows;
    // i / 10 puts rows 0 to 9 at second 0, 10 to 19 at second 1, and so on up to 440 to 449 at
    // second 44: 45 times with ten rows each. s1_count carries i.
    for (int i = 0; i < 450; ++i)
        rows << QStringLiteral("('%1', 'S', '', 'typed', 'pass %2', 0, %2, 0, 0, 0, '%1')")
                    .arg(UtcText(Day(1).addSecs(i / 10)))
                    .arg(i);
    Exec(QStringLiteral("INSERT INTO passes (received_utc, station, satellite, source, text, "
                        "m2_count, s1_count, m4_count, s2_count, m6_count, updated_utc) VALUES ") +
         rows.join(QLatin1Char(',')));

    PassListModel model(location_);
    EXPECT_EQ(model.rowCount(), 0);
    ASSERT_TRUE(model.canFetchMore({}));
    Fetch(model);
    // The first fetch gives exactly one page. The rest is pulled page by page until canFetchMore()
    // reports the list complete.
    EXPECT_EQ(model.rowCount(), PassListModel::kPageSize);
    while (model.canFetchMore({}))
        Fetch(model);
    ASSERT_EQ(model.rowCount(), 450);
    std::set<qint64> ids;
    for (int row = 0; row < model.rowCount(); ++row) {
        ids.insert(model.PassId(row));
        if (row > 0) {
            const QString before = model.index(row - 1, PassListModel::Time).data().toString();
            const QString here = model.index(row, PassListModel::Time).data().toString();
            // Times show as fixed-width text, so string order is time order. Equal times must come
            // largest id first, which keeps the seams between pages from skipping or repeating
            // rows.
            EXPECT_GE(before, here);
            if (before == here) {
                EXPECT_GT(model.PassId(row - 1), model.PassId(row));
            }
        }
    }
    EXPECT_EQ(ids.size(), 450u);
    // Row 449 has the latest second (44) and the largest id among the ten rows there, so it heads
    // the list.
    EXPECT_EQ(model.index(0, PassListModel::FirstLine).data().toString(), "pass 449");
    EXPECT_TRUE(model.Error().isEmpty());
}

TEST_P(Queries, ListSortsByAnyColumnAPageAtATime) {
    // 450 passes whose values repeat in each column, so that pages meet
    // inside runs of equal values; blank lines before some first lines.
    Probe();
    // One statement: a round trip per row would cost seconds on the server.
    QStringList rows;
    // Each column cycles with its own period (i % 2 up to i % 45), so for every sort column, runs
    // of equal values straddle page boundaries. Even i get blank lines before their first line.
    for (int i = 0; i < 450; ++i)
        rows << QStringLiteral("('%1', 'st%2', 'sat%3', 'typed', '%4line%5\nM2 1A2 3F4', %6, %7, "
                               "%8, %9, %10, '%1', %11)")
                    .arg(UtcText(Day(1).addSecs(i % 45)))
                    .arg(i % 4)
                    .arg(i % 3)
                    .arg(i % 2 == 0 ? QStringLiteral("\n  \n ") : QString())
                    .arg(i % 30, 2, 10, QLatin1Char('0'))
                    .arg(i % 5)
                    .arg(i % 6)
                    .arg(i % 7)
                    .arg(i % 8)
                    .arg(i % 9)
                    // A recording for every third pass, most of them
                    // sharing a name: blank and equal keys span pages.
                    .arg(i % 3 == 0 ? QStringLiteral("'/rec/r%1.flac'").arg(i % 11)
                                    : QStringLiteral("NULL"));
    Exec(QStringLiteral("INSERT INTO passes (received_utc, station, satellite, source, text, "
                        "m2_count, s1_count, m4_count, s2_count, m6_count, updated_utc, "
                        "audio_path) VALUES ") +
         rows.join(QLatin1Char(',')));

    // The value a column sorts by, as the list shows it.
    auto value = [](const PassListModel& model, int row, int column) -> QVariant {
        const QVariant shown = model.index(row, column).data();
        // The five count columns compare as numbers. Every other column compares as its shown
        // text; for times this is the fixed-width form, which sorts in time order.
        if (column >= PassListModel::M2 && column <= PassListModel::M6)
            return shown.toInt();
        return shown.toString();
    };
    struct Case {
        int column;
        Qt::SortOrder order;
    };
    const Case cases[] = {
        {PassListModel::Time, Qt::AscendingOrder},
        {PassListModel::Time, Qt::DescendingOrder},
        {PassListModel::Station, Qt::AscendingOrder},
        {PassListModel::Satellite, Qt::DescendingOrder},
        {PassListModel::M2, Qt::AscendingOrder},
        {PassListModel::S1, Qt::DescendingOrder},
        {PassListModel::M4, Qt::AscendingOrder},
        {PassListModel::S2, Qt::DescendingOrder},
        {PassListModel::M6, Qt::AscendingOrder},
        {PassListModel::Recording, Qt::AscendingOrder},
        {PassListModel::Recording, Qt::DescendingOrder},
        {PassListModel::FirstLine, Qt::AscendingOrder},
        {PassListModel::FirstLine, Qt::DescendingOrder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "column " << c.column << " order " << c.order);
        PassListModel model(location_);
        model.sort(c.column, c.order); // the list's own order reads nothing yet
        // sort() may already have started a read. fetchMore is called only when it has not, so
        // exactly one first page is read either way.
        if (!model.Reading())
            model.fetchMore({});
        ASSERT_TRUE(WaitFor([&] { return !model.Reading(); }));
        EXPECT_EQ(model.rowCount(), PassListModel::kPageSize);
        while (model.canFetchMore({}))
            Fetch(model);
        ASSERT_EQ(model.rowCount(), 450);
        std::set<qint64> ids;
        for (int row = 0; row < model.rowCount(); ++row) {
            ids.insert(model.PassId(row));
            if (row == 0)
                continue;
            // In the order asked for; equal values by id the same way.
            QVariant before = value(model, row - 1, c.column);
            QVariant here = value(model, row, c.column);
            qint64 idBefore = model.PassId(row - 1);
            qint64 idHere = model.PassId(row);
            // For descending order both pairs are swapped, so one check serves both directions.
            // The earlier row must be strictly less, or equal with a smaller id; in descending
            // order, ids therefore fall within runs of equal values.
            if (c.order == Qt::DescendingOrder) {
                std::swap(before, here);
                std::swap(idBefore, idHere);
            }
            // Comparing two ints or two strings gives Less, Equivalent or Greater. Greater fails,
            // as does Equivalent with ids out of order.
            const auto compared = QVariant::compare(before, here);
            ASSERT_TRUE(compared == QPartialOrdering::Less ||
                        (compared == QPartialOrdering::Equivalent && idBefore < idHere))
                << "row " << row << ": " << before.toString().toStdString() << " #" << idBefore
                << " then " << here.toString().toStdString() << " #" << idHere;
        }
        EXPECT_EQ(ids.size(), 450u);
    }
}

TEST_P(Queries, ListReadsTheRestAtOnce) {
    // The rest after the first page in one read, also when asked while a
    // page is still being read; then nothing more to fetch.
    Probe();
    // One statement: a round trip per row would cost seconds on the server.
    QStringList rows;
    // One row per second, so every time is distinct and pass 0 is the oldest.
    for (int i = 0; i < 450; ++i)
        rows << QStringLiteral("('%1', 'S', '', 'typed', 'pass %2', 0, 0, 0, 0, 0, '%1')")
                    .arg(UtcText(Day(1).addSecs(i)))
                    .arg(i);
    Exec(QStringLiteral("INSERT INTO passes (received_utc, station, satellite, source, text, "
                        "m2_count, s1_count, m4_count, s2_count, m6_count, updated_utc) VALUES ") +
         rows.join(QLatin1Char(',')));
    // With false, the first page finishes before ReadToEnd(). With true, ReadToEnd() is called
    // while that page is still being read.
    for (const bool whileReading : {false, true}) {
        SCOPED_TRACE(whileReading ? "while a page is read" : "after the first page");
        PassListModel model(location_);
        QSignalSpy read(&model, &PassListModel::PageRead);
        model.fetchMore({});
        if (!whileReading) {
            ASSERT_TRUE(WaitFor([&] { return !model.Reading(); }));
        }
        // PageRead signals already seen are counted before ReadToEnd(), so only those it causes
        // are checked.
        const int pagesBefore = static_cast<int>(read.size());
        model.ReadToEnd();
        ASSERT_TRUE(WaitFor([&] { return model.AtEnd() && !model.Reading(); }));
        EXPECT_EQ(model.rowCount(), 450);
        EXPECT_FALSE(model.canFetchMore({}));
        // One word that all is in, not one per page.
        EXPECT_EQ(static_cast<int>(read.size()) - pagesBefore, 1);
        // The list is newest first, so pass 0, the oldest, is the last of the 450 rows.
        EXPECT_EQ(model.index(449, PassListModel::FirstLine).data().toString(), "pass 0");
        std::set<qint64> ids;
        for (int row = 0; row < model.rowCount(); ++row)
            ids.insert(model.PassId(row));
        EXPECT_EQ(ids.size(), 450u);
    }
}

TEST_P(Queries, ListRowsShowTimeStationSatelliteCountsAndFirstLine) {
    // The empty and space-only lines come before RU2VEZ, which becomes the first line. One M2 line
    // and two S1 lines give counts 1 and 2. Day(12, 21) plus 245 s is 21:04:05.
    Add(PassText({"", "  ", "RU2VEZ", "M2 1A2 3F4", "S1 52 C4 2A 30", "S1 60 C0 3E 36"}),
        Day(12, 21).addSecs(245));
    PassListModel model(location_);
    Fetch(model);
    ASSERT_EQ(model.rowCount(), 1);
    QStringList shown;
    for (int column = 0; column < model.columnCount(); ++column)
        shown << model.index(0, column).data().toString();
    EXPECT_EQ(shown, (QStringList{"2026-12-12 21:04:05", "DL1abc", "RU2VEZ (VEVID-E MOTHER)", "1",
                                  "2", "0", "0", "0", "", "", "RU2VEZ"}));
    // Without an audio path, the recording cell is empty and has no tool tip, and RecordingPath()
    // gives a null string.
    EXPECT_EQ(model.RecordingPath(0), QString());
    EXPECT_FALSE(model.index(0, PassListModel::Recording).data(Qt::ToolTipRole).isValid());
    QStringList headers;
    for (int column = 0; column < model.columnCount(); ++column)
        headers << model.headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"UTC time", "Station", "Satellite", "M2", "S1", "M4", "S2",
                                    "M6", "Versions", "Recording", "First line"}));

    // A pass archived later shows on top after a reload; its recording by
    // the file's name, the whole path in the tool tip.
    const QString recording = QStringLiteral("/data/kestivo/audio/2026-12-13T14-05-09Z.flac");
    Add(QStringLiteral("DA2ROV"), Day(13), {}, recording);
    // Reload reads from the start again. Afterwards the pass of the 13th is row 0, and the first
    // pass moves to row 1.
    model.Reload();
    ASSERT_TRUE(WaitFor([&] { return !model.Reading(); }));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, PassListModel::Satellite).data().toString(),
              "DA2ROV (VEVID-E DAUGHTER)");
    EXPECT_EQ(model.index(0, PassListModel::Recording).data().toString(),
              "2026-12-13T14-05-09Z.flac");
    EXPECT_EQ(model.index(0, PassListModel::Recording).data(Qt::ToolTipRole).toString(), recording);
    EXPECT_EQ(model.RecordingPath(0), recording);
    EXPECT_EQ(model.RecordingPath(1), QString());
}

TEST_P(Queries, LoadPassGivesTheTextAndTheArrivalOfEachLiveLine) {
    const QDateTime t = Day(5, 3);
    const QString text = PassText({"RU2VEZ", "S1 52 C4 2A 30", "noise", "M2 1A2 3F4"});
    // One arrival per line of text: the header at t, the S1 line at t + 1 s, the noise at t + 2 s,
    // and none for the M2 line. The S1 time comes back; the M2 record's comes back invalid.
    const qint64 id = Add(text, Day(5), {t, t.addSecs(1), t.addSecs(2), QDateTime()});
    const std::optional<ArchivedPass> pass = LoadPass(Reader(), id);
    ASSERT_TRUE(pass.has_value()) << Reader().Error().toStdString();
    EXPECT_EQ(pass->id, id);
    EXPECT_EQ(pass->text, text);
    EXPECT_EQ(pass->receivedUtc, Day(5));
    EXPECT_EQ(pass->station, "DL1abc");
    EXPECT_EQ(pass->satellite, "RU2VEZ (VEVID-E MOTHER)");
    // Only lines that filled a record carry a time back.
    EXPECT_EQ(pass->lineArrivals, (QList<QDateTime>{QDateTime(), t.addSecs(1)}));

    // An id with no row gives no pass and leaves a message in the connection's Error().
    EXPECT_FALSE(LoadPass(Reader(), id + 1000).has_value());
    EXPECT_FALSE(Reader().Error().isEmpty());
}

TEST_P(Queries, SatellitesAreListedOnceEach) {
    // Four passes: two on RU2VEZ and one without a satellite line. The empty name appears in the
    // list as its first entry, and RU2VEZ appears only once.
    Add(QStringLiteral("RU2VEZ"), Day(1));
    Add(QStringLiteral("M2 1A2 3F4"), Day(2));
    Add(QStringLiteral("DA2ROV"), Day(3));
    Add(QStringLiteral("RU2VEZ"), Day(4));
    QStringList satellites;
    ASSERT_TRUE(Satellites(Reader(), satellites)) << Reader().Error().toStdString();
    EXPECT_EQ(satellites,
              (QStringList{"", "DA2ROV (VEVID-E DAUGHTER)", "RU2VEZ (VEVID-E MOTHER)"}));
}

// Channel 0 reads M2 field 0 unscaled: the hexadecimal numbers are the values.
TEST_P(Queries, HistoryAggregatesAChannelPerPassWithItsFilters) {
    // Pass a has values 1, 3 and 0xB = 11: n 3, mean 15 / 3 = 5, min 1, max 11. Pass c has 0x10 =
    // 16 alone. Pass d has 2 and 4, mean 3. Pass b adds nothing.
    const qint64 a = Add(PassText({"RU2VEZ", "M2 001 0", "M2 003 0", "M2 00B 0"}), Day(1));
    Add(PassText({"RU2VEZ", "S1 52 C4 2A 30"}), Day(2)); // no M2 record: no point
    const qint64 c = Add(PassText({"DA2ROV", "M2 010 0"}), Day(3));
    const qint64 d = Add(PassText({"M2 002 0", "M2 004 0"}), Day(4));

    struct Case {
        const char* name;
        HistoryFilter filter;
        std::vector<std::tuple<qint64, int, double, double, double>>
            points; // id, n, mean, min, max
    };
    // Each filter starts from all (channel 0, no other limit) and changes one thing.
    HistoryFilter all;
    all.channel = 0;
    HistoryFilter range = all;
    range.fromUtc = Day(2);
    range.toUtc = Day(3); // inclusive
    HistoryFilter mother = all;
    mother.satellite = QStringLiteral("RU2VEZ (VEVID-E MOTHER)");
    HistoryFilter none = all;
    // The empty satellite picks the pass without a satellite line, d, the only such pass with an
    // M2 record.
    none.satellite = QString();
    HistoryFilter from = all;
    // One second after c's time, with no end: only d, a day later, is left.
    from.fromUtc = Day(3).addSecs(1);
    const Case cases[] = {
        {"All", all, {{a, 3, 5, 1, 11}, {c, 1, 16, 16, 16}, {d, 2, 3, 2, 4}}},
        {"Range", range, {{c, 1, 16, 16, 16}}},
        {"Satellite", mother, {{a, 3, 5, 1, 11}}},
        {"NoSatellite", none, {{d, 2, 3, 2, 4}}},
        {"OpenEnd", from, {{d, 2, 3, 2, 4}}},
    };
    // Points come back one per pass that has the channel's record, in time order, matching the
    // expected lists.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<HistoryPoint> points;
        ASSERT_TRUE(QueryHistory(Reader(), test.filter, points)) << Reader().Error().toStdString();
        ASSERT_EQ(points.size(), test.points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto& [id, n, mean, min, max] = test.points[i];
            EXPECT_EQ(points[i].passId, id);
            EXPECT_EQ(points[i].n, n);
            EXPECT_DOUBLE_EQ(points[i].mean, mean);
            EXPECT_EQ(points[i].min, min);
            EXPECT_EQ(points[i].max, max);
        }
    }
}

TEST_P(Queries, HistoryReadsTheChannelsOwnField) {
    // "Li-Ion Bat Voltage" is S2 field 3: raw 0x80 * 5 / 256 = 2.5 V.
    Add(PassText({"S2 01 02 03 80"}), Day(1));
    HistoryFilter filter;
    filter.channel = 13;
    std::vector<HistoryPoint> points;
    ASSERT_TRUE(QueryHistory(Reader(), filter, points));
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].mean, 2.5);
    EXPECT_EQ(points[0].receivedUtc, Day(1));
    // The same filter with channel 17 must make the query fail.
    filter.channel = 17;
    EXPECT_FALSE(QueryHistory(Reader(), filter, points));
}

TEST_P(Queries, RecordsCsvHasPassAndArrivalColumns) {
    const QDateTime live(QDate(2026, 12, 2), QTime(1, 2, 3), QTimeZone::utc());
    // The later pass (Day 2) gives no arrival for its M6 line and `live` for its S1 line. The
    // earlier pass (Day 1) gives no arrivals at all.
    const qint64 later =
        Add(PassText({"M6 0A1 3F2 2", "S1 52 C4 2A 30"}), Day(2), {QDateTime(), live});
    const qint64 earlier = Add(PassText({"m4 003 01f", "M2 1A2 3F4"}), Day(1));
    Add(PassText({"M2 1A2 40C"}), Day(3)); // not chosen
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString error;
    // Ids are asked later pass first, yet the file lists the earlier pass first. A record's
    // received_utc is its line's arrival when it has one, otherwise the pass's time: the S1 row
    // shows 01:02:03 and the M6 row shows noon.
    ASSERT_TRUE(WriteRecordsCsv(Reader(), {later, earlier}, out, error)) << error.toStdString();
    // 0x1A2 = 418, 0x3F4 = 1012, 0x0A1 = 161, 0x3F2 = 1010. The lower-case m4 line reads as M4
    // with 3 and 31. S1's 0x52 = 82 gives 82 * 5 / 256 = 1.6015625. Fields a record lacks are
    // written as 0.
    const QByteArray expected =
        "pass_id,received_utc,tag,record,field0,field1,field2,field3\n" +
        QByteArray::number(earlier) + ",2026-12-01T12:00:00.000Z,M2,1,418,1012,0,0\n" +
        QByteArray::number(earlier) + ",2026-12-01T12:00:00.000Z,M4,1,3,31,0,0\n" +
        QByteArray::number(later) +
        ",2026-12-02T01:02:03.000Z,S1,1,1.6015625,4.01408,0.86016,0.98304\n" +
        QByteArray::number(later) + ",2026-12-02T12:00:00.000Z,M6,1,161,1010,2,0\n";
    EXPECT_EQ(out.data().toStdString(), expected.toStdString());
}

// Every TEST_P of Queries runs once on SQLite and once on PostgreSQL, named by EngineName.
INSTANTIATE_TEST_SUITE_P(Engines, Queries, ::testing::Values(Engine::Sqlite, Engine::PostgreSql),
                         testing::EngineName);

TEST(HistoryChannels, AreTheValuePanelsWithCaptionsAndUnits) {
    const auto channels = HistoryChannels();
    // There are fifteen panel channels, and at least channel 2 is left out. So list index and
    // channel number differ: index 9 holds channel 11.
    ASSERT_EQ(channels.size(), 15u);
    for (const Channel* channel : channels)
        EXPECT_NE(channel->number, 2) << "channel 2 is not on the panel";
    EXPECT_EQ(channels[9]->number, 11);
    EXPECT_EQ(channels[9]->caption, u"Total Current");
    EXPECT_EQ(channels[9]->unit, u"mA");
}

TEST(HistoryCsv, OneRowPerPointInExactNumbers) {
    std::vector<HistoryPoint> points(2);
    points[0] = {QDateTime(QDate(2026, 12, 12), QTime(21, 4, 5), QTimeZone::utc()),
                 7,
                 "RU2VEZ (VEVID-E MOTHER)",
                 3,
                 0.1 + 0.2,
                 0.1,
                 2959.280303030303};
    // The second point has an empty satellite, written as an empty field. Its whole numbers are
    // written without decimals.
    points[1] = {QDateTime(QDate(2026, 12, 13), QTime(0, 0), QTimeZone::utc()), 9, "", 1, 4, 4, 4};
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // 0.1 + 0.2 must come out as 0.30000000000000004, text that reads back as the same double, not
    // a rounded 0.3.
    ASSERT_TRUE(WriteHistoryCsv(points, out));
    EXPECT_EQ(out.data().toStdString(),
              "received_utc,pass_id,satellite,n,mean,min,max\n"
              "2026-12-12T21:04:05.000Z,7,RU2VEZ (VEVID-E MOTHER),3,0.30000000000000004,0.1,"
              "2959.280303030303\n"
              "2026-12-13T00:00:00.000Z,9,,1,4,4,4\n");
}

TEST(Csv, FieldsAreQuotedOnlyWhenTheyMustBe) {
    // Only a comma, a double quote, a line feed or a carriage return makes a field quoted. Quotes
    // inside are doubled, and empty text stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"plain text", "plain text"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
    };
    for (const auto& [text, field] : cases)
        EXPECT_EQ(CsvField(QString::fromUtf8(text)).toStdString(), field);
}

TEST(SaveAtomically, WritesAllOrLeavesTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    QString error;
    // The first save makes the file with "old\n". The writer's bool decides whether the save
    // succeeds.
    ASSERT_TRUE(SaveAtomically(
        path, [](QIODevice& out, QString&) { return out.write("old\n") == 4; }, error));
    // A writer that fails halfway leaves the earlier file as it was.
    EXPECT_FALSE(SaveAtomically(
        path,
        [](QIODevice& out, QString& why) {
            // Bytes written before the writer fails must not reach the target path.
            out.write("partial");
            why = QStringLiteral("the archive went away");
            return false;
        },
        error));
    // The writer's own reason is passed out through error.
    EXPECT_EQ(error, "the archive went away");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "old\n");
    // No temporary or partial file is left next to out.csv.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.csv"});
    // A place that cannot take a file says why.
    error.clear();
    // /proc takes no new regular files, so the save fails and must give a message.
    EXPECT_FALSE(SaveAtomically(
        QStringLiteral("/proc/kestivo.csv"),
        [](QIODevice& out, QString&) { return out.write("x") == 1; }, error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
} // namespace kestivo::archive
