// Pass files: the text a file gives (UTF-8, every kind of line break, however
// its bytes are cut), the files refused, and the files a folder stands for.
#include "kestivo/native_files.h"
#include "kestivo/pass_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

using namespace kestivo::live;

namespace {

// One input of the reader table: a name for SCOPED_TRACE, the raw bytes to feed, and the CR LF
// text that the reader must give back for them.
struct TextCase {
    const char* name;
    QByteArray bytes;
    QString text;
};

// CR LF is the only break in the expected texts. A lone CR, a lone LF, CR LF, U+2028 and U+2029
// each become one CR LF, so "A\r\r\nB" gives one empty line, not two. Invalid or cut-off UTF-8
// becomes U+FFFD, a leading byte order mark is dropped, and no bytes give an empty QString.
const TextCase kTextCases[] = {
    {"LF", "RU2VEZ\nM2 1A2 3F4\n", u"RU2VEZ\r\nM2 1A2 3F4\r\n"_qs},
    {"lone CR", "RU2VEZ\rM2 1A2 3F4", u"RU2VEZ\r\nM2 1A2 3F4"_qs},
    {"CR LF", "RU2VEZ\r\nM2 1A2 3F4\r\n", u"RU2VEZ\r\nM2 1A2 3F4\r\n"_qs},
    {"mixed breaks and empty lines", "A\r\r\nB\n\nC\r", u"A\r\n\r\nB\r\n\r\nC\r\n"_qs},
    {"line and paragraph separators",
     "A\xE2\x80\xA8"
     "B\xE2\x80\xA9"
     "C",
     u"A\r\nB\r\nC"_qs},
    {"byte order mark dropped", "\xEF\xBB\xBFRU2VEZ\n", u"RU2VEZ\r\n"_qs},
    {"invalid bytes",
     "M2 \xFF"
     "1A2\n\xC3(",
     u"M2 \uFFFD1A2\r\n\uFFFD("_qs},
    {"sequence cut off at the end", "S1 \xE2\x82", u"S1 \uFFFD"_qs},
    {"multi-byte characters kept", "\xC3\x84 \xF0\x9F\x9B\xB0\n", u"\u00C4 \U0001F6F0\r\n"_qs},
    {"empty", "", QString()},
};

// Finish comes before TakeText. The cases expect a CR or a cut-off sequence at the very end to
// still come out, as CR LF or U+FFFD.
QString Read(const QList<QByteArray>& pieces) {
    PassTextReader reader;
    for (const QByteArray& piece : pieces)
        reader.Feed(piece);
    reader.Finish();
    return reader.TakeText();
}

// A file with `bytes` and the modification time `utc`.
void WriteFile(const QString& path, const QByteArray& bytes, const QDateTime& utc) {
    // A failed ASSERT here returns from this helper only, so the calling test goes on afterwards.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    ASSERT_TRUE(file.flush()); // a later write would move the time
    // The time is set last, after all the bytes are written and flushed.
    ASSERT_TRUE(file.setFileTime(utc, QFileDevice::FileModificationTime));
}

// A file of `size` zero bytes that takes no room on the disk.
void MakeSparse(const QString& path, qint64 size) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Resizing the new, empty file lengthens it with zeros without writing them.
    ASSERT_TRUE(file.resize(size));
}

} // namespace

// Each case is read whole, then split in two at every position, then fed one byte per piece. For
// "CR LF" the cut at 7 puts the CR and the LF in different pieces and must still give one break;
// other cuts split the four-byte sequence of U+1F6F0.
TEST(PassTextReader, GivesCrLfTextHoweverTheBytesAreCut) {
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.name);
        // Comparing as std::string makes GoogleTest print both texts when they differ.
        EXPECT_EQ(Read({c.bytes}).toStdString(), c.text.toStdString());
        // For the empty case this loop does not run, and neither does the byte loop below.
        for (qsizetype cut = 1; cut < c.bytes.size(); ++cut)
            EXPECT_EQ(Read({c.bytes.first(cut), c.bytes.sliced(cut)}).toStdString(),
                      c.text.toStdString())
                << "cut at " << cut;
        QList<QByteArray> bytes;
        for (const char b : c.bytes)
            bytes << QByteArray(1, b);
        EXPECT_EQ(Read(bytes).toStdString(), c.text.toStdString()) << "byte by byte";
    }
}

TEST(PassTextReader, StartsAgainAfterTakingTheText) {
    PassTextReader reader;
    // This first text ends in a CR that must turn into a full break once Finish is called.
    reader.Feed("\xEF\xBB\xBF"
                "A\r");
    reader.Finish();
    EXPECT_EQ(reader.TakeText().toStdString(), "A\r\n");
    // A new text: its byte order mark goes too, and its LF is a break of its own.
    reader.Feed("\xEF\xBB\xBF\nB");
    reader.Finish();
    // The CR held from the first text is gone after TakeText, so the LF here makes a break of its
    // own.
    EXPECT_EQ(reader.TakeText().toStdString(), "\r\nB");
}

TEST(ReadPassFile, ReadsTextAndModificationTime) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pass.txt"));
    const QDateTime utc(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    // A CR alone is a break, 0xFF becomes U+FFFD, and a byte order mark that is not at the start
    // is kept as U+FEFF.
    WriteFile(path, "RU2VEZ\rM2 1A2 \xFF\n\xEF\xBB\xBF", utc);
    const PassFile file = ReadPassFile(path);
    ASSERT_TRUE(file.Read()) << file.error.toStdString();
    EXPECT_EQ(file.text.toStdString(), "RU2VEZ\r\nM2 1A2 \uFFFD\r\n\uFEFF");
    EXPECT_EQ(file.modifiedUtc, utc);
    // The time must come back equal to the one written and also marked as UTC.
    EXPECT_EQ(file.modifiedUtc.timeSpec(), Qt::UTC);
    EXPECT_TRUE(file.warning.isEmpty());
}

// Tab, LF, VT, FF and CR are kept, while NUL and the other C0 controls are dropped. DEL, Latin-1,
// U+FFFD and other scripts are kept. In the "controls" case ESC goes too, leaving "[0m".
TEST(LeaveOutNotText, DropsTheBytesOfBinaryFilesOnly) {
    const struct {
        const char* what;
        QString text;
        QString kept;
    } cases[] = {
        {"telemetry", "RU2VEZ M2 1A2 3F4 = <AR>", "RU2VEZ M2 1A2 3F4 = <AR>"},
        {"spacing and line breaks", "\t\n\v\f\r", "\t\n\v\f\r"},
        {"NUL", QString::fromLatin1("A\0B", 3), "AB"},
        {"controls", "\x01\x02\x07\x08\x0E\x1B[0m\x1F", "[0m"},
        {"DEL, Latin-1, replacement, other scripts",
         QString::fromUtf8("\x7F\xC3\xA9\xEF\xBF\xBD\xE2\x82\xAC"),
         QString::fromUtf8("\x7F\xC3\xA9\xEF\xBF\xBD\xE2\x82\xAC")},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString text = c.text;
        // The return value is the number of characters removed: "controls" has 10 characters,
        // keeps 3 and returns 7.
        EXPECT_EQ(LeaveOutNotText(text), c.text.size() - c.kept.size());
        EXPECT_EQ(text, c.kept);
    }
    // The wording is singular for a count of 1 and plural for any other count.
    EXPECT_EQ(NotTextLeftOut(1), "1 byte was not text, left out");
    EXPECT_EQ(NotTextLeftOut(3), "3 bytes were not text, left out");
}

// A file with bytes that are not text opens without them, and says so.
TEST(ReadPassFile, BytesThatAreNotTextAreLeftOutAndSaid) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pass.txt"));
    // The size 17 is passed so that the two NULs are written; the three bytes dropped are two NULs
    // and \x01.
    WriteFile(path, QByteArray("RU2VEZ\n\0\0M2\x01 1A2\n", 17), QDateTime::currentDateTimeUtc());
    const PassFile file = ReadPassFile(path);
    ASSERT_TRUE(file.Read()) << file.error.toStdString();
    EXPECT_EQ(file.text.toStdString(), "RU2VEZ\r\nM2 1A2\r\n");
    // The warning begins with the file's path and gives the count of bytes dropped.
    EXPECT_EQ(file.warning.toStdString(), path.toStdString() + ": 3 bytes were not text, left out");
}

// A file of exactly kMaxPassFileBytes is still read; the limit refuses only larger files.
TEST(ReadPassFile, ReadsAFileOfExactlyTheLargestSize) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("largest.txt"));
    MakeSparse(path, kMaxPassFileBytes);
    const PassFile file = ReadPassFile(path);
    ASSERT_TRUE(file.Read()) << file.error.toStdString();
    // A sparse file reads as NUL bytes, which are no text.
    EXPECT_TRUE(file.text.isEmpty());
    // Every byte of the file is NUL, so the count in the warning equals the whole size.
    EXPECT_EQ(file.warning.toStdString(), path.toStdString() + ": " +
                                              std::to_string(kMaxPassFileBytes) +
                                              " bytes were not text, left out");
}

// Four kinds of path are refused, each with an error that begins with the path: one byte over the
// size limit, a named pipe, a folder holding no files, and a name with no file.
TEST(ReadPassFile, RefusesWhatIsNoPassFileNamingIt) {
    QTemporaryDir dir;
    const QString large = dir.filePath(QStringLiteral("large.txt"));
    MakeSparse(large, kMaxPassFileBytes + 1);
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    // mkfifo makes a named pipe that only the owner may read and write.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));

    const struct {
        QString path;
        const char* says;
    } cases[] = {
        {large, " is larger than 64 MB and was not opened"},
        // Reading a pipe would wait for a writer that never comes.
        {pipe, " is not a regular file and was not opened"},
        {folder, " is a folder without files to open"},
        {missing, " could not be opened: no such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const PassFile file = ReadPassFile(c.path);
        EXPECT_FALSE(file.Read());
        EXPECT_EQ(file.error.toStdString(), c.path.toStdString() + c.says);
        // A refused file gives no text at all, not part of it.
        EXPECT_TRUE(file.text.isEmpty());
    }
}

TEST(PassFilePaths, AFolderStandsForItsOwnFilesInNameOrder) {
    QTemporaryDir dir;
    const QString logs = dir.filePath(QStringLiteral("logs"));
    const QString empty = dir.filePath(QStringLiteral("empty"));
    ASSERT_TRUE(QDir().mkpath(logs + QStringLiteral("/old")));
    ASSERT_TRUE(QDir().mkpath(empty));
    const QDateTime utc = QDateTime::currentDateTimeUtc();
    // ".hidden" and the file in the "old" subfolder are expected to be left out of the listing.
    for (const char* name : {"b.txt", "a.log", "10.txt", ".hidden", "old/c.txt"})
        WriteFile(logs + QLatin1Char('/') + QLatin1String(name), "x", utc);
    const QString single = dir.filePath(QStringLiteral("single.txt"));
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));

    // A file, a missing name and an empty folder each stay as given and in their place; logs is
    // replaced where it stands by its own files, with "10.txt" before "a.log" and "b.txt".
    const QStringList paths = PassFilePaths({single, logs, missing, empty});
    EXPECT_EQ(paths, (QStringList{single, logs + QStringLiteral("/10.txt"),
                                  logs + QStringLiteral("/a.log"), logs + QStringLiteral("/b.txt"),
                                  missing, empty}))
        << paths.join(QLatin1Char(' ')).toStdString();
}

// Names as the system holds them, UTF-8 or not: each reaches its file, alone
// and as a folder's file, and a name with no file is said with its bytes.
TEST(PassFileNames, EveryNameReachesItsFileByteForByte) {
    QTemporaryDir dir;
    // The folder as raw bytes, so that names which are not UTF-8 can be joined to it.
    const QByteArray top = kestivo::files::NameToBytes(dir.path());
    // QTemporaryDir passes over names that are not UTF-8.
    const std::unique_ptr<const QByteArray, void (*)(const QByteArray*)> removal(
        &top, [](const QByteArray* folder) { std::filesystem::remove_all(folder->toStdString()); });
    const struct {
        const char* what;
        // The Latin-1 and cut UTF-8 names are not valid UTF-8, so only a byte-exact conversion
        // reaches their files.
        QByteArray name;
    } cases[] = {
        {"ASCII", "pass.txt"},
        {"UTF-8", "p\xC3\xA4ss\xC3\xA9.txt"},
        {"Latin-1", "pass-\xE9t\xE9.txt"},
        {"a cut UTF-8 sequence", "pass-\xC3.txt"},
    };
    const QDateTime utc(QDate(2026, 3, 4), QTime(5, 6, 7, 250), Qt::UTC);
    QStringList expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = kestivo::files::NameFromBytes(top + "/logs/" + c.name);
        // mkpath also succeeds when the folder already exists, so repeating it for each case does
        // no harm.
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("logs"))));
        ASSERT_TRUE(kestivo::files::WriteWholeFile(path, "RU2VEZ\n" + c.name, nullptr));
        // The access time is left as it is (UTIME_OMIT). The modification time is set to utc's
        // seconds plus 250000000 ns, which is utc's 250 ms, so the comparison below also checks
        // the milliseconds.
        struct timespec times[2] = {{0, UTIME_OMIT}, {utc.toSecsSinceEpoch(), 250000000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, kestivo::files::NameToBytes(path).constData(), times, 0),
                  0);
        const PassFile file = ReadPassFile(path);
        ASSERT_TRUE(file.Read()) << file.error.toStdString();
        // The file's content ends with the name's own bytes, so any invalid bytes show as U+FFFD
        // in both texts.
        EXPECT_EQ(file.text, QStringLiteral("RU2VEZ\r\n") + QString::fromUtf8(c.name));
        EXPECT_EQ(file.modifiedUtc, utc);
        expected << path;

        const QString missing = kestivo::files::NameFromBytes(top + "/none-" + c.name);
        // The error, turned back into bytes, must hold the name's exact bytes.
        EXPECT_EQ(kestivo::files::NameToBytes(ReadPassFile(missing).error),
                  top + "/none-" + c.name + " could not be opened: no such file");
    }
    // Sorted, the paths written must equal the folder's listing exactly, with each name in its
    // right form.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(PassFilePaths({dir.filePath(QStringLiteral("logs"))}), expected);
}
