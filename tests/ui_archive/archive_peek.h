// A look into an SQLite archive file from a window test, through a
// connection of its own that neither makes nor checks the schema.
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace kestivo::ui::test {

// The rows of `sql` on the archive `file`, each row's values joined by a
// space, NULL shown as "-".
inline QStringList PeekArchive(const QString& file, const QString& sql) {
    QStringList rows;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(sql, db);
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.isNull(i) ? QStringLiteral("-") : q.value(i).toString());
            rows << values.join(QLatin1Char(' '));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    return rows;
}

} // namespace kestivo::ui::test
