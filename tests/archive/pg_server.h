// A throwaway PostgreSQL server for tests and benchmarks: Debian's initdb and
// pg_ctl make a cluster in a temporary folder that listens on 127.0.0.1 at a
// free port (and on a socket in that folder), and the server is stopped and
// the folder removed when the object goes. As root the server runs as
// `nobody`, since PostgreSQL refuses to run as root.
//
// KESTIVO_PG_REGISTRY, when set, names a folder where each running server
// leaves a file with its folder, so that a clean-up step can stop servers
// whose test process died before it could (pg_cleanup.sh).
#pragma once

#include "kestivo/archive/archive_location.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace kestivo::testing {

class ThrowawayPostgres {
public:
    ThrowawayPostgres() = default;
    ~ThrowawayPostgres();
    ThrowawayPostgres(const ThrowawayPostgres&) = delete;
    ThrowawayPostgres& operator=(const ThrowawayPostgres&) = delete;

    // Makes the cluster and starts the server; false with Error() set.
    bool Start();
    // Stops the server (fast shutdown) and starts it again on the same data.
    bool Stop();
    bool Resume();
    // Stops and continues the server's processes (SIGSTOP, SIGCONT): a
    // server that hangs with its connections open, as behind a network that
    // drops packets without a reset. Stop() and the end continue it first.
    bool Freeze();
    bool Thaw();
    bool Running() const { return running_; }
    const QString& Error() const { return error_; }
    int Port() const { return port_; }

    // A new empty database on the server; its name, or "" with Error() set.
    QString CreateDatabase();
    // An empty database for the next test: the one the last call gave, with
    // its sessions ended and everything in it dropped, or a new one the
    // first time. A new database costs a copy of the server's template (7
    // MB written, then removed with the cluster); this costs milliseconds.
    // Its name, or "" with Error() set.
    QString EmptyDatabase();
    // The archive address of a database on this server (user `kestivo`, no
    // password: the cluster trusts local connections).
    archive::ArchiveLocation Location(const QString& database) const;

private:
    bool Run(const QString& program, const QStringList& arguments, int timeoutMs);
    bool StartServer();
    bool SignalServer(int signal);
    bool Admin(const QString& database, const QStringList& statements);

    std::unique_ptr<QTemporaryDir> dir_;
    QString bin_;
    QString registryEntry_;
    int port_ = 0;
    int databases_ = 0;
    QString reused_; // the database EmptyDatabase() hands out again
    bool running_ = false;
    bool frozen_ = false;
    QString error_;
};

} // namespace kestivo::testing
