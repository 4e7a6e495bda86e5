// What the archive tests share: the throwaway PostgreSQL server, a fixture
// that gives each test a fresh archive on the engine under test, and small
// helpers to build passes and read the archive back.
#pragma once

#include "pg_server.h"

#include "kestivo/archive/archive_connection.h"
#include "kestivo/archive/archive_writer.h"
#include "kestivo/archive/pass_snapshot.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace kestivo::testing {

// The server of this test process, started on first use and stopped when
// the tests end. Null (with the reason printed) when it cannot start.
ThrowawayPostgres* SharedPostgres();

std::string EngineName(const ::testing::TestParamInfo<archive::Engine>& info);

// Lines joined with CR LF, the way the input box hands its text over.
QString PassText(std::initializer_list<const char*> lines);

// A new typed pass with a key of its own.
archive::PassSnapshot TypedPass(const QString& text);

// Writer settings that give up and retry quickly, for tests of failures.
archive::WriterConfig QuickConfig(const archive::ArchiveLocation& location,
                                  const QString& station = QStringLiteral("TEST"));

// Runs the event loop until `done` holds or `timeout` passes; returns `done()`.
template <typename Done>
bool WaitFor(Done done, std::chrono::milliseconds timeout = std::chrono::seconds(20));

class ArchiveTest : public ::testing::TestWithParam<archive::Engine> {
protected:
    void SetUp() override;
    void TearDown() override;

    // A statement on the archive from the test thread, through a plain
    // connection that neither makes nor checks the schema; fails the test on
    // error.
    void Exec(const QString& sql);
    // All rows of a query, each row as a list of values.
    QList<QVariantList> Rows(const QString& sql);
    // The same as texts: NULL as "NULL", numbers in their shortest form,
    // times as UtcText (PostgreSQL's timestamptz as SQLite's text).
    QList<QStringList> Texts(const QString& sql);
    // The single value of a query.
    QVariant Value(const QString& sql);
    // A connection of the test thread as the program opens one (the schema
    // is made on open).
    archive::ArchiveConnection& Probe();
    void CloseProbe() { probe_.reset(); }

    archive::ArchiveLocation location_;
    QTemporaryDir dir_;

private:
    QSqlDatabase& Raw();

    std::unique_ptr<archive::ArchiveConnection> probe_;
    QString rawName_;
    QSqlDatabase raw_;
};

} // namespace kestivo::testing

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace kestivo::testing {

template <typename Done> bool WaitFor(Done done, std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}

} // namespace kestivo::testing
