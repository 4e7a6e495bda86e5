// One pass as it stands at a moment: what the archive writes. The current
// pass of the window, a file read in, and the live sources all hand their
// passes to the writer in this form.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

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
    static const PassSource AudioFile; // a recording decoded by the window
};
inline const PassSource PassSource::Typed{QStringLiteral("typed")};
inline const PassSource PassSource::File{QStringLiteral("file")};
inline const PassSource PassSource::Follow{QStringLiteral("follow")};
inline const PassSource PassSource::Fldigi{QStringLiteral("fldigi")};
inline const PassSource PassSource::AudioFile{QStringLiteral("audio-file")};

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

// Why an earlier text of a pass was kept as one of its versions.
enum class VersionReason {
    Edit,     // an edit removed text from it
    Conflict, // another station had changed the pass: this station's text
    Restore,  // the operator restored an earlier version over it
};
// The archive's name of a reason: "edit", "conflict", "restore".
QString ReasonName(VersionReason reason);

struct EarlierText {
    QString text; // CR LF line breaks
    VersionReason reason = VersionReason::Edit;
    bool operator==(const EarlierText&) const = default;
};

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
    // Earlier texts of this pass, oldest first, to keep as its versions
    // when this version is written (a text an edit removed from). The writer
    // gathers those of versions that a newer one replaced before they were
    // written, so none is lost.
    QList<EarlierText> earlierTexts;
    // The text of the archived row `archivedId` as this program read it
    // (a pass opened from the archive). When the row holds another text by
    // the time this version is written, another station changed it: the
    // row keeps that text and this one becomes a version. None: not checked.
    std::optional<QString> seenText;
    // A pass read from a file: its text as read. An archived pass of the
    // same source, time and that text is this pass: it is reopened (and
    // updated when the text changed since), not archived a second time.
    std::optional<QString> reopens;
    // The recording of the pass (a FLAC file of the audio it was decoded
    // from); empty: none, or the one archived stays.
    QString audioPath{};
};

// The archive's time form, the one every time Kestivo writes has: ISO 8601
// UTC to the millisecond, "2026-12-12T21:04:05.123Z" (what kestivo-decode
// prints). SQLite stores it as text, which sorts as the times do;
// PostgreSQL stores timestamptz, to which it is bound as text.
QString UtcText(const QDateTime& time);
// Reads that form back, and the whole seconds of older archives
// ("2026-12-12T21:04:05Z"); invalid for anything else.
QDateTime FromUtcText(const QString& text);
// A time column as read: a time (PostgreSQL), the text above (SQLite);
// invalid for NULL.
QDateTime FromTimeColumn(const QVariant& value);

} // namespace kestivo::archive
