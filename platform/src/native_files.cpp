/*
 * Carries Linux file names between bytes and QString without loss and wraps the system calls that
 * take them. NameFromBytes keeps each byte outside valid UTF-8 as U+DC00 plus the byte, and
 * NameToBytes turns just those lone code points back into bytes; the functions here pass names to
 * the system through NameToBytes. Stamps come from stat or fstat through StampFrom, and
 * ReadWholeFile opens through OpenToRead and reads with a limit.
 */
#include "kestivo/native_files.h"

#include "system_error.h"

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestivo::files {
namespace {

constexpr char16_t kEscapeBase = 0xDC00; // byte b >= 0x80 is kept as U+DC00 + b

// The length a UTF-8 sequence starting with `lead` has, if it is one.
int SequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    // Bytes 0x80 to 0xBF can only continue a sequence, so they start none.
    return lead >= 0xC0 ? 2 : 0;
}

bool IsEscape(const QString& name, qsizetype i) {
    const char16_t c = name[i].unicode();
    // Only U+DC80 to U+DCFF: bytes below 0x80 always decode as themselves, so NameFromBytes never
    // escapes them.
    return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF &&
           !(i > 0 && name[i - 1].isHighSurrogate()); // else the second half of a pair
}

bool Fail(QString* error, const QString& text) {
    if (error)
        *error = text;
    return false;
}

} // namespace

QString NameFromBytes(QByteArrayView bytes) {
    // Valid UTF-8 is decoded in one step; only other names are walked a sequence at a time.
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    QString out;
    out.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const qsizetype length = SequenceLength(lead);
        // A sequence must be complete and valid on its own, else only its lead byte is escaped and
        // decoding resumes at the next byte. Example: a, 0xFF, b gives a, U+DCFF, b, since the
        // four bytes from 0xFF never validate.
        if (length > 0 && i + length <= bytes.size() && bytes.sliced(i, length).isValidUtf8()) {
            out.append(QString::fromUtf8(bytes.sliced(i, length)));
            i += length;
        } else {
            out.append(QChar(static_cast<char16_t>(kEscapeBase + lead)));
            ++i;
        }
    }
    return out;
}

QByteArray NameToBytes(const QString& name) {
    QByteArray out;
    out.reserve(name.size());
    qsizetype run = 0; // start of the characters not yet turned into bytes
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!IsEscape(name, i))
            continue;
        // Runs of ordinary characters are converted in one piece, so a surrogate pair still
        // becomes its four UTF-8 bytes, while U+DCFF becomes the byte 0xFF.
        out.append(QStringView(name).sliced(run, i - run).toUtf8());
        out.append(static_cast<char>(name[i].unicode() - kEscapeBase));
        run = i + 1;
    }
    out.append(QStringView(name).sliced(run).toUtf8());
    return out;
}

namespace {

FileStamp StampFrom(const struct stat& st) {
    const FileKind kind = S_ISREG(st.st_mode)   ? FileKind::Regular
                          : S_ISDIR(st.st_mode) ? FileKind::Folder
                                                : FileKind::Other;
    // Nanoseconds since 1970: seconds times 10^9 plus the nanosecond part, so 12 s and 500000000
    // ns give 12500000000.
    return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::int64_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                     kind};
}

} // namespace

std::optional<FileStamp> Stamp(const QString& name, int* error) {
    struct stat st {};
    if (::stat(NameToBytes(name).constData(), &st) != 0) {
        if (error != nullptr)
            *error = errno;
        return std::nullopt;
    }
    return StampFrom(st);
}

std::optional<FileStamp> StampOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return StampFrom(st);
}

std::optional<QStringList> FolderNames(const QString& name, QString* error) {
    DIR* folder = ::opendir(NameToBytes(name).constData());
    if (folder == nullptr) {
        Fail(error, SystemError(errno));
        return std::nullopt;
    }
    QStringList names;
    // readdir returns null both at the end and on an error, so errno is zeroed before every call
    // and read after the last.
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArrayView bytes(entry->d_name);
        if (bytes != "." && bytes != "..")
            names << NameFromBytes(bytes);
        errno = 0;
    }
    const int failure = errno;
    ::closedir(folder);
    if (failure != 0) {
        Fail(error, SystemError(failure));
        return std::nullopt;
    }
    return names;
}

int OpenToRead(const QString& name) {
    // Not blocking: a pipe of that name would otherwise wait for a writer.
    return ::open(NameToBytes(name).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

bool SameFile(const QString& a, const QString& b) {
    // Both names must lead to an existing file; stat follows links, so a link and its target
    // compare equal.
    const auto first = Stamp(a);
    const auto second = Stamp(b);
    return first && second && first->SameFileAs(*second);
}

std::optional<QByteArray> ReadWholeFile(const QString& name, qint64 maxBytes, QString* error) {
    const int fd = OpenToRead(name);
    if (fd < 0) {
        Fail(error, errno == ENOENT ? QStringLiteral("no such file") : SystemError(errno));
        return std::nullopt;
    }
    QByteArray content;
    QString problem;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        problem = SystemError(errno);
    } else if (S_ISDIR(st.st_mode)) {
        problem = QStringLiteral("is a folder, not a file");
    } else if (!S_ISREG(st.st_mode)) {
        problem = QStringLiteral("is not a regular file");
    } else {
        // Read to the end, whatever the size said, but never past the limit.
        content.resize(std::min<qint64>(st.st_size, maxBytes) + 1);
        qint64 done = 0;
        for (;;) {
            if (done == content.size()) {
                if (done > maxBytes)
                    break;
                content.resize(std::min<qint64>(done * 2, maxBytes + 1));
            }
            const ssize_t n = ::read(fd, content.data() + done, content.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                problem = SystemError(errno);
                break;
            }
            // End of file: the content is the bytes read, even when fewer than the stated size.
            if (n == 0)
                break;
            done += n;
        }
        content.truncate(done);
        if (problem.isEmpty() && done > maxBytes)
            problem = QStringLiteral("is larger than %1 bytes").arg(maxBytes);
    }
    ::close(fd);
    if (!problem.isEmpty()) {
        Fail(error, problem);
        return std::nullopt;
    }
    return content;
}

bool RemoveFile(const QString& name, QString* error) {
    if (::unlink(NameToBytes(name).constData()) == 0)
        return true;
    return Fail(error, SystemError(errno));
}

} // namespace kestivo::files
