#include "kestivo/archive/archive_location.h"
#include "kestivo/archive/pass_snapshot.h"

#include <QDir>
#include <QSysInfo>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestivo::archive {
namespace {

struct PostgresCase {
    const char* name;
    const char* value;
    const char* user;
    const char* password;
    const char* host;
    int port;
    const char* database;
    const char* described;
};

void PrintTo(const PostgresCase& c, std::ostream* os) {
    *os << c.name;
}

class PostgresAddress : public ::testing::TestWithParam<PostgresCase> {};

TEST_P(PostgresAddress, GivesTheServerAndHidesThePassword) {
    const PostgresCase& c = GetParam();
    const ArchiveSetting setting = ParseArchiveSetting(std::string(c.value));
    ASSERT_TRUE(setting.location.has_value()) << setting.error.toStdString();
    EXPECT_TRUE(setting.error.isEmpty());
    EXPECT_FALSE(setting.disabled);
    const ArchiveLocation& got = *setting.location;
    EXPECT_EQ(got.engine, Engine::PostgreSql);
    EXPECT_EQ(got.user, QString::fromUtf8(c.user));
    EXPECT_EQ(got.password, QString::fromUtf8(c.password));
    EXPECT_EQ(got.host, QString::fromUtf8(c.host));
    EXPECT_EQ(got.port, c.port);
    EXPECT_EQ(got.database, QString::fromUtf8(c.database));
    EXPECT_EQ(got.Describe(), QString::fromUtf8(c.described));
}

INSTANTIATE_TEST_SUITE_P(
    Values, PostgresAddress,
    ::testing::Values(PostgresCase{"Full", "postgresql://op:Se%40cret@db.example.org:6543/Passes",
                                   "op", "Se@cret", "db.example.org", 6543, "Passes",
                                   "postgresql://op@db.example.org:6543/Passes"},
                      PostgresCase{"NoPasswordDefaultPort", "postgres://op@db/x", "op", "", "db",
                                   5432, "x", "postgresql://op@db:5432/x"},
                      PostgresCase{"SchemeInAnyCaseValuesKeepTheirs", "PostgreSQL://Op:PW@Host/DB",
                                   "Op", "PW", "Host", 5432, "DB", "postgresql://Op@Host:5432/DB"},
                      PostgresCase{"AtAndSlashInThePassword", "postgresql://u:p@s/s@h:1/d", "u",
                                   "p@s/s", "h", 1, "d", "postgresql://u@h:1/d"},
                      PostgresCase{"ColonInThePassword", "postgresql://u:a:b@h/d", "u", "a:b", "h",
                                   5432, "d", "postgresql://u@h:5432/d"},
                      PostgresCase{"Ipv6Host", "postgresql://u@[::1]:5433/d", "u", "", "::1", 5433,
                                   "d", "postgresql://u@[::1]:5433/d"},
                      PostgresCase{"HighestPort", "postgresql://u@h:65535/d", "u", "", "h", 65535,
                                   "d", "postgresql://u@h:65535/d"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    const char* value;
};

class BadPostgresAddress : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadPostgresAddress, IsRefusedWithoutShowingThePassword) {
    const ArchiveSetting setting = ParseArchiveSetting(std::string(GetParam().value));
    EXPECT_FALSE(setting.location.has_value());
    EXPECT_FALSE(setting.disabled);
    EXPECT_TRUE(setting.error.startsWith(QStringLiteral("ARCHIVE address: ")))
        << setting.error.toStdString();
    EXPECT_FALSE(setting.error.contains(QStringLiteral("TopSecret")))
        << setting.error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Values, BadPostgresAddress,
    ::testing::Values(BadCase{"NoUser", "postgresql://db.example.org/x"},
                      BadCase{"EmptyUser", "postgresql://:TopSecret@h/x"},
                      BadCase{"NoDatabase", "postgresql://u:TopSecret@h"},
                      BadCase{"EmptyDatabase", "postgresql://u:TopSecret@h/"},
                      BadCase{"NoHost", "postgresql://u:TopSecret@:5432/x"},
                      BadCase{"PortZero", "postgresql://u:TopSecret@h:0/x"},
                      BadCase{"PortTooHigh", "postgresql://u:TopSecret@h:65536/x"},
                      BadCase{"PortNotANumber", "postgresql://u:TopSecret@h:54x/x"},
                      BadCase{"SignedPort", "postgresql://u:TopSecret@h:+54/x"},
                      BadCase{"EmptyPort", "postgresql://u:TopSecret@h:/x"},
                      BadCase{"UnclosedIpv6", "postgresql://u:TopSecret@[::1/x"},
                      BadCase{"Options", "postgresql://u:TopSecret@h/x?sslmode=require"},
                      BadCase{"NothingAfterScheme", "postgresql://"}),
    [](const auto& info) { return std::string(info.param.name); });

// Environment variables changed for one test and put back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

TEST(ArchiveFile, DefaultFollowsTheDataHomeOfTheBaseDirectoryRules) {
    ScopedEnv home("HOME", "/home/op");
    {
        ScopedEnv data("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(DefaultArchiveFile(), "/home/op/.local/share/kestivo/archive.sqlite");
    }
    {
        ScopedEnv data("XDG_DATA_HOME", "/srv/Data/");
        EXPECT_EQ(DefaultArchiveFile(), "/srv/Data/kestivo/archive.sqlite");
    }
    {
        // A relative data home is to be ignored.
        ScopedEnv data("XDG_DATA_HOME", "relative/data");
        EXPECT_EQ(DefaultArchiveFile(), "/home/op/.local/share/kestivo/archive.sqlite");
    }
}

TEST(ArchiveFile, ValueNamesTheFileOrNoArchive) {
    ScopedEnv home("HOME", "/home/op");
    ScopedEnv data("XDG_DATA_HOME", "/xdg");
    struct Case {
        std::optional<std::string> value;
        bool disabled;
        QString file;
    };
    const Case cases[] = {
        {std::nullopt, false, "/xdg/kestivo/archive.sqlite"},
        {"", false, "/xdg/kestivo/archive.sqlite"},
        {"none", true, ""},
        {"NONE", true, ""},
        {"None", true, ""},
        {"/Data/Passes.SQLite", false, "/Data/Passes.SQLite"},
        {"~/Sat/a.sqlite", false, "/home/op/Sat/a.sqlite"},
        {"rel/../Passes.sqlite", false, QDir::currentPath() + "/Passes.sqlite"},
        // Only "none" itself turns the archive off; a path that ends in it does not.
        {"./none", false, QDir::currentPath() + "/none"},
        {"nonesuch.sqlite", false, QDir::currentPath() + "/nonesuch.sqlite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.value_or("(absent)"));
        const ArchiveSetting setting = ParseArchiveSetting(c.value);
        EXPECT_TRUE(setting.error.isEmpty());
        EXPECT_EQ(setting.disabled, c.disabled);
        ASSERT_EQ(setting.location.has_value(), !c.disabled);
        if (setting.location) {
            EXPECT_EQ(setting.location->engine, Engine::Sqlite);
            EXPECT_EQ(setting.location->sqliteFile, c.file);
            EXPECT_EQ(setting.location->Describe(), c.file);
        }
    }
}

TEST(Station, SettingOrElseHostName) {
    EXPECT_EQ(StationName(std::string("DL1abc Home")), "DL1abc Home");
    EXPECT_EQ(StationName(std::string()), QSysInfo::machineHostName());
    EXPECT_EQ(StationName(std::nullopt), QSysInfo::machineHostName());
}

TEST(UtcTime, WrittenInUtcToTheMillisecondAndReadBack) {
    const QDateTime local(QDate(2026, 12, 12), QTime(23, 4, 5, 678), QTimeZone(2 * 3600));
    EXPECT_EQ(UtcText(local), "2026-12-12T21:04:05.678Z");
    EXPECT_EQ(FromUtcText("2026-12-12T21:04:05.678Z"), local);
    EXPECT_EQ(UtcText(QDateTime(QDate(2026, 12, 12), QTime(0, 0), QTimeZone::utc())),
              "2026-12-12T00:00:00.000Z");
    EXPECT_EQ(FromUtcText("2028-02-29T23:59:59.999Z"),
              QDateTime(QDate(2028, 2, 29), QTime(23, 59, 59, 999), QTimeZone::utc()));
    // The whole seconds of older archives still read.
    EXPECT_EQ(FromUtcText("2026-12-12T21:04:05Z"),
              QDateTime(QDate(2026, 12, 12), QTime(21, 4, 5), QTimeZone::utc()));
    for (const char* bad :
         {"2026-12-12 21:04:05Z", "2026-12-12T21:04:05", "2026-13-01T00:00:00Z",
          "2026-12-12T21:60:00Z", "", "2026-12-12T21:04:05+01:00", "2026-12-12T21:04:05.67Z",
          "2026-12-12T21:04:05,678Z", "2026-12-12 21:04:05.678Z", "2026-12-12T21:04:05.678",
          "2026-02-29T00:00:00Z", "2026-12-12T24:00:00Z", "2026-12-1xT21:04:05Z",
          "+026-12-12T21:04:05Z", "2026-12-12T21:04:5 .678Z", "2026/12/12T21:04:05Z",
          "2026-12-12T21-04-05Z", "2026-12-12T21:04:05.-78Z"})
        EXPECT_FALSE(FromUtcText(QString::fromLatin1(bad)).isValid()) << bad;
}

TEST(Source, NamesReadBack) {
    for (PassSource source : {PassSource::Typed, PassSource::File, PassSource::Follow,
                              PassSource::Fldigi, PassSource::AudioFile})
        EXPECT_EQ(SourceFromName(SourceName(source)), source);
    EXPECT_EQ(SourceName(PassSource::Fldigi), "fldigi");
    EXPECT_FALSE(SourceFromName(QStringLiteral("Typed")).has_value());
}

} // namespace
} // namespace kestivo::archive
