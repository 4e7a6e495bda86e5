// The archive writer on both engines: the schema it makes, what a pass
// becomes, updates and deletions, failures of the database and two writers
// at once.
#include "archive_test_support.h"
#include "archived_pass.h"
#include "schema.h"

#include "kestivo/archive/archive_connection.h"
#include "kestivo/archive/archive_writer.h"
#include "kestivo/archive/decoded_pass.h"
#include "kestivo/archive/pass_queries.h"
#include "schema.h"

#include <QSignalSpy>
#include <QTimeZone>

#include <functional>

#include <gtest/gtest.h>

namespace kestivo::archive {
namespace {

using namespace std::chrono_literals;
using testing::ArchiveTest;
using testing::PassText;
using testing::QuickConfig;
using testing::SubmitAndWait;
using testing::TypedPass;
using testing::WaitFor;

// One header, one M2, two S1, one M4 written in lower case, one S2, one M6 and a noise line: six
// records over five tags.
const QString kSample = PassText({"RU2VEZ", "M2 1A2 3F4", "S1 52 C4 2A 30", "S1 60 C0 3E 36",
                                  "m4 003 01f", "S2 A8 21 54 D5", "M6 0A1 3F2 2", "E E T 5N QRM"});

class Writer : public ArchiveTest {
protected:
    QString VersionQuery() const {
        return GetParam() == Engine::Sqlite ? QStringLiteral("PRAGMA user_version")
                                            : QStringLiteral("SELECT version FROM kestivo_schema");
    }
    // Used to fake an older or newer archive by rewriting the stored layout number.
    QString SetVersion(int version) const {
        return GetParam() == Engine::Sqlite
                   ? QStringLiteral("PRAGMA user_version = %1").arg(version)
                   : QStringLiteral("UPDATE kestivo_schema SET version = %1").arg(version);
    }
    // table is spliced into the SQL as given; only fixed table names are passed.
    qint64 Count(const QString& table) {
        return Value(QStringLiteral("SELECT count(*) FROM ") + table).toLongLong();
    }
};

TEST_P(Writer, MakesTheSchemaWithItsVersionAndIndexes) {
    Probe();
    // Probe() opens the archive and makes the schema, so the stored number must be the current
    // layout.
    EXPECT_EQ(Value(VersionQuery()).toInt(), kSchemaVersion);
    // Every documented column is there.
    Rows(QStringLiteral("SELECT id, received_utc, station, satellite, source, text, m2_count, "
                        "s1_count, m4_count, s2_count, m6_count, updated_utc, audio_path FROM "
                        "passes"));
    Rows(QStringLiteral("SELECT pass_id, tag, record, field0, field1, field2, field3, "
                        "received_utc FROM records"));
    // The three index names are looked up in each engine's own catalog.
    const QString indexes = GetParam() == Engine::Sqlite
                                ? QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = "
                                                 "'index' AND name IN ('passes_by_time', "
                                                 "'passes_by_satellite', 'records_by_tag')")
                                : QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname "
                                                 "IN ('passes_by_time', 'passes_by_satellite', "
                                                 "'records_by_tag')");
    EXPECT_EQ(Value(indexes).toInt(), 3);
    // Opening it again changes nothing.
    CloseProbe();
    Probe();
    EXPECT_EQ(Value(VersionQuery()).toInt(), kSchemaVersion);
}

// Layout 2 takes a pass of any source kind (the source table names them, not
// the schema); reading one back of a kind the table does not have is refused
// with a message, never taken for typed text.
TEST_P(Writer, AnySourceKindIsStoredAndAnUnknownOneIsSaidOnRead) {
    Probe();
    // The row goes in by plain SQL with the kind 'sound-card', bypassing the writer.
    Exec(QStringLiteral("INSERT INTO passes (received_utc, station, satellite, source, text, "
                        "m2_count, s1_count, m4_count, s2_count, m6_count, updated_utc) VALUES "
                        "('2026-12-12T21:04:05Z', 'X', '', 'sound-card', 'M2 1A2 3F4', 1, 0, 0, "
                        "0, 0, '2026-12-12T21:04:05Z')"));
    const qint64 id = Value(QStringLiteral("SELECT max(id) FROM passes")).toLongLong();
    // The probe connection is closed before the reader opens the archive.
    CloseProbe();
    ArchiveConnection reader(location_, QStringLiteral("unknown-kind"));
    EXPECT_FALSE(LoadPass(reader, id).has_value());
    EXPECT_EQ(reader.Error(),
              QStringLiteral("pass %1 has source \"sound-card\", which this Kestivo does not know")
                  .arg(id));
}

TEST_P(Writer, StoresThePassWithItsRecords) {
    ArchiveWriter writer(QuickConfig(location_, QStringLiteral("DL1abc")));
    PassSnapshot pass = TypedPass(kSample);
    pass.receivedUtc = QDateTime(QDate(2026, 12, 12), QTime(21, 4, 5), QTimeZone::utc());
    // Taken before submitting, so updated_utc, stamped by the writer, cannot be earlier.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const qint64 id = SubmitAndWait(writer, pass);
    ASSERT_NE(id, 0);

    const auto rows = Rows(QStringLiteral(
        "SELECT id, received_utc, station, satellite, source, text, m2_count, s1_count, "
        "m4_count, s2_count, m6_count, updated_utc FROM passes"));
    ASSERT_EQ(rows.size(), 1);
    const QVariantList& row = rows.front();
    EXPECT_EQ(row[0].toLongLong(), id);
    EXPECT_EQ(FromTimeColumn(row[1]), pass.receivedUtc);
    EXPECT_EQ(row[2].toString(), "DL1abc");
    EXPECT_EQ(row[3].toString(), "RU2VEZ (VEVID-E MOTHER)");
    EXPECT_EQ(row[4].toString(), "typed");
    EXPECT_EQ(row[5].toString(), kSample);
    // kSample has one M2, two S1, and one each of M4, S2 and M6.
    EXPECT_EQ((QList<int>{row[6].toInt(), row[7].toInt(), row[8].toInt(), row[9].toInt(),
                          row[10].toInt()}),
              (QList<int>{1, 2, 1, 1, 1}));
    EXPECT_GE(FromTimeColumn(row[11]), before);

    const auto records = Rows(QStringLiteral(
        "SELECT pass_id, tag, record, field0, field1, field2, field3, received_utc FROM records "
        "ORDER BY tag, record"));
    // Ordered by tag then record: M2, M4, M6, S1 1, S1 2, S2. So index 3 is the first S1 record.
    ASSERT_EQ(records.size(), 6);
    // M2 1A2 3F4: satellite time 418 and 1012, the other fields 0.
    EXPECT_EQ(
        Texts(QStringLiteral("SELECT pass_id, tag, record, field0, field1, field2, field3, "
                             "received_utc FROM records WHERE tag = 'M2'")),
        (QList<QStringList>{{QString::number(id), "M2", "1", "418", "1012", "0", "0", "NULL"}}));
    for (const QVariantList& r : records) {
        EXPECT_EQ(r[0].toLongLong(), id);
        // This typed pass has no line arrivals, so every record's time must be NULL.
        EXPECT_TRUE(r[7].isNull());
    }
    // S1 52 ...: RSSI 82 * 5 / 256, stored to the last bit.
    EXPECT_EQ(records[3][1].toString(), "S1");
    EXPECT_EQ(records[3][2].toInt(), 1);
    EXPECT_EQ(records[3][3].toDouble(), 1.6015625);
    // Each stored field must equal DecodePass's double exactly. Records are matched by tag name
    // and record number, not by row order.
    const DecodedPass decoded = DecodePass(kSample);
    ASSERT_EQ(decoded.records.size(), records.size());
    for (const StoredRecord& r : decoded.records) {
        const auto stored = std::find_if(records.begin(), records.end(), [&](const auto& row) {
            return row[1].toString() == TagName(r.tag) && row[2].toInt() == r.record;
        });
        ASSERT_NE(stored, records.end()) << TagName(r.tag) << r.record;
        for (int f = 0; f < 4; ++f)
            EXPECT_EQ((*stored)[3 + f].toDouble(), r.field[static_cast<std::size_t>(f)])
                << TagName(r.tag) << r.record << " field" << f;
    }
}

TEST_P(Writer, LaterVersionsReplaceTheRowAndAllItsRecords) {
    ArchiveWriter writer(QuickConfig(location_));
    PassSnapshot pass = TypedPass(kSample);
    // pass.key is unchanged, so the second submission updates the same row and returns its id.
    const qint64 id = SubmitAndWait(writer, pass);
    pass.text = PassText({"DA2ROV", "S2 A8 21 54 D5"});
    pass.source = PassSource::Fldigi;
    EXPECT_EQ(SubmitAndWait(writer, pass), id);

    // One row whose text, satellite, source and counts come from the second version. The first
    // version's six records are gone, leaving only the one S2.
    EXPECT_EQ(Count(QStringLiteral("passes")), 1);
    EXPECT_EQ(
        Texts(QStringLiteral("SELECT text, satellite, source, s1_count, s2_count FROM passes")),
        (QList<QStringList>{{pass.text, "DA2ROV (VEVID-E DAUGHTER)", "fldigi", "0", "1"}}));
    EXPECT_EQ(Texts(QStringLiteral("SELECT tag, record FROM records")),
              (QList<QStringList>{{"S2", "1"}}));
}

TEST_P(Writer, AnEmptyPassHasNoRecords) {
    ArchiveWriter writer(QuickConfig(location_));
    // A text with no telemetry line still makes a pass row.
    SubmitAndWait(writer, TypedPass(PassText({"no telemetry here"})));
    EXPECT_EQ(Count(QStringLiteral("passes")), 1);
    EXPECT_EQ(Count(QStringLiteral("records")), 0);
}

TEST_P(Writer, LiveLinesKeepTheirArrivalTimes) {
    ArchiveWriter writer(QuickConfig(location_));
    PassSnapshot pass = TypedPass(PassText({"RU2VEZ", "S1 52 C4 2A 30", "S1 60 C0 3E 36"}));
    // A Follow pass with one arrival per line: t for the header, none for the first S1 line, t + 7
    // s for the second.
    pass.source = PassSource::Follow;
    const QDateTime t(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
    pass.lineArrivals = {t, QDateTime(), t.addSecs(7)};
    SubmitAndWait(writer, pass);
    const auto rows =
        Rows(QStringLiteral("SELECT record, received_utc FROM records ORDER BY record"));
    // Two S1 records. The header's time is dropped because the header fills no record; the first
    // record gets NULL and the second t + 7 s.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0][1].isNull());
    EXPECT_EQ(FromTimeColumn(rows[1][1]), t.addSecs(7));
}

TEST_P(Writer, ContinuesAnArchivedPassAndKeepsItsStation) {
    qint64 id = 0;
    {
        // The first writer is destroyed at the end of its block, before the second one opens the
        // archive.
        ArchiveWriter first(QuickConfig(location_, QStringLiteral("FIRST")));
        id = SubmitAndWait(first, TypedPass(kSample));
    }
    ArchiveWriter second(QuickConfig(location_, QStringLiteral("SECOND")));
    // A fresh snapshot, but archivedId ties it to the existing row. The station stays that of the
    // writer that made the row, and the extra M2 line makes m2_count 2.
    PassSnapshot reopened = TypedPass(kSample + QStringLiteral("\r\nM2 1A2 40C"));
    reopened.archivedId = id;
    EXPECT_EQ(SubmitAndWait(second, reopened), id);
    EXPECT_EQ(Texts(QStringLiteral("SELECT station, m2_count FROM passes")),
              (QList<QStringList>{{"FIRST", "2"}}));
}

TEST_P(Writer, RemovesPassesWithTheirRecords) {
    ArchiveWriter writer(QuickConfig(location_));
    PassSnapshot kept = TypedPass(kSample);
    PassSnapshot gone = TypedPass(kSample);
    const qint64 keptId = SubmitAndWait(writer, kept);
    const qint64 goneId = SubmitAndWait(writer, gone);
    // The spy is made before Remove so the signal cannot be missed. Its first argument is the list
    // of removed ids.
    QSignalSpy removed(&writer, &ArchiveWriter::PassesRemoved);
    writer.Remove({goneId});
    ASSERT_TRUE(WaitFor([&] { return removed.count() == 1; }));
    EXPECT_EQ(removed.front().front().value<QList<qint64>>(), QList<qint64>{goneId});
    EXPECT_EQ(Texts(QStringLiteral("SELECT DISTINCT pass_id FROM records")),
              (QList<QStringList>{{QString::number(keptId)}}));
    EXPECT_EQ(Count(QStringLiteral("passes")), 1);

    // The removed pass, edited again, is archived as a new row.
    gone.text += QStringLiteral("\r\nS1 01 02 03 04");
    // gone keeps its key, yet after Remove it is stored as a fresh row rather than tied to goneId.
    const qint64 again = SubmitAndWait(writer, gone);
    EXPECT_NE(again, goneId);
    EXPECT_NE(again, keptId);
    EXPECT_EQ(Count(QStringLiteral("passes")), 2);
}

// A pass taken back is as if never handed over: still queued, it is never
// written; written, its row and records go after the writes before it;
// the other passes stay. Either way nothing of it waits to be kept aside.
TEST_P(Writer, WithdrawnPassesLeaveNothingBehind) {
    for (const bool writtenFirst : {false, true}) {
        SCOPED_TRACE(writtenFirst ? "written before" : "still queued");
        // Both tables are emptied at the start of each round, so each round begins from an empty
        // archive with the schema in place.
        Probe();
        Exec(QStringLiteral("DELETE FROM records"));
        Exec(QStringLiteral("DELETE FROM passes"));
        CloseProbe();
        ArchiveWriter writer(QuickConfig(location_));
        const PassSnapshot kept = TypedPass(kSample);
        PassSnapshot gone = TypedPass(kSample + QStringLiteral("\r\nM2 001 0"));
        // kept is written first, so its id is known; it must survive the withdrawal.
        const qint64 keptId = SubmitAndWait(writer, kept);
        QSignalSpy removed(&writer, &ArchiveWriter::PassesRemoved);
        if (writtenFirst) {
            ASSERT_NE(SubmitAndWait(writer, gone), 0);
            // A later version queued and taken back with it.
            gone.text += QStringLiteral("\r\nS1 01 02 03 04");
            writer.Submit(gone);
        } else {
            writer.Submit(gone);
        }
        // Withdrawing by key must cover both a row already written and any version still queued.
        writer.Withdraw(gone.key);
        EXPECT_TRUE(writer.Flush(20s));
        // After Flush, nothing may stay queued, and nothing may be set aside as unwritten.
        EXPECT_EQ(writer.Pending(), 0);
        EXPECT_TRUE(writer.TakeUnwritten().isEmpty());
        // (A pass still queued may have been taken by the writer already:
        // then its row goes as a written one's does.)
        if (writtenFirst) {
            // A written pass must announce its removal through PassesRemoved. For a still-queued
            // pass the signal is not awaited.
            EXPECT_TRUE(WaitFor([&] { return removed.count() == 1; }));
        }
        EXPECT_EQ(Texts(QStringLiteral("SELECT id, text FROM passes")),
                  (QList<QStringList>{{QString::number(keptId), kSample}}));
        EXPECT_EQ(Texts(QStringLiteral("SELECT DISTINCT pass_id FROM records")),
                  (QList<QStringList>{{QString::number(keptId)}}));
    }
}

TEST_P(Writer, FlushWritesEverythingQueuedBeforeItReturns) {
    std::vector<PassSnapshot> passes;
    {
        ArchiveWriter writer(QuickConfig(location_));
        for (int i = 0; i < 20; ++i) {
            // Each pass is kSample plus one M2 line, so six records become seven; 20 passes make
            // 140.
            passes.push_back(TypedPass(kSample + QStringLiteral("\r\nM2 %1 1").arg(i)));
            writer.Submit(passes.back());
        }
        // Flush must not return true until all 20 are written. The counts are read after the
        // writer is destroyed.
        EXPECT_TRUE(writer.Flush(20s));
        EXPECT_EQ(writer.Pending(), 0);
    }
    EXPECT_EQ(Count(QStringLiteral("passes")), 20);
    EXPECT_EQ(Count(QStringLiteral("records")), 20 * 7);
}

// An archive written by a later program is neither read nor changed.
TEST_P(Writer, RefusesANewerLayout) {
    Probe();
    CloseProbe();
    // The number is changed after the schema exists and the probe is closed, so the writer meets
    // an existing archive of layout 99.
    Exec(SetVersion(99));
    ArchiveWriter writer(QuickConfig(location_));
    QSignalSpy unavailable(&writer, &ArchiveWriter::Unavailable);
    writer.Submit(TypedPass(kSample));
    // The pass can never be written, so a short Flush fails instead of waiting.
    EXPECT_FALSE(writer.Flush(300ms));
    ASSERT_TRUE(WaitFor([&] { return unavailable.count() >= 1; }));
    EXPECT_EQ(
        unavailable.front().front().toString(),
        QStringLiteral(
            "archive unavailable: the archive has layout 99, newer than this Kestivo reads (%1)")
            .arg(kSchemaVersion));
    // The stored number and the empty passes table are left as they were.
    EXPECT_EQ(Value(VersionQuery()).toInt(), 99);
    EXPECT_EQ(Count(QStringLiteral("passes")), 0);
}

// A pass heard from a sound card keeps its recording's path; a later version
// of the pass without one (a continued pass) leaves it as it was.
TEST_P(Writer, StoresTheRecordingOfAPass) {
    ArchiveWriter writer(QuickConfig(location_));
    PassSnapshot pass = TypedPass(kSample);
    // The audio source is found by its kind name, "audio", which is also what the source column
    // stores.
    pass.source = *SourceOfKind(QStringLiteral("audio"));
    pass.audioPath = QStringLiteral("/data/kestivo/audio/2026-12-13T14-05-09Z.flac");
    const qint64 id = SubmitAndWait(writer, pass);
    ASSERT_NE(id, 0);
    // The second version carries no path and must not clear the stored one.
    pass.audioPath.clear();
    pass.text += QStringLiteral("\r\nM2 1A2 3F4");
    SubmitAndWait(writer, pass);
    EXPECT_EQ(Texts(QStringLiteral("SELECT source, audio_path FROM passes")),
              (QList<QStringList>{{"audio", "/data/kestivo/audio/2026-12-13T14-05-09Z.flac"}}));
    // A third, new pass without a path stores NULL. The count is 1 because the first pass keeps
    // its path.
    SubmitAndWait(writer, TypedPass(kSample));
    EXPECT_EQ(Value(QStringLiteral("SELECT count(*) FROM passes WHERE audio_path IS NULL")).toInt(),
              1);
}

// An archive of the layout before recordings (its passes without
// audio_path) gains the column, its passes kept, when it is next written.
TEST_P(Writer, MigratesTheLayoutBeforeRecordings) {
    Probe();
    // The row is made under the current layout. Then audio_path and the summaries table are
    // dropped and the number lowered, imitating an archive one layout before recordings.
    Exec(QStringLiteral("INSERT INTO passes (received_utc, station, satellite, source, text, "
                        "m2_count, s1_count, m4_count, s2_count, m6_count, updated_utc) VALUES "
                        "('2026-12-12T21:04:05Z', 'X', '', 'fldigi', 'M2 1A2 3F4', 1, 0, 0, "
                        "0, 0, '2026-12-12T21:04:05Z')"));
    Exec(QStringLiteral("ALTER TABLE passes DROP COLUMN audio_path"));
    Exec(QStringLiteral("DROP TABLE pass_summaries")); // a later layout's
    Exec(SetVersion(kAudioPathLayout - 1));
    CloseProbe();

    ArchiveWriter writer(QuickConfig(location_));
    PassSnapshot pass = TypedPass(kSample);
    pass.audioPath = QStringLiteral("/rec/a.flac");
    // The first write migrates: audio_path and the current number are back, and the old row's
    // audio_path is NULL.
    ASSERT_NE(SubmitAndWait(writer, pass), 0);
    EXPECT_EQ(Value(VersionQuery()).toInt(), kSchemaVersion);
    EXPECT_EQ(
        Texts(QStringLiteral("SELECT source, text, audio_path FROM passes ORDER BY id")),
        (QList<QStringList>{{"fldigi", "M2 1A2 3F4", "NULL"}, {"typed", kSample, "/rec/a.flac"}}));
}

// Each pass's summary of its records, as the writer keeps it, and as the
// records themselves give it; both ordered alike.
const char* const kSummaries =
    "SELECT pass_id, tag, n, mean0, low0, high0, mean1, low1, high1, mean2, low2, high2, mean3, "
    "low3, high3 FROM pass_summaries ORDER BY pass_id, tag";
// Computed straight from records in the same order, so at every step the two queries must give
// identical rows, numbers included.
const char* const kSummariesFromRecords =
    "SELECT pass_id, tag, count(*), avg(field0), min(field0), max(field0), avg(field1), "
    "min(field1), max(field1), avg(field2), min(field2), max(field2), avg(field3), min(field3), "
    "max(field3) FROM records GROUP BY pass_id, tag ORDER BY pass_id, tag";

// The summaries follow every change of a pass's records: new passes, an
// edit that changes them, one that removes them all and one that brings
// them back, a withdrawal and a removal.
TEST_P(Writer, SummariesFollowEveryChangeOfTheRecords) {
    // a (kSample) has records under five tags and b under two (M2, M6), giving the 5 + 2 summaries
    // of the first step.
    ArchiveWriter writer(QuickConfig(location_));
    PassSnapshot a = TypedPass(kSample);
    PassSnapshot b = TypedPass(PassText({"DA2ROV", "M2 001 002", "M2 003 004", "M6 0A1 3F2 2"}));
    qint64 aId = 0;
    // Both the withdrawal and the removal say what they removed.
    QSignalSpy removed(&writer, &ArchiveWriter::PassesRemoved);
    struct Step {
        const char* name;
        std::function<void()> run;
        int summaries; // rows expected
    };
    const Step steps[] = {
        {"two new passes",
         [&] {
             aId = SubmitAndWait(writer, a);
             SubmitAndWait(writer, b);
         },
         5 + 2},
        {"an edit changes the records",
         [&] {
             // After this edit a has only S1 records: one summary for a, plus b's two.
             a.text = PassText({"RU2VEZ", "S1 52 C4 2A 30", "S1 01 02 03 04"});
             SubmitAndWait(writer, a);
         },
         1 + 2},
        {"an edit leaves no records",
         [&] {
             a.text = PassText({"RU2VEZ"});
             SubmitAndWait(writer, a);
         },
         2},
        {"an earlier text restored",
         [&] {
             a.text = kSample;
             // Restoring kSample, with the empty text noted as an earlier version, brings back a's
             // five summaries.
             a.earlierTexts = {{PassText({"RU2VEZ"}), VersionReason::Restore}};
             SubmitAndWait(writer, a);
         },
         5 + 2},
        {"a withdrawal",
         [&] {
             // Withdrawing b drops its row and its two summaries, and brings the spy's count to 1.
             writer.Withdraw(b.key);
             ASSERT_TRUE(WaitFor([&] { return removed.count() == 1; }));
         },
         5},
        {"a removal",
         [&] {
             writer.Remove({aId});
             ASSERT_TRUE(WaitFor([&] { return removed.count() == 2; }));
         },
         0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The steps run in order on one archive, so each step's expected count builds on the steps
        // before it.
        step.run();
        const QList<QStringList> summaries = Texts(QString::fromLatin1(kSummaries));
        EXPECT_EQ(summaries.size(), step.summaries);
        // Each summary row must match the aggregation of the records at that moment, compared as
        // text.
        EXPECT_EQ(summaries, Texts(QString::fromLatin1(kSummariesFromRecords)));
    }
}

// An archive of the layout before the summaries gains them, made from the
// records it holds, when it is next opened.
TEST_P(Writer, MigratesTheLayoutBeforeSummaries) {
    {
        // The writer is closed at the end of its block, before the probe rewrites the layout.
        ArchiveWriter writer(QuickConfig(location_));
        SubmitAndWait(writer, TypedPass(kSample));
    }
    Probe();
    Exec(QStringLiteral("DROP TABLE pass_summaries"));
    // Dropping the table and lowering the number to kPassSummaryLayout - 1 imitates the layout
    // before summaries.
    Exec(SetVersion(kPassSummaryLayout - 1));
    CloseProbe();

    // Opening again migrates: the five summaries of kSample are made from the records already
    // stored.
    Probe();
    EXPECT_EQ(Value(VersionQuery()).toInt(), kSchemaVersion);
    const QList<QStringList> summaries = Texts(QString::fromLatin1(kSummaries));
    EXPECT_EQ(summaries.size(), 5);
    EXPECT_EQ(summaries, Texts(QString::fromLatin1(kSummariesFromRecords)));
}

// Every TEST_P of Writer runs once on SQLite and once on PostgreSQL, named by EngineName.
INSTANTIATE_TEST_SUITE_P(Engines, Writer, ::testing::Values(Engine::Sqlite, Engine::PostgreSql),
                         testing::EngineName);

} // namespace
} // namespace kestivo::archive
