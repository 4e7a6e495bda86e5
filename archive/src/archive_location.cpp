#include "kestivo/archive/archive_location.h"

#include <QByteArray>
#include <QDir>
#include <QSysInfo>

namespace kestivo::archive {
namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Parts are decoded only after the address has been split, so a "%40" or "%3A" in a user name or
// password never acts as a separator.
QString Decoded(const QString& part) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part.toUtf8()));
}

ArchiveSetting Invalid(const QString& why) {
    ArchiveSetting setting;
    setting.error = QStringLiteral("ARCHIVE address: ") + why;
    return setting;
}

// "user[:password]@host[:port]/dbname", the part after the scheme.
ArchiveSetting ParsePostgres(const QString& rest) {
    // The last "@" ends the user part, so a password may hold "@" or "/".
    const qsizetype at = rest.lastIndexOf(QLatin1Char('@'));
    // This rejects both a missing "@" and an "@" at the very start, which would leave an empty
    // user part.
    if (at <= 0)
        return Invalid(QStringLiteral("no user name before \"@\""));
    const QString userInfo = rest.left(at);
    const QString server = rest.mid(at + 1);

    ArchiveLocation location;
    location.engine = Engine::PostgreSql;
    // Only the first colon splits, so a password may itself hold ":".
    const qsizetype colon = userInfo.indexOf(QLatin1Char(':'));
    location.user = Decoded(colon < 0 ? userInfo : userInfo.left(colon));
    if (colon >= 0)
        location.password = Decoded(userInfo.mid(colon + 1));
    if (location.user.isEmpty())
        return Invalid(QStringLiteral("no user name"));

    const qsizetype slash = server.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return Invalid(QStringLiteral("no database name after the host"));
    QString hostPort = server.left(slash);
    location.database = Decoded(server.mid(slash + 1));
    if (location.database.isEmpty())
        return Invalid(QStringLiteral("no database name after the host"));
    // The check runs on the decoded name, so an encoded "%3F" or "%2F" is refused as well.
    if (location.database.contains(QLatin1Char('?')) || location.database.contains('/'))
        return Invalid(QStringLiteral("options or further \"/\" after the database name"));

    QString portText;
    // Example: in a bracketed IPv6 host, "[::1]:5433" gives host "::1" and port text "5433".
    // "[::1]" alone leaves the port text empty, so the location keeps the port it started with.
    if (hostPort.startsWith(QLatin1Char('['))) {
        const qsizetype close = hostPort.indexOf(QLatin1Char(']'));
        if (close < 0)
            return Invalid(QStringLiteral("\"[\" without \"]\" around the host"));
        location.host = hostPort.mid(1, close - 1);
        const QString after = hostPort.mid(close + 1);
        if (!after.isEmpty() && !after.startsWith(QLatin1Char(':')))
            return Invalid(QStringLiteral("text after the host"));
        portText = after.mid(1);
        if (after.isEmpty())
            portText.clear();
        else if (portText.isEmpty())
            return Invalid(QStringLiteral("no port after \":\""));
    } else {
        const qsizetype portColon = hostPort.indexOf(QLatin1Char(':'));
        location.host = portColon < 0 ? hostPort : hostPort.left(portColon);
        if (portColon >= 0) {
            portText = hostPort.mid(portColon + 1);
            if (portText.isEmpty())
                return Invalid(QStringLiteral("no port after \":\""));
        }
    }
    if (location.host.isEmpty())
        return Invalid(QStringLiteral("no host"));
    if (!portText.isEmpty()) {
        bool ok = false;
        const int port = portText.toInt(&ok);
        // QString::toInt also accepts a sign or surrounding spaces, such as "+80" or " 80". The
        // digit test refuses those.
        const bool digitsOnly =
            std::all_of(portText.begin(), portText.end(), [](QChar c) { return c.isDigit(); });
        if (!ok || !digitsOnly || port < 1 || port > 65535)
            return Invalid(QStringLiteral("the port is not a number from 1 to 65535"));
        location.port = port;
    }
    ArchiveSetting setting;
    setting.location = location;
    return setting;
}

QString AbsoluteFile(QString path) {
    // Only "~" and "~/..." are expanded. "~name" stays as it is and is taken relative to the
    // working directory.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

} // namespace

QString ArchiveLocation::Describe() const {
    if (engine == Engine::Sqlite)
        return sqliteFile;
    // The host is bracketed again so an IPv6 address reads as it would in the setting. The
    // password is never shown.
    const QString shownHost =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, shownHost).arg(port).arg(database);
}

ArchiveSetting ParseArchiveSetting(const std::optional<std::string>& value) {
    ArchiveSetting setting;
    const QString text = value ? FromUtf8(*value) : QString();
    if (text.isEmpty()) {
        setting.location = ArchiveLocation{.sqliteFile = DefaultArchiveFile()};
        return setting;
    }
    if (text.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
        setting.disabled = true;
        return setting;
    }
    // The prefix is matched in any case, and its length is what is cut off before parsing.
    for (const QLatin1String scheme :
         {QLatin1String("postgresql://"), QLatin1String("postgres://")})
        if (text.startsWith(scheme, Qt::CaseInsensitive))
            return ParsePostgres(text.mid(scheme.size()));
    setting.location = ArchiveLocation{.sqliteFile = AbsoluteFile(text)};
    return setting;
}

QString DefaultArchiveFile() {
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // The base directory rules ignore a relative XDG_DATA_HOME.
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(dataHome + QStringLiteral("/kestivo/archive.sqlite"));
}

QString StationName(const std::optional<std::string>& value) {
    if (value && !value->empty())
        return FromUtf8(*value);
    // An unset or empty value falls back to the machine's host name.
    return QSysInfo::machineHostName();
}

} // namespace kestivo::archive
