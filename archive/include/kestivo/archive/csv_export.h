// CSV files the windows export: the records of chosen passes, and writing a
// file so that it is either complete or not there at all.
#pragma once

#include <QList>
#include <QString>

#include <functional>

class QByteArray;
class QIODevice;

namespace kestivo::archive {

class ArchiveConnection;

// One CSV field: quoted (with doubled quotes) when it holds a comma, a quote
// or a line break.
QByteArray CsvField(const QString& text);

// Writes `pass_id,received_utc,tag,record,field0,field1,field2,field3` and
// the stored records of the passes `ids`, oldest pass first, each pass's
// tables in the order M2, S1, M4, S2, M6 (the columns of kestivo-decode
// --csv, behind the pass). received_utc is the record's own arrival time
// when it arrived live, else the time of its pass. False with the reason in
// `error` when reading or writing failed.
bool WriteRecordsCsv(ArchiveConnection& connection, const QList<qint64>& ids, QIODevice& out,
                     QString& error);

// Writes a file through `write` into a temporary file beside `path` that
// takes its name only when every byte is on disk (files::WriteFileAtomically).
// False with the reason in `error`; `path` is then as it was.
bool SaveAtomically(const QString& path, const std::function<bool(QIODevice&, QString&)>& write,
                    QString& error);

} // namespace kestivo::archive
