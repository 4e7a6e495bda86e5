// One pass as it stands at a moment: what the archive writes. The current
// pass of the window, a file read in, and the live sources all hand their
// passes to the writer in this form.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace kestivo::archive {

// Where the text of a pass came from: a kind of the source table
// (kestivo/source_kinds.h), stored as the row's archive name.
struct PassSource {
    QString name; // the archive name
    bool operator==(const PassSource&) const = default;

    // The kinds the archive itself makes passes of, and the live sources of
    // the table's first rows.
    static const PassSource Typed;
    static const PassSource File;
    static const PassSource Follow;
    static const PassSource Fldigi;
};
inline const PassSource PassSource::Typed{QStringLiteral("typed")};
inline const PassSource PassSource::File{QStringLiteral("file")};
inline const PassSource PassSource::Follow{QStringLiteral("follow")};
inline const PassSource PassSource::Fldigi{QStringLiteral("fldigi")};

// The name the archive stores: "typed", "file", "follow", "fldigi", ...
QString SourceName(const PassSource& source);
// The source of that archive name when the source table has a row for it,
// else nothing.
std::optional<PassSource> SourceFromName(const QString& name);
// The source of the table row of kind `kind` (TextSource::kind()), or
// nothing.
std::optional<PassSource> SourceOfKind(const QString& kind);

// A pass in this program run. Every version of one pass carries the same key;
// the writer turns the first version into a row and each later one into an
// update of that row.
using PassKey = quint64;
// A key no other pass of this run has (thread-safe).
PassKey NewPassKey();

struct PassSnapshot {
    PassKey key = 0;
    // The archived row this pass continues (a pass opened from the archive);
    // 0 for a pass that gets a row of its own on its first write.
    qint64 archivedId = 0;
    QDateTime receivedUtc; // when the pass began (a file: its modification time)
    PassSource source = PassSource::Typed;
    QString text; // exactly as in the box, lines separated by CR LF
    // When each line of `text` arrived from a live source, by line number
    // (lines split at CR LF as the decoder splits them). Empty, shorter than
    // the text, or an invalid time: the line did not arrive live. A stored
    // record takes the time of the line it was decoded from.
    QList<QDateTime> lineArrivals;
    // The recording of the pass (a FLAC file of the audio it was decoded
    // from); empty: none, or the one archived stays.
    QString audioPath{};
};

// The archive's time form: ISO 8601 UTC to the second, "2026-12-12T21:04:05Z".
QString UtcText(const QDateTime& time);
// Reads that form back (invalid for anything else).
QDateTime FromUtcText(const QString& text);

} // namespace kestivo::archive
