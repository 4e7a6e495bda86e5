// The SQLite archive file as other programs see it: a database Kestivo
// refuses is left byte for byte as it was, and the archive file alone holds
// every pass once Kestivo has ended, whoever else keeps it open.
#include "archive_test_support.h"

#include "kestivo/archive/archive_connection.h"
#include "kestivo/archive/archive_writer.h"

#include "schema.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>

namespace kestivo::archive {
namespace {

using testing::PassText;
using testing::QuickConfig;
using testing::TypedPass;
using testing::WaitFor;

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A plain connection of the test, not Kestivo's; closed when it goes.
class RawSqlite {
public:
    explicit RawSqlite(const QString& file) {
        static int next = 0;
        name_ = QStringLiteral("kestivo-test-sqlite-file-%1").arg(++next);
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db_.setDatabaseName(file);
        EXPECT_TRUE(db_.open()) << db_.lastError().text().toStdString();
    }
    ~RawSqlite() {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    RawSqlite(const RawSqlite&) = delete;
    RawSqlite& operator=(const RawSqlite&) = delete;

    QVariant Value(const QString& sql) {
        QSqlQuery query(db_);
        if (!query.exec(sql) || !query.next()) {
            ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
            return {};
        }
        return query.value(0);
    }
    void Exec(const QString& sql) {
        QSqlQuery query(db_);
        EXPECT_TRUE(query.exec(sql))
            << sql.toStdString() << ": " << query.lastError().text().toStdString();
    }

private:
    QString name_;
    QSqlDatabase db_;
};

struct RefusedCase {
    const char* name;
    std::vector<const char*> statements; // make the file, in rollback-journal mode
    std::function<QString()> reason;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedFile : public ::testing::TestWithParam<RefusedCase> {
protected:
    QTemporaryDir dir_;
};

// The file is read to decide, never written: no table made, no journal mode
// switched (WAL mode is stored in the file's header), no WAL file left.
TEST_P(RefusedFile, IsLeftByteForByteAsItWas) {
    const RefusedCase& c = GetParam();
    ASSERT_TRUE(dir_.isValid());
    const QString file = dir_.filePath(QStringLiteral("other.sqlite"));
    {
        RawSqlite raw(file);
        for (const char* statement : c.statements)
            raw.Exec(QString::fromLatin1(statement));
        EXPECT_EQ(raw.Value(QStringLiteral("PRAGMA journal_mode")).toString(), "delete");
    }
    const QByteArray before = FileBytes(file);
    ASSERT_FALSE(before.isEmpty());

    ArchiveLocation location;
    location.engine = Engine::Sqlite;
    location.sqliteFile = file;
    ArchiveConnection connection(location, QStringLiteral("refused"));
    EXPECT_FALSE(connection.Open());
    EXPECT_EQ(connection.Error(), c.reason());
    connection.Close();

    EXPECT_TRUE(FileBytes(file) == before) << "the file was changed";
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"other.sqlite"});
    RawSqlite raw(file);
    EXPECT_EQ(raw.Value(QStringLiteral("PRAGMA journal_mode")).toString(), "delete");
}

QString Foreign() {
    return QStringLiteral("the database belongs to another program, not a Kestivo archive");
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedFile,
    ::testing::Values(
        RefusedCase{"AnotherProgramsTables",
                    {"CREATE TABLE notes (body TEXT)", "INSERT INTO notes VALUES ('x')"},
                    Foreign},
        RefusedCase{"AnotherProgramsVersionWithoutTheArchiveTables",
                    {"CREATE TABLE notes (body TEXT)", "PRAGMA user_version = 1"},
                    Foreign},
        RefusedCase{"ANewerLayout",
                    {"CREATE TABLE passes (id INTEGER)", "CREATE TABLE records (pass_id INTEGER)",
                     "PRAGMA user_version = 99"},
                    [] {
                        return QStringLiteral(
                                   "the archive has layout 99, newer than this Kestivo reads (%1)")
                            .arg(kSchemaVersion);
                    }}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// A copy of the archive file alone (cp, a backup program) taken after
// Kestivo has ended holds every pass, also when another program (the sqlite3
// shell, another Kestivo's reader) still had the archive open, so that the
// file was not the last one closed and its WAL file stayed behind.
TEST(ClosedArchive, ACopyOfTheFileAloneHoldsEveryPass) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ArchiveLocation location;
    location.engine = Engine::Sqlite;
    location.sqliteFile = dir.filePath(QStringLiteral("archive.sqlite"));
    {
        ArchiveWriter writer(QuickConfig(location));
        writer.Submit(TypedPass(PassText({"RU2VEZ", "M2 1A2 3F4"})));
        ASSERT_TRUE(writer.Flush(std::chrono::seconds(20)));
        RawSqlite reader(location.sqliteFile);
        EXPECT_EQ(reader.Value(QStringLiteral("SELECT count(*) FROM passes")).toInt(), 1);
        ASSERT_TRUE(writer.Stop(std::chrono::seconds(20)));
        // The reader is still open here: the copy is taken now.
        const QString copy = dir.filePath(QStringLiteral("copy.sqlite"));
        ASSERT_TRUE(QFile::copy(location.sqliteFile, copy));
        RawSqlite copied(copy);
        EXPECT_EQ(copied.Value(QStringLiteral("SELECT count(*) FROM passes")).toInt(), 1);
        EXPECT_EQ(copied.Value(QStringLiteral("SELECT count(*) FROM records")).toInt(), 1);
    }
}

} // namespace
} // namespace kestivo::archive
