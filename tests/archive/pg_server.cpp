#include "pg_server.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace kestivo::testing {
namespace {

constexpr const char* kUser = "kestivo";

// The newest installed server's programs (Debian keeps them per version).
QString FindBinFolder() {
    const QString fromEnvironment = qEnvironmentVariable("KESTIVO_PG_BIN");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(versions.begin(), versions.end(),
              [&](const QString& a, const QString& b) { return numeric.compare(a, b) > 0; });
    for (const QString& version : versions) {
        const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(version);
        if (QFile::exists(bin + QStringLiteral("/initdb")))
            return bin;
    }
    return {};
}

// A port nobody listens on now (the kernel picks it).
int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

bool AsRoot() {
    return ::geteuid() == 0;
}

} // namespace

ThrowawayPostgres::~ThrowawayPostgres() {
    Stop();
    if (!registryEntry_.isEmpty())
        QFile::remove(registryEntry_);
}

bool ThrowawayPostgres::Run(const QString& program, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (AsRoot())
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), QStringLiteral("nobody"),
                                  QStringLiteral("--"), bin_ + QLatin1Char('/') + program} +
                          arguments);
    else
        process.start(bin_ + QLatin1Char('/') + program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        error_ = program + QStringLiteral(" failed: ") +
                 QString::fromLocal8Bit(process.readAll()).trimmed() + process.errorString();
        return false;
    }
    return true;
}

bool ThrowawayPostgres::Start() {
    bin_ = FindBinFolder();
    if (bin_.isEmpty()) {
        error_ = QStringLiteral("no PostgreSQL server programs under /usr/lib/postgresql "
                                "(Debian package postgresql)");
        return false;
    }
    dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kestivo-pg-XXXXXX"));
    if (!dir_->isValid()) {
        error_ = QStringLiteral("no temporary folder: ") + dir_->errorString();
        return false;
    }
    if (AsRoot()) {
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr || ::chown(QFile::encodeName(dir_->path()).constData(),
                                         nobody->pw_uid, nobody->pw_gid) != 0) {
            error_ = QStringLiteral("cannot hand the folder to the user nobody");
            return false;
        }
    }
    const QString registry = qEnvironmentVariable("KESTIVO_PG_REGISTRY");
    if (!registry.isEmpty() && QDir().mkpath(registry)) {
        registryEntry_ = registry + QLatin1Char('/') + QFileInfo(dir_->path()).fileName();
        QFile entry(registryEntry_);
        if (entry.open(QIODevice::WriteOnly))
            entry.write(QFile::encodeName(dir_->path()) + '\n');
    }
    if (!Run(QStringLiteral("initdb"),
             {QStringLiteral("-D"), dir_->filePath(QStringLiteral("data")), QStringLiteral("-A"),
              QStringLiteral("trust"), QStringLiteral("-U"), QLatin1String(kUser),
              QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
              QStringLiteral("--no-sync")},
             120000))
        return false;
    // A port picked free may be taken before the server binds it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = FreePort();
        if (StartServer())
            return true;
    }
    return false;
}

bool ThrowawayPostgres::StartServer() {
    // Durability is not tested here; without it the server is much faster.
    const QString options = QStringLiteral("-k %1 -c listen_addresses=127.0.0.1 -p %2 -c fsync=off "
                                           "-c synchronous_commit=off -c full_page_writes=off")
                                .arg(dir_->path())
                                .arg(port_);
    running_ = Run(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), dir_->filePath(QStringLiteral("data")),
                    QStringLiteral("-o"), options, QStringLiteral("-l"),
                    dir_->filePath(QStringLiteral("log")), QStringLiteral("-w"),
                    QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")},
                   90000);
    return running_;
}

bool ThrowawayPostgres::SignalServer(int signal) {
    // The postmaster's pid is the first line of postmaster.pid; the
    // sessions are its children.
    QFile pidFile(dir_->filePath(QStringLiteral("data/postmaster.pid")));
    if (!pidFile.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("no postmaster.pid: ") + pidFile.errorString();
        return false;
    }
    const qint64 postmaster = pidFile.readLine().trimmed().toLongLong();
    if (postmaster <= 0) {
        error_ = QStringLiteral("postmaster.pid names no process");
        return false;
    }
    QList<qint64> pids{postmaster};
    for (const QString& entry :
         QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces, so count
        // from the last parenthesis.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest[1].toLongLong() == postmaster)
            pids << pid;
    }
    for (qint64 pid : pids)
        ::kill(static_cast<pid_t>(pid), signal);
    return true;
}

bool ThrowawayPostgres::Freeze() {
    if (!running_ || frozen_)
        return frozen_;
    frozen_ = SignalServer(SIGSTOP);
    return frozen_;
}

bool ThrowawayPostgres::Thaw() {
    if (!frozen_)
        return true;
    frozen_ = !SignalServer(SIGCONT);
    return !frozen_;
}

bool ThrowawayPostgres::Stop() {
    if (!running_)
        return true;
    Thaw();
    running_ =
        !Run(QStringLiteral("pg_ctl"),
             {QStringLiteral("-D"), dir_->filePath(QStringLiteral("data")), QStringLiteral("-m"),
              QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")},
             90000);
    return !running_;
}

bool ThrowawayPostgres::Resume() {
    return Thaw() && (running_ || StartServer());
}

// Runs `statements` in turn on `database` as the cluster's owner; false
// with Error() set at the first that fails.
bool ThrowawayPostgres::Admin(const QString& database, const QStringList& statements) {
    const QString connection = QStringLiteral("kestivo-test-admin");
    bool ok = false;
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        admin.setHostName(QStringLiteral("127.0.0.1"));
        admin.setPort(port_);
        admin.setUserName(QLatin1String(kUser));
        admin.setDatabaseName(database);
        if (!admin.open()) {
            error_ = admin.lastError().text();
        } else {
            ok = true;
            QSqlQuery query(admin);
            for (const QString& statement : statements) {
                if (!query.exec(statement)) {
                    error_ = statement + QStringLiteral(": ") + query.lastError().text();
                    ok = false;
                    break;
                }
            }
        }
        admin.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

QString ThrowawayPostgres::CreateDatabase() {
    const QString name = QStringLiteral("archive_%1").arg(++databases_);
    return Admin(QStringLiteral("postgres"), {QStringLiteral("CREATE DATABASE %1").arg(name)})
               ? name
               : QString();
}

QString ThrowawayPostgres::EmptyDatabase() {
    // The archive keeps everything in the schema public: dropping it with
    // all it holds (tables, sequences, indexes) leaves the database as new.
    // Sessions a test left open would hold locks on it, so they end first.
    if (!reused_.isEmpty() &&
        Admin(reused_, {QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                       "WHERE datname = current_database() AND pid <> "
                                       "pg_backend_pid()"),
                        QStringLiteral("DROP SCHEMA public CASCADE"),
                        QStringLiteral("CREATE SCHEMA public")}))
        return reused_;
    reused_ = CreateDatabase();
    return reused_;
}

archive::ArchiveLocation ThrowawayPostgres::Location(const QString& database) const {
    archive::ArchiveLocation location;
    location.engine = archive::Engine::PostgreSql;
    location.user = QLatin1String(kUser);
    location.host = QStringLiteral("127.0.0.1");
    location.port = port_;
    location.database = database;
    return location;
}

} // namespace kestivo::testing
