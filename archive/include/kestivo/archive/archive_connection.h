// One connection to the archive, made, used and closed on one thread. Opening
// it prepares the session, creates the schema on first use and brings an
// older schema up to date.
#pragma once

#include "kestivo/archive/archive_location.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <memory>

class QSqlError;
class QSqlQuery;

namespace kestivo::archive {

struct ConnectionOptions {
    int busyTimeoutMs = 5000;      // how long a write waits for another writer's lock
    int connectTimeoutSeconds = 5; // PostgreSQL: how long to wait for the server
};

class ArchiveConnection {
public:
    // `purpose` names the connection in Qt's list (with a number that makes
    // the name unique across threads); nothing is opened yet.
    ArchiveConnection(ArchiveLocation location, const QString& purpose,
                      ConnectionOptions options = {});
    ~ArchiveConnection();
    ArchiveConnection(const ArchiveConnection&) = delete;
    ArchiveConnection& operator=(const ArchiveConnection&) = delete;

    // Opens the archive, or keeps it open; false with Error() set on failure.
    bool Open();
    // Closes and forgets the connection; the next Open() connects anew.
    void Close();
    bool IsOpen() const { return open_; }
    // SQLite: copies the passes written so far from the WAL file into the
    // archive file, without waiting for readers, so that a copy of the
    // archive file alone holds them once the program has ended. Nothing on
    // PostgreSQL or when closed.
    void Checkpoint();
    // False when the SQLite file this connection opened was deleted or
    // replaced since (the connection would go on writing into the old one);
    // always true on PostgreSQL.
    bool StillThere() const;

    Engine engine() const { return location_.engine; }
    const ArchiveLocation& Location() const { return location_; }
    QSqlDatabase& Database() { return db_; }
    // Why the last step failed, one line, never with the password.
    const QString& Error() const { return error_; }
    // True when the last failure was another session's lock: SQLite busy or
    // locked (also refused at once, where waiting could deadlock), or a
    // PostgreSQL lock not granted in time.
    bool LockedOut() const { return lockedOut_; }

    // A write transaction: on SQLite it takes the write lock at once, so two
    // writers queue up instead of failing halfway.
    bool Begin();
    bool Commit();
    void Rollback();

    // Runs a statement without parameters.
    bool Exec(const QString& sql);
    // A prepared statement kept while the connection is open, so that a
    // server parses it once; null with Error() set when it cannot be prepared.
    std::shared_ptr<QSqlQuery> Statement(const QString& sql);
    // Prepares `query` for `sql`; runs a prepared one. Both set Error() on failure.
    bool Prepare(QSqlQuery& query, const QString& sql);
    bool Exec(QSqlQuery& query);

    // Records `reason` (a failure outside a statement) as Error(); false.
    bool Fail(const QString& reason);
    // A statement's failure as Error(); false.
    bool Fail(const QSqlError& error);

private:
    bool Connect();
    bool PrepareSession();

    ArchiveLocation location_;
    ConnectionOptions options_;
    QString name_;
    QSqlDatabase db_;
    QHash<QString, std::shared_ptr<QSqlQuery>> statements_;
    bool open_ = false;
    QString error_;
    bool lockedOut_ = false;
    // The SQLite file as opened: device and inode.
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
};

} // namespace kestivo::archive
