// Two stations writing to one archive at the same time, starting on an empty
// one: every pass ends up whole, once, with its own station and records.
#include "archive_test_support.h"

#include "kestivo/archive/archive_writer.h"
#include "kestivo/archive/decoded_pass.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>

namespace kestivo::archive {
namespace {

using namespace std::chrono_literals;
using testing::ArchiveTest;
using testing::TypedPass;

// Pass `n` of a station, in version `v`: the marker line names both, and the
// number of S1 and M2 lines differs from pass to pass and version to version.
QString VersionText(const QString& station, int n, int v) {
    QStringList lines{QStringLiteral("%1 pass %2 version %3").arg(station).arg(n).arg(v),
                      QStringLiteral("RU2VEZ")};
    for (int i = 0; i < (n % 7) + v + 1; ++i)
        lines << QStringLiteral("S1 %1 C4 2A %2").arg(i + 16, 2, 16).arg(n + 16, 2, 16);
    for (int i = 0; i < v; ++i)
        lines << QStringLiteral("M2 %1 3F4").arg(n + 256, 3, 16);
    return lines.join(QStringLiteral("\r\n"));
}

class TwoWriters : public ArchiveTest {};

TEST_P(TwoWriters, NeitherLosesNorMixesAPass) {
    constexpr int kPasses = 15;
    constexpr int kVersions = 3;
    WriterConfig configA = testing::QuickConfig(location_, QStringLiteral("STATION-A"));
    WriterConfig configB = testing::QuickConfig(location_, QStringLiteral("STATION-B"));
    // Waiting for each other is the normal case here, not an outage.
    configA.connection.busyTimeoutMs = configB.connection.busyTimeoutMs = 10000;
    ArchiveWriter a(configA);
    ArchiveWriter b(configB);
    QSignalSpy outagesA(&a, &ArchiveWriter::Unavailable);
    QSignalSpy outagesB(&b, &ArchiveWriter::Unavailable);

    std::map<QString, QString> expected; // final text -> station
    std::vector<PassSnapshot> passesA, passesB;
    for (int n = 0; n < kPasses; ++n) {
        passesA.push_back(TypedPass(QString()));
        passesB.push_back(TypedPass(QString()));
    }
    for (int v = 0; v < kVersions; ++v) {
        for (int n = 0; n < kPasses; ++n) {
            passesA[n].text = VersionText(QStringLiteral("A"), n, v);
            passesB[n].text = VersionText(QStringLiteral("B"), n, v);
            a.Submit(passesA[n]);
            b.Submit(passesB[n]);
        }
    }
    for (int n = 0; n < kPasses; ++n) {
        expected[passesA[n].text] = QStringLiteral("STATION-A");
        expected[passesB[n].text] = QStringLiteral("STATION-B");
    }
    EXPECT_TRUE(a.Flush(60s));
    EXPECT_TRUE(b.Flush(60s));
    QCoreApplication::processEvents();
    for (const QSignalSpy* outages : {&outagesA, &outagesB})
        EXPECT_EQ(outages->count(), 0)
            << "first outage: " << outages->value(0).value(0).toString().toStdString();

    const auto rows =
        Rows(QStringLiteral("SELECT id, station, text, s1_count, m2_count FROM passes"));
    ASSERT_EQ(rows.size(), 2 * kPasses);
    qint64 totalRecords = 0;
    for (const QVariantList& row : rows) {
        const QString text = row[2].toString();
        ASSERT_TRUE(expected.count(text))
            << "a version that is not the last: " << text.toStdString();
        EXPECT_EQ(row[1].toString(), expected[text]);
        expected.erase(text);
        const DecodedPass decoded = DecodePass(text);
        EXPECT_EQ(row[3].toInt(), decoded.counts[1]);
        EXPECT_EQ(row[4].toInt(), decoded.counts[0]);
        // The row's records are exactly those of its own text.
        const auto records =
            Texts(QStringLiteral("SELECT tag, record, field0, field1, field3 FROM records WHERE "
                                 "pass_id = %1 ORDER BY tag, record")
                      .arg(row[0].toLongLong()));
        ASSERT_EQ(records.size(), static_cast<qsizetype>(decoded.records.size()));
        for (const StoredRecord& r : decoded.records) {
            const QStringList want{QString::fromLatin1(TagName(r.tag)), QString::number(r.record),
                                   QVariant(r.field[0]).toString(), QVariant(r.field[1]).toString(),
                                   QVariant(r.field[3]).toString()};
            EXPECT_TRUE(records.contains(want)) << want.join(' ').toStdString();
        }
        totalRecords += records.size();
    }
    EXPECT_TRUE(expected.empty());
    EXPECT_EQ(Value(QStringLiteral("SELECT count(*) FROM records")).toLongLong(), totalRecords);
}

INSTANTIATE_TEST_SUITE_P(Engines, TwoWriters, ::testing::Values(Engine::Sqlite, Engine::PostgreSql),
                         testing::EngineName);

} // namespace
} // namespace kestivo::archive
