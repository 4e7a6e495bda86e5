// Files named byte for byte, read whole, and written whole or not at all.
//
// Linux stores a file name as bytes that need not be UTF-8. A QString here
// carries any such name without loss: each byte that is not part of valid
// UTF-8 is kept as one of the code points U+DC80 to U+DCFF (lone surrogates,
// which no valid UTF-8 text decodes to), and NameToBytes gives the bytes back.
// Names reach the system through these functions, never through QFile, whose
// UTF-8 conversion would turn such bytes into U+FFFD.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace kestivo::files {

QString NameFromBytes(QByteArrayView bytes);
QByteArray NameToBytes(const QString& name);

enum class FileKind { Regular, Folder, Other };

// Which file a name leads to (links followed), its size, and when it was last
// written: two stamps differ when the file was replaced or written again.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0; // since 1970, UTC
    FileKind kind = FileKind::Regular;

    bool operator==(const FileStamp&) const = default;
    // The same file, whatever was written to it since.
    bool SameFileAs(const FileStamp& other) const {
        return device == other.device && inode == other.inode;
    }
};

// The stamp of the file `name` leads to; none when there is no such file or
// it cannot be looked at, with the error number in `error` when given.
std::optional<FileStamp> Stamp(const QString& name, int* error = nullptr);
// The stamp of an open file.
std::optional<FileStamp> StampOf(int fd);

// The names in the folder `name` (without "." and ".."), byte for byte, in
// the order the system gives them; none with `error` set when the folder
// cannot be read.
std::optional<QStringList> FolderNames(const QString& name, QString* error = nullptr);

// True when both names lead to the same existing file (also through a link).
bool SameFile(const QString& a, const QString& b);

// Opens `name` for reading without waiting (a pipe of that name does not
// block) and closed on exec: the descriptor, or -1 with errno set.
int OpenToRead(const QString& name);

// The whole content of the regular file `name`, at most `maxBytes` long.
// None with `error` set for a missing file, a folder, a device or pipe, a
// longer file or a failed read.
std::optional<QByteArray> ReadWholeFile(const QString& name, qint64 maxBytes, QString* error);

// Writes `data` under `name` whole or not at all (an AtomicFile, see
// atomic_file.h): on any failure an earlier file of that name stays as it
// was, and `error` says what went wrong. A write past the file size limit is
// such a failure once the program ignores SIGXFSZ (IgnoreWriteSignals in
// end_signals.h, called from main).
bool WriteWholeFile(const QString& name, QByteArrayView data, QString* error);

bool RemoveFile(const QString& name, QString* error);

} // namespace kestivo::files
