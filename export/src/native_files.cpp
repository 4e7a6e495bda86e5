/*
 * Converts file names between QString and raw bytes, and reads and writes whole files through
 * POSIX calls. NameFromBytes decodes UTF-8 and keeps each byte that starts no valid sequence as
 * the code unit U+DC00 + byte. NameToBytes turns those units back into the same byte, so a name
 * that is not UTF-8 reaches the same file again. Every public function passes its name through
 * NameToBytes before the system call and reports failures as text through an optional error
 * pointer. WriteWholeFile writes into a new file beside the target and renames it over the target,
 * so the name shows either the old content or the whole new content.
 */
#include "kestivo/native_files.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestivo::files {
namespace {

constexpr char16_t kEscapeBase = 0xDC00; // byte b >= 0x80 is kept as U+DC00 + b

// The length of the valid UTF-8 sequence at `i` (2 to 4) and its code point,
// or 0 when the byte there starts none.
int Utf8Sequence(QByteArrayView in, qsizetype i, char32_t& codePoint) {
    // Callers must pass `i` < in.size(); only the bounds of the following bytes are checked here.
    const auto byte = [&](qsizetype k) { return static_cast<unsigned char>(in[k]); };
    const unsigned char b = byte(i);
    int length = 0;
    // Narrowing the second byte's range rejects sequences the lead byte alone cannot rule out: E0
    // 80 80 is an overlong form of U+0000 and is refused because 0x80 < 0xA0.
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    // C0 and C1 are left out because they can only start overlong two-byte forms; 0x80 to 0xC1 and
    // 0xF5 and up all return 0.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        codePoint = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        codePoint = b & 0x0F;
        lo = b == 0xE0 ? 0xA0 : lo; // no overlong forms
        hi = b == 0xED ? 0x9F : hi; // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        codePoint = b & 0x07;
        lo = b == 0xF0 ? 0x90 : lo;
        hi = b == 0xF4 ? 0x8F : hi; // nothing above U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off by the end of the input returns 0, so the caller escapes the lead byte
    // alone and goes on with the next byte.
    if (i + length > in.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        const unsigned char c = byte(i + k);
        if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF))
            return 0;
        // Worked example: C3 A9 starts with codePoint 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        codePoint = (codePoint << 6) | (c & 0x3F);
    }
    return length;
}

// Expects a code point that is not a surrogate; NameToBytes only passes those. U+00E9 becomes C3
// A9 here.
void AppendUtf8(QByteArray& out, char32_t cp) {
    if (cp < 0x80) {
        out.append(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.append(static_cast<char>(0xC0 | (cp >> 6)));
        out.append(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(static_cast<char>(0xE0 | (cp >> 12)));
        out.append(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.append(static_cast<char>(0xF0 | (cp >> 18)));
        out.append(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.append(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool Fail(QString* error, const QString& text) {
    if (error)
        *error = text;
    return false;
}

// A write past the file size limit then fails with EFBIG, which is reported
// like any other failed write, instead of ending the whole program.
void IgnoreFileSizeSignal() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        // Only the default disposition is replaced, so a handler installed elsewhere in the
        // program stays in place.
        if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            ::signal(SIGXFSZ, SIG_IGN);
    });
}

// 0 when all of `data` was written, else the error number.
int WriteAll(int fd, QByteArrayView data) {
    qsizetype done = 0;
    while (done < data.size()) {
        // Writes at most 1 MiB per call and loops, because write may accept fewer bytes than
        // asked.
        const auto chunk = std::min<qsizetype>(data.size() - done, qsizetype{1} << 20);
        const ssize_t n = ::write(fd, data.data() + done, static_cast<size_t>(chunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        // A write that accepts nothing would otherwise loop forever, so it is reported as EIO.
        if (n == 0)
            return EIO;
        done += n;
    }
    return 0;
}

// A new file `base` + "." + six random letters or digits, opened for writing.
int CreateBeside(const QByteArray& base, QByteArray& created) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // O_EXCL makes the open fail rather than reuse an existing file; only a name clash is retried,
    // up to 100 times, and any other error is returned at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        created = base + '.';
        for (int k = 0; k < 6; ++k)
            created += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
        const int fd =
            ::open(created.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

QString NameFromBytes(QByteArrayView bytes) {
    QString out;
    out.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        char32_t cp = b;
        // ASCII bytes are taken as code points directly; only lead bytes from 0x80 up go through
        // the sequence check.
        const int length = b < 0x80 ? 1 : Utf8Sequence(bytes, i, cp);
        if (length == 0) {
            out.append(QChar(static_cast<char16_t>(kEscapeBase + b)));
            ++i;
        } else {
            // Code points above U+FFFF become a surrogate pair, which NameToBytes joins again.
            out.append(QStringView(QChar::fromUcs4(cp)));
            i += length;
        }
    }
    return out;
}

QByteArray NameToBytes(const QString& name) {
    QByteArray out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        // Only a well-formed pair is joined; a lone surrogate outside the escape range becomes
        // U+FFFD (EF BF BD).
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            AppendUtf8(out, QChar::surrogateToUcs4(c, name[i + 1].unicode()));
            ++i;
        } else if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
            out.append(static_cast<char>(c - kEscapeBase));
        } else if (QChar::isSurrogate(c)) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

std::optional<FileStamp> Stamp(const QString& name) {
    struct stat st {};
    if (::stat(NameToBytes(name).constData(), &st) != 0)
        return std::nullopt;
    // The modification time is stored as nanoseconds since the epoch. Any stat failure, a missing
    // file included, gives nullopt.
    return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::int64_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                         st.st_mtim.tv_nsec};
}

bool SameFile(const QString& a, const QString& b) {
    const auto first = Stamp(a);
    const auto second = Stamp(b);
    // Two names that cannot both be stat-ed never count as the same file.
    return first && second && first->device == second->device && first->inode == second->inode;
}

std::optional<QByteArray> ReadWholeFile(const QString& name, qint64 maxBytes, QString* error) {
    // Not blocking: a pipe of that name would otherwise wait for a writer.
    const int fd =
        ::open(NameToBytes(name).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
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
            if (n == 0)
                break;
            done += n;
        }
        // Drops the unused tail of the buffer, so the content is exactly the bytes read.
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

bool WriteWholeFile(const QString& name, QByteArrayView data, QString* error) {
    IgnoreFileSizeSignal();
    const QByteArray path = NameToBytes(name);
    QByteArray temporary;
    const int fd = CreateBeside(path, temporary);
    if (fd < 0)
        return Fail(error, SystemError(errno));
    // Each step runs only if the earlier ones succeeded, and the first error number is the one
    // reported.
    int failure = WriteAll(fd, data);
    // Some file systems cannot flush to disk at all; that is no failure.
    if (failure == 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        failure = errno;
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    // The target is renamed over only after a successful write, flush and close, so a short write
    // never replaces it.
    if (failure == 0 && ::rename(temporary.constData(), path.constData()) != 0)
        failure = errno;
    if (failure == 0)
        return true;
    ::unlink(temporary.constData());
    return Fail(error, SystemError(failure));
}

bool RemoveFile(const QString& name, QString* error) {
    if (::unlink(NameToBytes(name).constData()) == 0)
        return true;
    return Fail(error, SystemError(errno));
}

} // namespace kestivo::files
