// The earlier texts of a pass: kept when an edit removes text from it, when
// another station had changed it, or when an earlier one is restored over
// it. A pass keeps at most kMaxVersionsPerPass of them; the oldest go first.
#pragma once

#include "kestivo/archive/pass_snapshot.h"

#include <QList>
#include <QString>

#include <optional>

namespace kestivo::archive {

class ArchiveConnection;

inline constexpr int kMaxVersionsPerPass = 20;

struct PassVersion {
    qint64 id = 0;
    qint64 passId = 0;
    QString savedUtc; // when it was kept, in the archive's time form
    QString station;  // the station that kept it
    QString reason;   // ReasonName()
    QString text;     // CR LF line breaks
};

// The versions of pass `passId`, oldest first; nothing with the
// connection's Error() on failure.
std::optional<QList<PassVersion>> LoadVersions(ArchiveConnection& connection, qint64 passId);

// Within a write transaction: keeps `text` as a version of `passId`
// (unless the newest version already holds it, but for a conflict's text) and drops the oldest
// beyond the bound. Returns the version's id (the newest one's when it was already there), 0 with
// Error() on failure.
qint64 KeepVersion(ArchiveConnection& connection, qint64 passId, const QString& text,
                   VersionReason reason, const QString& station, const QString& now);

// Within a write transaction: version `versionId` of `passId` now holds
// `text`. False with Error() on failure; `found` false when it is gone.
bool ReplaceVersion(ArchiveConnection& connection, qint64 passId, qint64 versionId,
                    const QString& text, const QString& now, bool& found);

// A phrase for a reason in the window: "removed by an edit", ...
QString ReasonPhrase(const QString& reasonName);

} // namespace kestivo::archive
