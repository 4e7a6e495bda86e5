// A file written whole or not at all, the one writer behind every file the
// program writes for the operator (screenshots, the converter's PNG, saved
// passes, exports of values and records, unarchived passes, the settings
// file).
//
// The bytes go into a new file beside the target, each write checked; only
// Commit() flushes it to disk, closes it and gives it the target's name. A
// failure anywhere (a full disk, a file size limit, a folder that cannot be
// written) removes the new file and leaves an earlier file of that name as it
// was. The target is named byte for byte (see native_files.h).
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>

namespace kestivo::files {

class AtomicFile final : public QIODevice {
public:
    explicit AtomicFile(const QString& name);
    // A file not committed is removed.
    ~AtomicFile() override;

    // Creates the new file beside the target; write-only, unbuffered (every
    // write() reaches the system at once and says whether it went through).
    // False with Error() set when it cannot be created.
    bool open(OpenMode mode = WriteOnly) override;
    // Flushes to disk, closes and renames over the target. False with
    // Error() set when this or an earlier write failed; the new file is
    // then gone.
    bool Commit();
    // Removes the new file; the target stays as it was.
    void Cancel();

    // Why the last step failed: the system's words ("No space left on device").
    QString Error() const { return error_; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool Fail(int error);

    QByteArray target_;
    QByteArray temporary_;
    int fd_ = -1;
    int failure_ = 0; // the first failed write's error number
    QString error_;
};

// Writes a file through `write`, which reports a failure of its own by
// returning false (with the reason in its QString, if it has one). False
// with the reason in `error`; the target is then as it was.
bool WriteFileAtomically(const QString& name,
                         const std::function<bool(QIODevice& out, QString& error)>& write,
                         QString* error);

} // namespace kestivo::files
