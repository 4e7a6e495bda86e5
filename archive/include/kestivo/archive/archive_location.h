// Where the pass archive lives, from the ARCHIVE value of conf.ini, and the
// name of this station from its STATION value.
#pragma once

#include <QString>

#include <optional>
#include <string>

namespace kestivo::archive {

enum class Engine { Sqlite, PostgreSql };

// Everything needed to open one archive. A password is kept here only to
// connect; Describe() and every message leave it out.
struct ArchiveLocation {
    Engine engine = Engine::Sqlite;
    QString sqliteFile{}; // absolute path of the SQLite file
    QString user{};       // PostgreSQL only, from here on
    QString password{};
    QString host{};
    int port = 5432;
    QString database{};

    // The archive as the operator may see it: the file path, or
    // postgresql://user@host:port/dbname without the password.
    QString Describe() const;
    bool operator==(const ArchiveLocation&) const = default;
};

// What an ARCHIVE value asks for.
struct ArchiveSetting {
    bool disabled = false;                   // "none": no archive at all
    std::optional<ArchiveLocation> location; // set unless disabled or invalid
    QString error; // why the value cannot be used (never holds a password)
};

// Reads an ARCHIVE value (UTF-8, as written in conf.ini). Absent or empty:
// the SQLite file DefaultArchiveFile(). "none" in any letter case: no archive.
// "postgresql://user[:password]@host[:port]/dbname" (also "postgres://"; user,
// password and dbname may be percent-encoded; an IPv6 host goes in
// brackets): a PostgreSQL server. Anything else is the path of a SQLite file;
// "~/" at its start is the home folder, and a relative path is taken from the
// current folder.
ArchiveSetting ParseArchiveSetting(const std::optional<std::string>& value);

// $XDG_DATA_HOME/kestivo/archive.sqlite (~/.local/share/kestivo/archive.sqlite
// when XDG_DATA_HOME is unset or not absolute).
QString DefaultArchiveFile();

// The STATION value (UTF-8) when it holds anything, else the host name.
QString StationName(const std::optional<std::string>& value);

} // namespace kestivo::archive
