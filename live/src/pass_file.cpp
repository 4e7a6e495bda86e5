#include "kestivo/pass_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kestivo::live {
namespace {

constexpr qint64 kWholeFileChunk = 1 << 20;

QString Refusal(const QString& path, const QString& why) {
    return QStringLiteral("%1 %2").arg(QDir::toNativeSeparators(path), why);
}

QString TooLarge(const QString& path) {
    return Refusal(path, QStringLiteral("is larger than %1 MB and was not opened")
                             .arg(kMaxPassFileBytes / (1024 * 1024)));
}

bool IsNotText(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 && u != u'\t' && u != u'\n' && u != u'\v' && u != u'\f' && u != u'\r';
}

} // namespace

qsizetype LeaveOutNotText(QString& text) {
    const qsizetype before = text.size();
    text.removeIf(IsNotText);
    return before - text.size();
}

QString NotTextLeftOut(qint64 count) {
    return QStringLiteral("%1 %2 not text, left out")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("byte was") : QStringLiteral("bytes were"));
}

void PassTextReader::Feed(QByteArrayView bytes) {
    units_.resize(Utf8StreamDecoder::MaxUnits(static_cast<std::size_t>(bytes.size())));
    Hand(utf8_.Feed({bytes.data(), static_cast<std::size_t>(bytes.size())}, units_));
}

void PassTextReader::Finish() {
    units_.resize(1);
    Hand(utf8_.Finish(units_));
}

QString PassTextReader::TakeText() {
    QString text = std::move(text_);
    *this = PassTextReader();
    return text;
}

void PassTextReader::Hand(std::size_t units) {
    breaks_.Feed({units_.data(), units}, *this);
}

void PassTextReader::Text(std::u16string_view piece) {
    text_.append(QStringView(piece.data(), static_cast<qsizetype>(piece.size())));
}

void PassTextReader::LineBreak() {
    text_.append(QLatin1String("\r\n"));
}

PassFile ReadPassFile(const QString& path) {
    PassFile out;
    out.path = path;
    const QFileInfo info(path);
    if (!info.exists()) {
        out.error = Refusal(path, QStringLiteral("could not be opened: no such file"));
        return out;
    }
    if (info.isDir()) {
        out.error = Refusal(path, QStringLiteral("is a folder without files to open"));
        return out;
    }
    // A pipe or a device could block or never end; a folder is no text.
    if (!info.isFile()) {
        out.error = Refusal(path, QStringLiteral("is not a regular file and was not opened"));
        return out;
    }
    if (info.size() > kMaxPassFileBytes) {
        out.error = TooLarge(path);
        return out;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.error =
            Refusal(path, QStringLiteral("could not be opened: %1").arg(file.errorString()));
        return out;
    }
    out.modifiedUtc = info.lastModified().toUTC();
    PassTextReader reader;
    QByteArray chunk;
    qint64 total = 0;
    for (;;) {
        chunk.resize(kWholeFileChunk);
        const qint64 got = file.read(chunk.data(), kWholeFileChunk);
        if (got < 0) {
            out.error =
                Refusal(path, QStringLiteral("could not be read: %1").arg(file.errorString()));
            return out;
        }
        if (got == 0)
            break;
        // The file may grow while it is read.
        total += got;
        if (total > kMaxPassFileBytes) {
            out.error = TooLarge(path);
            return out;
        }
        reader.Feed(QByteArrayView(chunk.constData(), got));
    }
    reader.Finish();
    out.text = reader.TakeText();
    if (const qsizetype notText = LeaveOutNotText(out.text))
        out.warning =
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), NotTextLeftOut(notText));
    return out;
}

QStringList PassFilePaths(const QStringList& paths) {
    QStringList files;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.isDir()) {
            files << path;
            continue;
        }
        const QDir folder(path);
        const QStringList names = folder.entryList(QDir::Files, QDir::Name);
        if (names.isEmpty())
            files << path;
        for (const QString& name : names)
            files << folder.filePath(name);
    }
    return files;
}

} // namespace kestivo::live
