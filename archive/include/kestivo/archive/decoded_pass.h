// What the archive stores of a pass's text besides the text itself: the
// satellite label, the count of lines per tag and the stored records, exactly
// as the decoder leaves them.
#pragma once

#include "kestivo/telemetry_state.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <vector>

namespace kestivo::archive {

struct StoredRecord {
    Tag tag = Tag::M2;
    int record = 1; // 1 to 100
    std::array<double, 4> field{};
    QDateTime receivedUtc; // invalid unless the line arrived live
};

struct DecodedPass {
    QString satellite;                            // "" when the text names none
    std::array<std::int32_t, kTagCount> counts{}; // lines per tag, in kAllTags order
    std::vector<StoredRecord> records;            // tag by tag, record numbers rising
};

// A line of a text that fills a stored record.
struct RecordLine {
    qsizetype line = 0; // line number, from 0, lines split at CR LF
    Tag tag = Tag::M2;
    int record = 1; // 1 to 100
};

// The lines of `text` (CR LF breaks) that fill stored records, in order:
// the decoder's own rules, line by line.
std::vector<RecordLine> RecordLines(const QString& text);

// Decodes `text` (CR LF line breaks). `lineArrivals` gives the arrival time
// of each line by line number (see PassSnapshot); each record takes the time
// of the line it was decoded from.
DecodedPass DecodePass(const QString& text, const QList<QDateTime>& lineArrivals = {});

} // namespace kestivo::archive
