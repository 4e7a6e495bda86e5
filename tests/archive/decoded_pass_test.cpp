/*
 * Tests DecodePass, which turns a pass's text into a satellite label, a count of lines per tag and
 * a list of stored records. Each record can carry the arrival time of the line it came from. The
 * first test compares the result with what DecodeTelemetryText leaves in a TelemetryState for the
 * same text. The others check empty text, how arrivals match lines by index, and arrivals of lines
 * past the 100 stored records, where counts keep rising.
 */
#include "archive_test_support.h"

#include "kestivo/archive/decoded_pass.h"
#include "kestivo/decoder.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

namespace kestivo::archive {
namespace {

using testing::PassText;

// Gives UTC arrival times on one fixed day that differ only in the second, so arrivals can be
// named by number.
QDateTime At(int second) {
    return QDateTime(QDate(2026, 12, 12), QTime(21, 4, second), QTimeZone::utc());
}

// The archive keeps what the decoder keeps: every stored record of every
// table, the counts past 100 and the label of the last call sign.
TEST(DecodedPass, HoldsTheDecodersTablesCountsAndLabel) {
    QStringList lines{QStringLiteral("DA2ROV"), QStringLiteral("m2 1a2 3f4"),
                      QStringLiteral("E E T 5N QRM"), QStringLiteral("M6 0A1 3F2 2")};
    for (int i = 0; i < 150; ++i)
        lines << QStringLiteral("S1 %1 C4 2A 30").arg(i % 200, 2, 16, QLatin1Char('0'));
    // The empty last entry makes the joined text end with a line break, and RU2VEZ, as the last
    // call sign, sets the label.
    lines << QStringLiteral("RU2VEZ") << QStringLiteral("S2 A8 21 54 D5") << QString();
    const QString text = lines.join(QStringLiteral("\r\n"));

    const DecodedPass pass = DecodePass(text);
    auto state = std::make_unique<TelemetryState>();
    DecodeTelemetryText(*state, std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                    static_cast<std::size_t>(text.size())));

    EXPECT_EQ(pass.satellite, "RU2VEZ (VEVID-E MOTHER)");
    EXPECT_EQ(pass.counts, (std::array<std::int32_t, kTagCount>{1, 150, 0, 1, 1}));
    // S1 has 150 lines but only 100 stored records, so the sum is 103 while counts[1] stays 150.
    ASSERT_EQ(pass.records.size(), 1u + 100u + 1u + 1u);
    std::size_t next = 0;
    // Records must come grouped by tag in kAllTags order, numbered from 1 within each tag.
    for (Tag tag : kAllTags) {
        for (int n = 1; n <= state->StoredRecords(tag); ++n, ++next) {
            const StoredRecord& got = pass.records[next];
            EXPECT_EQ(got.tag, tag);
            EXPECT_EQ(got.record, n);
            EXPECT_EQ(got.field, state->Table(tag).Record(n).field) << TagName(tag) << n;
            EXPECT_FALSE(got.receivedUtc.isValid());
        }
    }
    // S1 record 1 is "S1 00 C4 2A 30": RSSI 0, GPS X 196 * 4.096 / 200.
    EXPECT_EQ(pass.records[1].field[0], 0.0);
    EXPECT_DOUBLE_EQ(pass.records[1].field[1], 4.01408);
}

TEST(DecodedPass, EmptyTextHasNothing) {
    const DecodedPass pass = DecodePass(QString());
    EXPECT_EQ(pass.satellite, "");
    EXPECT_EQ(pass.counts, (std::array<std::int32_t, kTagCount>{}));
    EXPECT_TRUE(pass.records.empty());
}

// Each record takes the arrival time of the line it was decoded from; lines
// without a time, call signs and noise take none and give none.
TEST(DecodedPass, RecordsTakeTheArrivalOfTheirLine) {
    QStringList lines{QStringLiteral("RU2VEZ"),         QStringLiteral("M2 1A2 3F4"),
                      QStringLiteral("noise"),          QStringLiteral("S1 52 C4 2A 30"),
                      QStringLiteral("s1 60 c0 3e 36"), QStringLiteral("S16EBA583D"),
                      QStringLiteral("M2 1A2 40C")};
    for (int i = 0; i < 100; ++i)
        lines << QStringLiteral("S1 01 02 03 04");
    const QList<QDateTime> arrivals{At(0), At(1), At(2), At(3), QDateTime(), At(5)};
    const DecodedPass pass = DecodePass(lines.join(QStringLiteral("\r\n")), arrivals);

    auto timeOf = [&](Tag tag, int record) {
        for (const StoredRecord& r : pass.records)
            if (r.tag == tag && r.record == record)
                return r.receivedUtc;
        ADD_FAILURE() << "no record " << TagName(tag) << ' ' << record;
        return QDateTime();
    };
    EXPECT_EQ(timeOf(Tag::M2, 1), At(1));
    EXPECT_EQ(timeOf(Tag::S1, 1), At(3));
    EXPECT_FALSE(timeOf(Tag::S1, 2).isValid());
    EXPECT_EQ(timeOf(Tag::S1, 3), At(5));
    // Lines beyond the list of arrivals did not arrive live.
    EXPECT_FALSE(timeOf(Tag::M2, 2).isValid());
    EXPECT_FALSE(timeOf(Tag::S1, 100).isValid());
}

TEST(DecodedPass, ArrivalOfALineBeyondTheHundredthGoesNowhere) {
    QStringList lines;
    QList<QDateTime> arrivals;
    for (int i = 0; i < 101; ++i) {
        lines << QStringLiteral("M4 003 01F");
        // Taking i % 60 keeps the second valid; the 101st line's At(40) must not replace the 100th
        // record's At(39).
        arrivals << At(i % 60);
    }
    const DecodedPass pass = DecodePass(lines.join(QStringLiteral("\r\n")), arrivals);
    ASSERT_EQ(pass.records.size(), 100u);
    EXPECT_EQ(pass.counts[static_cast<std::size_t>(Tag::M4)], 101);
    EXPECT_EQ(pass.records.back().receivedUtc, At(99 % 60));
}

} // namespace
} // namespace kestivo::archive
