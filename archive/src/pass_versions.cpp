/*
 * Keeps a bounded history of each pass's text in pass_versions, with row ids that rise with
 * insertion and so stand for age. KeepVersion reads the newest version, adds a row only when the
 * text differs or a conflict asks for one, then trims the pass to kMaxVersionsPerPass rows.
 * LoadVersions returns them oldest first, ReplaceVersion rewrites one in place, and ReasonPhrase
 * turns a stored reason name into words for display.
 */
#include "kestivo/archive/pass_versions.h"

#include "kestivo/archive/archive_connection.h"
#include "kestivo/archive/pass_snapshot.h"

#include <QSqlQuery>
#include <QVariant>

namespace kestivo::archive {
namespace {

// The text of the newest version of `passId`, or nothing.
bool NewestVersion(ArchiveConnection& c, qint64 passId, qint64& id, QString& text) {
    // True means the query ran; id stays 0 when the pass has no versions, which KeepVersion reads
    // as "none yet".
    const auto q = c.Statement(QStringLiteral(
        "SELECT id, text FROM pass_versions WHERE pass_id = ? ORDER BY id DESC LIMIT 1"));
    if (!q)
        return false;
    q->bindValue(0, passId);
    if (!c.Exec(*q))
        return false;
    id = 0;
    if (q->next()) {
        id = q->value(0).toLongLong();
        text = q->value(1).toString();
    }
    q->finish();
    return true;
}

// Keeps the kMaxVersionsPerPass highest ids of the pass and deletes the rest: with a limit of 10
// and 11 rows, only the lowest id goes.
bool DropOldest(ArchiveConnection& c, qint64 passId) {
    const auto q = c.Statement(
        QStringLiteral("DELETE FROM pass_versions WHERE pass_id = ? AND id NOT IN (SELECT id FROM "
                       "pass_versions WHERE pass_id = ? ORDER BY id DESC LIMIT %1)")
            .arg(kMaxVersionsPerPass));
    if (!q)
        return false;
    q->bindValue(0, passId);
    q->bindValue(1, passId);
    return c.Exec(*q);
}

} // namespace

std::optional<QList<PassVersion>> LoadVersions(ArchiveConnection& c, qint64 passId) {
    if (!c.Open())
        return std::nullopt;
    QSqlQuery q(c.Database());
    q.setForwardOnly(true);
    if (!c.Prepare(q, QStringLiteral("SELECT id, saved_utc, station, reason, text FROM "
                                     "pass_versions WHERE pass_id = ? ORDER BY id")))
        return std::nullopt;
    q.bindValue(0, passId);
    if (!c.Exec(q))
        return std::nullopt;
    QList<PassVersion> versions;
    // Ordered by id, so the list runs oldest to newest.
    while (q.next())
        versions << PassVersion{q.value(0).toLongLong(), passId,
                                UtcText(FromTimeColumn(q.value(1))), q.value(2).toString(),
                                q.value(3).toString(),   q.value(4).toString()};
    return versions;
}

// Returns the id of the version holding `text` (the newest one when it already matches), or 0 on
// any failure.
qint64 KeepVersion(ArchiveConnection& c, qint64 passId, const QString& text, VersionReason reason,
                   const QString& station, const QString& now) {
    qint64 newest = 0;
    QString newestText;
    if (!NewestVersion(c, passId, newest, newestText))
        return 0;
    // A text kept beside another station's is a version of its own, which
    // later writes of that station update.
    if (newest != 0 && newestText == text && reason != VersionReason::Conflict)
        return newest;
    const auto q = c.Statement(
        QStringLiteral("INSERT INTO pass_versions (pass_id, saved_utc, station, reason, text) "
                       "VALUES (?, ?, ?, ?, ?) RETURNING id"));
    if (!q)
        return 0;
    q->bindValue(0, passId);
    q->bindValue(1, now);
    // A null string is bound as empty so the column receives '' rather than NULL.
    q->bindValue(2, station.isNull() ? QStringLiteral("") : station);
    q->bindValue(3, ReasonName(reason));
    q->bindValue(4, text.isNull() ? QStringLiteral("") : text);
    if (!c.Exec(*q))
        return 0;
    // RETURNING yields one row carrying the new id; without it the insert cannot be identified.
    if (!q->next()) {
        c.Fail(QStringLiteral("the new version got no id"));
        return 0;
    }
    const qint64 id = q->value(0).toLongLong();
    q->finish();
    // Trimming runs after the insert, so the new row is never the one dropped; a failed trim
    // returns 0 even though the row exists.
    return DropOldest(c, passId) ? id : 0;
}

bool ReplaceVersion(ArchiveConnection& c, qint64 passId, qint64 versionId, const QString& text,
                    const QString& now, bool& found) {
    const auto q = c.Statement(QStringLiteral(
        "UPDATE pass_versions SET text = ?, saved_utc = ? WHERE id = ? AND pass_id = ?"));
    if (!q)
        return false;
    q->bindValue(0, text.isNull() ? QStringLiteral("") : text);
    q->bindValue(1, now);
    q->bindValue(2, versionId);
    q->bindValue(3, passId);
    if (!c.Exec(*q))
        return false;
    // A version id of another pass matches no row, so found is false while the call still returns
    // true.
    found = q->numRowsAffected() > 0;
    return true;
}

QString ReasonPhrase(const QString& reasonName) {
    if (reasonName == ReasonName(VersionReason::Conflict))
        return QStringLiteral("written here while another station changed the pass");
    if (reasonName == ReasonName(VersionReason::Restore))
        return QStringLiteral("replaced by a restored version");
    if (reasonName == ReasonName(VersionReason::Edit))
        return QStringLiteral("before an edit removed text");
    // An unknown name is shown as it is stored.
    return reasonName;
}

} // namespace kestivo::archive
