/*
 * Backs the archive test fixture. It keeps one PostgreSQL server per test process, started on
 * first demand and stopped by a global test environment. Each test gets either a fresh SQLite file
 * in a temporary directory or a fresh empty database on that server. The test thread reads the
 * archive through a raw Qt SQL connection and a probe ArchiveConnection, both made on first use.
 * TearDown closes both and resumes the server.
 */
#include "archive_test_support.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <iostream>

namespace kestivo::testing {
namespace {

// The server is held in a function-local static, so that SharedPostgres and the environment's
// TearDown share one owner.
std::unique_ptr<ThrowawayPostgres>& ServerSlot() {
    static std::unique_ptr<ThrowawayPostgres> server;
    return server;
}

// Stops the server when the tests end, failed or not.
class PostgresEnvironment : public ::testing::Environment {
public:
    void TearDown() override { ServerSlot().reset(); }
};
// The environment is registered during static initialization, before RUN_ALL_TESTS, and Google
// Test takes ownership of it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new PostgresEnvironment);

} // namespace

// Starting is tried once per process. After a failure the reason is printed, the slot is left
// empty, and every later call returns null without trying again.
ThrowawayPostgres* SharedPostgres() {
    static bool tried = false;
    auto& server = ServerSlot();
    if (!tried) {
        tried = true;
        server = std::make_unique<ThrowawayPostgres>();
        if (!server->Start()) {
            std::cerr << "no PostgreSQL server for the tests: " << server->Error().toStdString()
                      << '\n';
            server.reset();
        }
    }
    return server.get();
}

std::string EngineName(const ::testing::TestParamInfo<archive::Engine>& info) {
    return info.param == archive::Engine::Sqlite ? "Sqlite" : "PostgreSql";
}

// No CR LF follows the last line: {"a", "b"} gives "a\r\nb".
QString PassText(std::initializer_list<const char*> lines) {
    QStringList list;
    for (const char* line : lines)
        list << QString::fromUtf8(line);
    return list.join(QStringLiteral("\r\n"));
}

archive::PassSnapshot TypedPass(const QString& text) {
    archive::PassSnapshot pass;
    pass.key = archive::NewPassKey();
    pass.receivedUtc = QDateTime::currentDateTimeUtc();
    pass.text = text;
    return pass;
}

// Sets a 200 ms busy timeout, 2 s to connect and 50 ms between retries.
archive::WriterConfig QuickConfig(const archive::ArchiveLocation& location,
                                  const QString& station) {
    archive::WriterConfig config;
    config.location = location;
    config.station = station;
    config.connection.busyTimeoutMs = 200;
    config.connection.connectTimeoutSeconds = 2;
    config.retryInterval = std::chrono::milliseconds(50);
    return config;
}

void ArchiveTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    if (GetParam() == archive::Engine::Sqlite) {
        location_.engine = archive::Engine::Sqlite;
        location_.sqliteFile = dir_.filePath(QStringLiteral("archive.sqlite"));
        return;
    }
    // ASSERT fails the test here when no server could start. Resume covers an earlier test that
    // stopped the server, and each test gets its own empty database.
    ThrowawayPostgres* server = SharedPostgres();
    ASSERT_NE(server, nullptr) << "the PostgreSQL tests need a server (package postgresql)";
    ASSERT_TRUE(server->Resume()) << server->Error().toStdString();
    const QString database = server->EmptyDatabase();
    ASSERT_FALSE(database.isEmpty()) << server->Error().toStdString();
    location_ = server->Location(database);
}

void ArchiveTest::TearDown() {
    probe_.reset();
    if (raw_.isValid()) {
        raw_.close();
        // The handle is dropped before removeDatabase, since Qt warns about removing a connection
        // that is still referenced.
        raw_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(rawName_);
    }
    // A test that stopped the server leaves it running for the next one.
    if (GetParam() == archive::Engine::PostgreSql && SharedPostgres() != nullptr) {
        EXPECT_TRUE(SharedPostgres()->Resume()) << SharedPostgres()->Error().toStdString();
    }
}

archive::ArchiveConnection& ArchiveTest::Probe() {
    if (!probe_)
        probe_ = std::make_unique<archive::ArchiveConnection>(location_, QStringLiteral("probe"));
    // The connection is opened again on each call. A failure is only an EXPECT, so the test goes
    // on with the connection as it is.
    EXPECT_TRUE(probe_->Open()) << probe_->Error().toStdString();
    return *probe_;
}

QSqlDatabase& ArchiveTest::Raw() {
    if (raw_.isValid() && raw_.isOpen())
        return raw_;
    // A counter gives every connection a new name, so a name removed in TearDown is never added
    // again.
    static int next = 0;
    rawName_ = QStringLiteral("kestivo-test-raw-%1").arg(++next);
    if (location_.engine == archive::Engine::Sqlite) {
        raw_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), rawName_);
        raw_.setDatabaseName(location_.sqliteFile);
        raw_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    } else {
        raw_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), rawName_);
        raw_.setHostName(location_.host);
        raw_.setPort(location_.port);
        raw_.setUserName(location_.user);
        raw_.setDatabaseName(location_.database);
    }
    EXPECT_TRUE(raw_.open()) << raw_.lastError().text().toStdString();
    return raw_;
}

void ArchiveTest::Exec(const QString& sql) {
    QSqlQuery query(Raw());
    EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ": "
                                 << query.lastError().text().toStdString();
}

QList<QVariantList> ArchiveTest::Rows(const QString& sql) {
    QList<QVariantList> rows;
    QSqlQuery query(Raw());
    // On a failed query the test fails and no rows come back.
    if (!query.exec(sql)) {
        ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
        return rows;
    }
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < query.record().count(); ++i)
            row << query.value(i);
        rows << row;
    }
    return rows;
}

QList<QStringList> ArchiveTest::Texts(const QString& sql) {
    QList<QStringList> texts;
    for (const QVariantList& row : Rows(sql)) {
        QStringList line;
        for (const QVariant& value : row) {
            // A PostgreSQL time in the archive's text form, as SQLite stores it.
            if (!value.isNull() && value.metaType().id() == QMetaType::QDateTime)
                line << archive::UtcText(value.toDateTime());
            else
                line << (value.isNull() ? QStringLiteral("NULL") : value.toString());
        }
        texts << line;
    }
    return texts;
}

QVariant ArchiveTest::Value(const QString& sql) {
    const QList<QVariantList> rows = Rows(sql);
    // Anything but exactly one row with at least one column fails the test and gives an invalid
    // QVariant.
    if (rows.size() != 1 || rows.front().isEmpty()) {
        ADD_FAILURE() << sql.toStdString() << ": " << rows.size() << " rows";
        return {};
    }
    return rows.front().front();
}

} // namespace kestivo::testing
