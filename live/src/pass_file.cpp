/*
 * Reads the pass files the operator names into text, and turns folders into the regular files they
 * hold. ReadPassFile looks the path up by name, refuses folders, other non-regular files and files
 * over kMaxPassFileBytes, then opens the file and hands the descriptor to ReadOpened. ReadOpened
 * checks the open file again and reads it in chunks through a PassTextReader. That reader decodes
 * UTF-8, passes the units to breaks_ with itself as receiver, and collects pieces and CRLF line
 * breaks in text_. Control characters other than tab, line feed, vertical tab, form feed and
 * carriage return are then cut out and reported as a warning, while refusals go to PassFile.error.
 */
#include "kestivo/pass_file.h"

#include "kestivo/native_files.h"

#include <QDir>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace kestivo::live {
namespace {

// 1 << 20 is 1,048,576 bytes, the size of the one buffer that every read() call reuses.
constexpr qint64 kWholeFileChunk = 1 << 20;

// Every refusal starts with the path in native separators, so on Windows "dir/a.txt" appears as
// "dir\a.txt".
QString Refusal(const QString& path, const QString& why) {
    return QStringLiteral("%1 %2").arg(QDir::toNativeSeparators(path), why);
}

QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString TooLarge(const QString& path) {
    // The MB figure is kMaxPassFileBytes divided by 1,048,576, using integer division.
    return Refusal(path, QStringLiteral("is larger than %1 MB and was not opened")
                             .arg(kMaxPassFileBytes / (1024 * 1024)));
}

// Code units below 0x20 count as not text, except the five whitespace controls; DEL and everything
// from 0x20 up are kept.
bool IsNotText(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 && u != u'\t' && u != u'\n' && u != u'\v' && u != u'\f' && u != u'\r';
}

} // namespace

// Returns how many code units were removed; zero means the text is unchanged.
qsizetype LeaveOutNotText(QString& text) {
    const qsizetype before = text.size();
    text.removeIf(IsNotText);
    return before - text.size();
}

// A count of 1 gives "1 byte was not text, left out", and 3 gives "3 bytes were not text, left
// out".
QString NotTextLeftOut(qint64 count) {
    return QStringLiteral("%1 %2 not text, left out")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("byte was") : QStringLiteral("bytes were"));
}

// units_ is sized for the most UTF-16 units the bytes could yield, and Hand passes on only the
// count that Feed reports as written.
void PassTextReader::Feed(QByteArrayView bytes) {
    units_.resize(Utf8StreamDecoder::MaxUnits(static_cast<std::size_t>(bytes.size())));
    Hand(utf8_.Feed({bytes.data(), static_cast<std::size_t>(bytes.size())}, units_));
}

// Room for the single unit that Finish may still write for a sequence left unfinished.
void PassTextReader::Finish() {
    units_.resize(1);
    Hand(utf8_.Finish(units_));
}

// Moves the text out, then resets the whole reader so the next file starts with an empty decoder
// and no text.
QString PassTextReader::TakeText() {
    QString text = std::move(text_);
    *this = PassTextReader();
    return text;
}

void PassTextReader::Hand(std::size_t units) {
    breaks_.Feed({units_.data(), units}, *this);
}

// Each decoded piece is appended unchanged; only line breaks are rewritten, each one as "\r\n".
void PassTextReader::Text(std::u16string_view piece) {
    text_.append(QStringView(piece.data(), static_cast<qsizetype>(piece.size())));
}

void PassTextReader::LineBreak() {
    text_.append(QLatin1String("\r\n"));
}

namespace {

// Reads the open regular file `fd` into `out`, or says in `out.error` why it
// could not.
void ReadOpened(int fd, PassFile& out) {
    // The file opened, which may have been replaced since it was looked at.
    const std::optional<files::FileStamp> opened = files::StampOf(fd);
    // The stamp comes from the descriptor rather than the name, so a path swapped for a
    // non-regular file after Stamp() is still refused.
    if (!opened || opened->kind != files::FileKind::Regular) {
        out.error = Refusal(out.path, QStringLiteral("is not a regular file and was not opened"));
        return;
    }
    // Nanoseconds are truncated to whole milliseconds by integer division.
    out.modifiedUtc = QDateTime::fromMSecsSinceEpoch(opened->modifiedNs / 1000000, Qt::UTC);
    PassTextReader reader;
    // The buffer is left uninitialized because read() overwrites the bytes before they are used.
    QByteArray chunk(kWholeFileChunk, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), kWholeFileChunk);
        // A read interrupted by a signal is retried.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            out.error =
                Refusal(out.path, QStringLiteral("could not be read: %1").arg(ErrorText(errno)));
            return;
        }
        if (got == 0)
            break;
        // The file may grow while it is read.
        total += got;
        // The running total is checked as well as the earlier size, so a file that grows past the
        // limit during reading is refused and no text is returned.
        if (total > kMaxPassFileBytes) {
            out.error = TooLarge(out.path);
            return;
        }
        // Only the `got` bytes actually read are fed to the reader.
        reader.Feed(QByteArrayView(chunk.constData(), got));
    }
    reader.Finish();
    out.text = reader.TakeText();
    // A warning, unlike an error, still leaves out.text filled with the cleaned text.
    if (const qsizetype notText = LeaveOutNotText(out.text))
        out.warning =
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(out.path), NotTextLeftOut(notText));
}

} // namespace

PassFile ReadPassFile(const QString& path) {
    // The name reaches the system byte for byte (files::NameToBytes): a name
    // that is not UTF-8, as the shell or a folder hands it over, opens its
    // file.
    PassFile out;
    out.path = path;
    int error = 0;
    // The stamp by name also gives the error number that the refusal puts into words.
    const std::optional<files::FileStamp> named = files::Stamp(path, &error);
    if (!named) {
        out.error = Refusal(
            path, QStringLiteral("could not be opened: %1")
                      .arg(error == ENOENT ? QStringLiteral("no such file") : ErrorText(error)));
        return out;
    }
    if (named->kind == files::FileKind::Folder) {
        out.error = Refusal(path, QStringLiteral("is a folder without files to open"));
        return out;
    }
    // A pipe or a device could block or never end.
    if (named->kind != files::FileKind::Regular) {
        out.error = Refusal(path, QStringLiteral("is not a regular file and was not opened"));
        return out;
    }
    // Refuses an oversized file before it is opened; ReadOpened checks the size again while
    // reading.
    if (named->size > kMaxPassFileBytes) {
        out.error = TooLarge(path);
        return out;
    }
    const int fd = files::OpenToRead(path);
    if (fd < 0) {
        out.error = Refusal(path, QStringLiteral("could not be opened: %1").arg(ErrorText(errno)));
        return out;
    }
    // The descriptor is closed whatever ReadOpened reports.
    ReadOpened(fd, out);
    ::close(fd);
    return out;
}

// Paths that are not folders, including ones that cannot be stamped, pass through unchanged, so
// that ReadPassFile reports on them.
QStringList PassFilePaths(const QStringList& paths) {
    QStringList files;
    for (const QString& path : paths) {
        const std::optional<files::FileStamp> stamp = files::Stamp(path);
        if (!stamp || stamp->kind != files::FileKind::Folder) {
            files << path;
            continue;
        }
        // The folder's regular files (links to one too), not hidden ones,
        // named byte for byte, in name order.
        const QString prefix = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
        // A folder that cannot be listed gives no names.
        QStringList names = files::FolderNames(path).value_or(QStringList());
        names.removeIf([&prefix](const QString& name) {
            if (name.startsWith(QLatin1Char('.')))
                return true;
            const std::optional<files::FileStamp> file = files::Stamp(prefix + name);
            return !file || file->kind != files::FileKind::Regular;
        });
        // QStringList::sort defaults to case-sensitive order, by UTF-16 code unit.
        names.sort();
        // An empty or unlistable folder is kept as itself, and ReadPassFile then refuses it as a
        // folder without files.
        if (names.isEmpty())
            files << path;
        for (const QString& name : names)
            files << prefix + name;
    }
    return files;
}

} // namespace kestivo::live
