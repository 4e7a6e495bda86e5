#include "kestivo/archive/archive_connection.h"

#include "schema.h"

#include "kestivo/native_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace kestivo::archive {
namespace {

QString UniqueName(const QString& purpose) {
    static std::atomic<int> next{1};
    return QStringLiteral("kestivo-archive-%1-%2").arg(purpose).arg(next.fetch_add(1));
}

} // namespace

ArchiveConnection::ArchiveConnection(ArchiveLocation location, const QString& purpose,
                                     ConnectionOptions options)
    : location_(std::move(location)), options_(options), name_(UniqueName(purpose)) {}

ArchiveConnection::~ArchiveConnection() {
    Close();
}

bool ArchiveConnection::Open() {
    if (open_)
        return true;
    error_.clear();
    if (!Connect() || !PrepareSession() || !EnsureSchema(*this)) {
        const QString why = error_;
        Close();
        error_ = why;
        return false;
    }
    if (location_.engine == Engine::Sqlite) {
        // The file as opened (made by the statements above if it was new).
        const std::optional<files::FileStamp> stamp = files::Stamp(location_.sqliteFile);
        device_ = stamp ? stamp->device : 0;
        inode_ = stamp ? stamp->inode : 0;
    }
    open_ = true;
    return true;
}

bool ArchiveConnection::Connect() {
    if (location_.engine == Engine::Sqlite) {
        const QString folder = QFileInfo(location_.sqliteFile).absolutePath();
        if (!QDir().mkpath(folder))
            return Fail(QStringLiteral("cannot create the folder %1").arg(folder));
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db_.setDatabaseName(location_.sqliteFile);
        db_.setConnectOptions(
            QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(options_.busyTimeoutMs));
    } else {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
        db_.setHostName(location_.host);
        db_.setPort(location_.port);
        db_.setUserName(location_.user);
        db_.setPassword(location_.password);
        db_.setDatabaseName(location_.database);
        db_.setConnectOptions(
            QStringLiteral("connect_timeout=%1").arg(options_.connectTimeoutSeconds));
    }
    if (!db_.isValid())
        return Fail(QStringLiteral("the Qt SQL driver for %1 is not installed")
                        .arg(location_.engine == Engine::Sqlite ? "SQLite" : "PostgreSQL"));
    if (!db_.open())
        return Fail(db_.lastError());
    return true;
}

bool ArchiveConnection::StillThere() const {
    if (location_.engine != Engine::Sqlite || !open_)
        return true;
    const std::optional<files::FileStamp> stamp = files::Stamp(location_.sqliteFile);
    return stamp && stamp->device == device_ && stamp->inode == inode_;
}

bool ArchiveConnection::PrepareSession() {
    // A write that finds another session's lock waits as long as SQLite's
    // busy timeout, then fails and is tried again later.
    if (location_.engine == Engine::PostgreSql)
        // Times are read in UTC (timestamptz is shown in the session's zone).
        return Exec(QStringLiteral("SET client_min_messages = warning")) &&
               Exec(QStringLiteral("SET TIME ZONE 'UTC'")) &&
               Exec(QStringLiteral("SET lock_timeout = %1").arg(options_.busyTimeoutMs));
    // FULL makes a committed pass survive a power cut; records go with their
    // pass. Both hold for this session only. The journal mode is stored in
    // the file, so it is set only once the file is known to be an archive
    // this program may change: another program's database and an archive of
    // a newer layout are left exactly as they were. Readers do not wait for
    // the writer in WAL mode.
    return Exec(QStringLiteral("PRAGMA foreign_keys = ON")) &&
           Exec(QStringLiteral("PRAGMA synchronous = FULL")) && AcceptsArchive(*this) &&
           Exec(QStringLiteral("PRAGMA journal_mode = WAL"));
}

void ArchiveConnection::Checkpoint() {
    if (!open_ || location_.engine != Engine::Sqlite)
        return;
    // PASSIVE never waits for a reader: what a reader still holds stays in
    // the WAL file and is copied by the next checkpoint.
    QSqlQuery query(db_);
    query.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
}

void ArchiveConnection::Close() {
    open_ = false;
    statements_.clear();
    if (db_.isValid())
        db_.close();
    db_ = QSqlDatabase();
    if (QSqlDatabase::contains(name_))
        QSqlDatabase::removeDatabase(name_);
}

bool ArchiveConnection::Begin() {
    return Exec(location_.engine == Engine::Sqlite ? QStringLiteral("BEGIN IMMEDIATE")
                                                   : QStringLiteral("BEGIN"));
}

bool ArchiveConnection::Commit() {
    return Exec(QStringLiteral("COMMIT"));
}

void ArchiveConnection::Rollback() {
    // A failed rollback leaves nothing to undo: the server or file already
    // dropped the transaction. The first failure stays the reason.
    const QString why = error_;
    QSqlQuery query(db_);
    query.exec(QStringLiteral("ROLLBACK"));
    error_ = why;
}

bool ArchiveConnection::Exec(const QString& sql) {
    QSqlQuery query(db_);
    if (!query.exec(sql))
        return Fail(query.lastError());
    return true;
}

std::shared_ptr<QSqlQuery> ArchiveConnection::Statement(const QString& sql) {
    // Statements of varying length (the last rows of a pass) come and go;
    // past this many the kept ones are dropped and prepared again as needed.
    constexpr qsizetype kKept = 32;
    if (const auto found = statements_.constFind(sql); found != statements_.cend())
        return *found;
    if (statements_.size() >= kKept)
        statements_.clear();
    auto query = std::make_shared<QSqlQuery>(db_);
    if (!Prepare(*query, sql))
        return nullptr;
    statements_.insert(sql, query);
    return query;
}

bool ArchiveConnection::Prepare(QSqlQuery& query, const QString& sql) {
    if (!query.prepare(sql))
        return Fail(query.lastError());
    return true;
}

bool ArchiveConnection::Exec(QSqlQuery& query) {
    if (!query.exec())
        return Fail(query.lastError());
    return true;
}

bool ArchiveConnection::Fail(const QString& reason) {
    QString line = reason.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (line.isEmpty())
        line = QStringLiteral("unknown failure");
    if (!location_.password.isEmpty())
        line.replace(location_.password, QStringLiteral("***"));
    error_ = line;
    lockedOut_ = false;
    return false;
}

bool ArchiveConnection::Fail(const QSqlError& error) {
    const QString database = error.databaseText().trimmed();
    Fail(database.isEmpty() ? error.driverText() : database);
    // SQLite's result codes, extended ones included (their low byte is the
    // primary code): 5 busy, 6 locked. PostgreSQL: SQLSTATE 55P03.
    const QString code = error.nativeErrorCode();
    if (location_.engine == Engine::Sqlite) {
        const int primary = code.toInt() & 0xFF;
        lockedOut_ = primary == 5 || primary == 6;
    } else {
        lockedOut_ = code == QLatin1String("55P03");
    }
    return false;
}

} // namespace kestivo::archive
