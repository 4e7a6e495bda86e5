// The rules of the current pass, through the writer into a real archive on
// both engines, and the arrival times of live lines.
#include "archive_test_support.h"

#include "kestivo/archive/archive_writer.h"
#include "kestivo/archive/current_pass.h"

#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace kestivo::archive {
namespace {

using namespace std::chrono_literals;
using testing::ArchiveTest;
using testing::QuickConfig;
using testing::WaitFor;

// The input box as its editor reports edits: a line break is one character,
// the report comes while the box still gives its earlier text, and the box
// hands over its text with CR LF breaks.
class Box {
public:
    CurrentPass::BoxText Text() {
        return [this] { return CrLf(); };
    }
    void Attach(CurrentPass& pass) { pass_ = &pass; }

    void Type(const QString& typed) { Replace(text_.size(), 0, typed); }
    void Insert(int position, const QString& typed) { Replace(position, 0, typed); }
    void Backspace() { Replace(text_.size() - 1, 1, QString()); }
    void SelectAllAndType(const QString& typed) { Replace(0, text_.size(), typed); }
    // What setPlainText reports: everything removed (one more than the
    // text), then the new text added.
    void SetPlainText(const QString& text) {
        Report(0, static_cast<int>(text_.size()) + 1, 0, QString());
        Report(0, 0, static_cast<int>(text.size()) + 1, text);
    }
    // The window puts a text into the box without reporting that edit.
    void Show(const QString& crlfText) {
        text_ = QString(crlfText).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    // A live source appends at the end.
    void Arrive(const QString& piece, const QDateTime& utc, PassSource source) {
        Type(piece);
        pass_->Arrived(QString(piece).replace(QLatin1Char('\n'), QStringLiteral("\r\n")), utc,
                       source);
    }
    QString CrLf() const {
        return QString(text_).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    }

private:
    void Replace(qsizetype position, qsizetype removed, const QString& typed) {
        Report(static_cast<int>(position), static_cast<int>(removed),
               static_cast<int>(typed.size()), QString(text_).replace(position, removed, typed));
    }
    void Report(int position, int removed, int added, const QString& after) {
        pass_->Edited(BoxEdit{position, removed, added, after.size()});
        text_ = after;
    }

    CurrentPass* pass_ = nullptr;
    QString text_; // as the editor holds it, LF breaks
};

const QString kLines = QStringLiteral("RU2VEZ\nM2 1A2 3F4\nS1 52 C4 2A 30");

class CurrentPassRules : public ArchiveTest {
protected:
    void SetUp() override {
        ArchiveTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        writer_ = std::make_unique<ArchiveWriter>(QuickConfig(location_));
        box_ = std::make_unique<Box>();
        pass_ = std::make_unique<CurrentPass>(writer_.get(), box_->Text());
        box_->Attach(*pass_);
        // Only the rules under test archive, unless a test shortens this.
        pass_->SetArchiveDelay(1h);
    }
    void TearDown() override {
        pass_.reset();
        box_.reset();
        writer_.reset();
        ArchiveTest::TearDown();
    }
    // Everything handed to the writer is in the archive.
    void Settle() { ASSERT_TRUE(writer_->Flush(20s)); }
    QList<QStringList> Passes() {
        return Texts(QStringLiteral("SELECT text FROM passes ORDER BY id"));
    }

    std::unique_ptr<ArchiveWriter> writer_;
    std::unique_ptr<Box> box_;
    std::unique_ptr<CurrentPass> pass_;
};

TEST_P(CurrentPassRules, TypingIsArchivedByItselfAfterTheDelay) {
    pass_->SetArchiveDelay(50ms);
    for (QChar c : kLines)
        box_->Type(QString(c));
    // Nothing is handed over while the event loop has not run the delay.
    EXPECT_EQ(writer_->Pending(), 0);
    QSignalSpy archived(writer_.get(), &ArchiveWriter::PassArchived);
    ASSERT_TRUE(WaitFor([&] { return archived.count() == 1; }));
    EXPECT_EQ(Texts(QStringLiteral("SELECT text, source, m2_count, s1_count FROM passes")),
              (QList<QStringList>{{box_->CrLf(), "typed", "1", "1"}}));

    // Later typing updates the same pass.
    box_->Type(QStringLiteral("\nS1 60 C0 3E 36"));
    ASSERT_TRUE(WaitFor([&] { return archived.count() == 2; }));
    EXPECT_EQ(archived[0][1], archived[1][1]);
    EXPECT_EQ(Passes(), (QList<QStringList>{{box_->CrLf()}}));
}

TEST_P(CurrentPassRules, ReplacingTheWholeTextEndsThePass) {
    box_->Type(kLines);
    box_->SelectAllAndType(QStringLiteral("D"));
    // The earlier pass was handed over at once, as it stood.
    Settle();
    const QString first = QString(kLines).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    EXPECT_EQ(Passes(), (QList<QStringList>{{first}}));
    box_->Type(QStringLiteral("A2ROV"));
    pass_->Flush();
    Settle();
    EXPECT_EQ(Passes(), (QList<QStringList>{{first}, {"DA2ROV"}}));

    // Pasting a text over everything, the way setPlainText reports it.
    box_->SetPlainText(QStringLiteral("M2 1A2 40C"));
    pass_->Flush();
    Settle();
    EXPECT_EQ(Passes(), (QList<QStringList>{{first}, {"DA2ROV"}, {"M2 1A2 40C"}}));

    // Selecting everything and deleting it hands over what stood there.
    box_->Type(QStringLiteral("\nM4 003 01F"));
    box_->SelectAllAndType(QString());
    Settle();
    EXPECT_EQ(Passes().back(), QStringList{"M2 1A2 40C\r\nM4 003 01F"});
    EXPECT_FALSE(pass_->HasPass());
}

TEST_P(CurrentPassRules, NewPassEndsThePassAndTheEmptiedBoxStartsNothing) {
    box_->Type(kLines);
    pass_->NewPass();
    box_->SetPlainText(QString());
    EXPECT_FALSE(pass_->HasPass());
    box_->Type(QStringLiteral("DA2ROV"));
    pass_->Flush();
    Settle();
    EXPECT_EQ(Passes().size(), 2);
    EXPECT_EQ(Passes().back(), QStringList{"DA2ROV"});
}

TEST_P(CurrentPassRules, AnEmptyBoxArchivesNothing) {
    Probe(); // the tables, to see them empty
    box_->Type(QStringLiteral("M"));
    box_->Backspace();
    pass_->Flush();
    pass_->NewPass();
    Settle();
    EXPECT_TRUE(Passes().isEmpty());

    // A pass erased to the last character keeps what was archived; what is
    // typed next is a pass of its own.
    box_->Type(kLines);
    pass_->Flush();
    const QString archived = box_->CrLf();
    for (qsizetype i = kLines.size(); i > 0; --i)
        box_->Backspace();
    box_->Type(QStringLiteral("DA2ROV"));
    pass_->Flush();
    Settle();
    EXPECT_EQ(Passes(), (QList<QStringList>{{archived}, {"DA2ROV"}}));
}

TEST_P(CurrentPassRules, FlushHandsOverOnlyWhatChanged) {
    QSignalSpy archived(writer_.get(), &ArchiveWriter::PassArchived);
    pass_->Flush(); // no pass yet
    box_->Type(kLines);
    pass_->Flush();
    pass_->Flush();
    Settle();
    QCoreApplication::processEvents();
    EXPECT_EQ(archived.count(), 1);
    EXPECT_FALSE(pass_->Unarchived());
}

TEST_P(CurrentPassRules, APassPutBackIsUpdatedInPlace) {
    box_->Type(kLines);
    pass_->Flush();
    Settle();
    const auto row = Rows(QStringLiteral("SELECT id, received_utc FROM passes")).front();

    // As after a restart: a fresh current pass continues the archived one.
    Box box;
    CurrentPass later(writer_.get(), box.Text());
    box.Attach(later);
    later.SetArchiveDelay(1h);
    ArchivedPass archived;
    archived.id = row[0].toLongLong();
    archived.receivedUtc = FromTimeColumn(row[1]);
    archived.text = box_->CrLf();
    later.Continue(archived);
    // The box is given the text without reporting that edit; typing follows.
    box.Show(archived.text);
    box.Type(QStringLiteral("\nM2 1A2 40C"));
    EXPECT_EQ(later.Snapshot().archivedId, archived.id);
    later.Flush();
    Settle();
    EXPECT_EQ(Texts(QStringLiteral("SELECT id, received_utc, m2_count FROM passes")),
              (QList<QStringList>{{row[0].toString(), UtcText(archived.receivedUtc), "2"}}));
}

TEST_P(CurrentPassRules, APassTakenIntoTheBoxIsArchivedAtOnceAndEditedInPlace) {
    box_->Type(kLines);
    const QString typed = box_->CrLf();
    PassSnapshot file;
    file.key = NewPassKey();
    file.source = PassSource::File;
    file.receivedUtc = QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7), QTimeZone::utc());
    file.text = QStringLiteral("DA2ROV\r\nM2 1A2 3F4");
    pass_->Take(file);
    box_->Show(file.text); // put there without reporting that edit
    Settle();
    // The typed pass before it was archived first, the file's at once.
    EXPECT_EQ(Passes(), (QList<QStringList>{{typed}, {file.text}}));
    EXPECT_EQ(Texts(QStringLiteral("SELECT source, received_utc FROM passes ORDER BY id DESC "
                                   "LIMIT 1")),
              (QList<QStringList>{{"file", "2025-03-04T05:06:07.000Z"}}));

    box_->Type(QStringLiteral("\nS1 52 C4 2A 30"));
    pass_->Flush();
    Settle();
    EXPECT_EQ(Passes(), (QList<QStringList>{{typed}, {file.text + "\r\nS1 52 C4 2A 30"}}));
}

TEST_P(CurrentPassRules, LiveLinesCarryTheirArrivalIntoTheRecords) {
    const QDateTime t(QDate(2026, 12, 12), QTime(21, 4, 5), QTimeZone::utc());
    box_->Arrive(QStringLiteral("RU2VEZ\nS1 52 C4"), t, PassSource::Fldigi);
    box_->Arrive(QStringLiteral(" 2A 30\nS1 60 C0 3E 36\n"), t.addSecs(3), PassSource::Fldigi);
    box_->Insert(0, QStringLiteral("M2 1A2 3F4\n")); // typed by the operator
    pass_->Flush();
    Settle();
    EXPECT_EQ(Texts(QStringLiteral("SELECT received_utc, source FROM passes")),
              (QList<QStringList>{{"2026-12-12T21:04:05.000Z", "fldigi"}}));
    EXPECT_EQ(Texts(QStringLiteral("SELECT tag, record, received_utc FROM records ORDER BY tag, "
                                   "record")),
              (QList<QStringList>{{"M2", "1", "NULL"},
                                  {"S1", "1", "2026-12-12T21:04:08.000Z"},
                                  {"S1", "2", "2026-12-12T21:04:08.000Z"}}));
}

// Removing text keeps the text before the removal as a version: one per
// removal that follows an addition, however many keys it takes.
TEST_P(CurrentPassRules, RemovingTextKeepsTheTextBeforeIt) {
    const QString full = QString(kLines).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    struct Case {
        const char* name;
        std::function<void(Box&, CurrentPass&)> edit; // after kLines was archived
        QString text;                                 // the pass's text then
        QStringList versions;                         // its versions, oldest first
    };
    const auto backspaces = [](Box& box, int count) {
        for (int i = 0; i < count; ++i)
            box.Backspace();
    };
    const int toRu2v = static_cast<int>(kLines.size()) - 4;
    const QList<Case> cases{
        {"held BackSpace, archived on the way",
         [&](Box& box, CurrentPass& pass) {
             backspaces(box, 10);
             pass.Flush(); // the delay ran out while the key was held
             backspaces(box, toRu2v - 10);
         },
         "RU2V",
         {full}},
        {"held BackSpace to the end, archived on the way",
         [&](Box& box, CurrentPass& pass) {
             backspaces(box, 10);
             pass.Flush();
             backspaces(box, static_cast<int>(kLines.size()) - 10);
         },
         full.left(full.size() - 10), // the fragment stays, the text is a version
         {full}},
        {"emptied before the delay ran out",
         [&](Box& box, CurrentPass&) { backspaces(box, kLines.size()); },
         full,
         {}},
        {"typed over a typo twice",
         [&](Box& box, CurrentPass&) {
             box.Type(QStringLiteral("\nM4 0X"));
             backspaces(box, 1);
             box.Type(QStringLiteral("03 01G"));
             backspaces(box, 1);
             box.Type(QStringLiteral("F"));
         },
         full + "\r\nM4 003 01F",
         {full + "\r\nM4 0X", full + "\r\nM4 003 01G"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Box box;
        CurrentPass pass(writer_.get(), box.Text());
        box.Attach(pass);
        pass.SetArchiveDelay(1h);
        box.Type(kLines);
        pass.Flush();
        c.edit(box, pass);
        pass.Flush();
        Settle();
        const qint64 id = Value(QStringLiteral("SELECT max(id) FROM passes")).toLongLong();
        EXPECT_EQ(Value(QStringLiteral("SELECT text FROM passes WHERE id = %1").arg(id)),
                  QVariant(c.text));
        QStringList versions;
        for (const QStringList& row : Texts(QStringLiteral("SELECT text FROM pass_versions WHERE "
                                                           "pass_id = %1 ORDER BY id")
                                                .arg(id)))
            versions << row.front();
        EXPECT_EQ(versions, c.versions);
    }
}

// Select all, Delete, Undo: the text is back, and so is its pass, with its
// row and time; a different text of the same length is a new pass.
TEST_P(CurrentPassRules, UndoingTheRemovalOfEverythingContinuesThePass) {
    const QString full = QString(kLines).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    struct Case {
        const char* name;
        QString undone; // what comes back into the empty box
        int passes;
    };
    const QList<Case> cases{
        {"the same text", kLines, 1},
        {"another text of its length", QString(kLines).replace(QLatin1Char('M'), 'X'), 2},
    };
    Probe(); // the tables, to empty them between cases
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exec(QStringLiteral("DELETE FROM passes"));
        Box box;
        CurrentPass pass(writer_.get(), box.Text());
        box.Attach(pass);
        pass.SetArchiveDelay(1h);
        box.Type(kLines);
        pass.Flush();
        Settle();
        const auto before = Texts(QStringLiteral("SELECT id, received_utc FROM passes"));
        box.SelectAllAndType(QString());
        box.Insert(0, c.undone);
        QCoreApplication::processEvents();
        box.Type(QStringLiteral("\nM2 1A2 40C"));
        pass.Flush();
        Settle();
        EXPECT_EQ(Value(QStringLiteral("SELECT count(*) FROM passes")).toInt(), c.passes);
        if (c.passes == 1) {
            EXPECT_EQ(Texts(QStringLiteral("SELECT id, received_utc FROM passes")), before);
            EXPECT_EQ(Value(QStringLiteral("SELECT text FROM passes")),
                      QVariant(full + "\r\nM2 1A2 40C"));
        }
    }
}

// Select all, type, Undo (one edit: the typing replaced by the text it
// replaced): the pass continues, and the typing is taken back, archived or
// not. Another text of the same length in its place is no undo: the typing
// stays a pass, and so does the new text.
TEST_P(CurrentPassRules, UndoingATypingOverEverythingContinuesThePass) {
    const QString full = QString(kLines).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    struct Case {
        const char* name;
        bool typingArchived; // handed over before the undo
        QString undone;      // what replaces the typing
        QStringList texts;   // the passes archived in the end
    };
    const QString other = QString(kLines).replace(QLatin1Char('M'), 'X');
    const QString tail = QStringLiteral("\r\nM2 1A2 40C");
    const QList<Case> cases{
        {"the same text", false, kLines, {full + tail}},
        {"the same text, the typing archived", true, kLines, {full + tail}},
        {"another text of its length",
         true,
         other,
         {full, QStringLiteral("x"), QString(other).replace("\n", "\r\n") + tail}},
        {"another text, the typing not yet archived",
         false,
         other,
         {full, QStringLiteral("x"), QString(other).replace("\n", "\r\n") + tail}},
    };
    Probe(); // the tables, to empty them between cases
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exec(QStringLiteral("DELETE FROM passes"));
        Box box;
        CurrentPass pass(writer_.get(), box.Text());
        box.Attach(pass);
        pass.SetArchiveDelay(1h);
        box.Type(kLines);
        pass.Flush();
        Settle();
        const auto before = Texts(QStringLiteral("SELECT id, received_utc FROM passes"));
        box.SelectAllAndType(QStringLiteral("x"));
        if (c.typingArchived) {
            pass.Flush();
            Settle();
        }
        box.SelectAllAndType(c.undone);
        QCoreApplication::processEvents();
        box.Type(QStringLiteral("\nM2 1A2 40C"));
        pass.Flush();
        Settle();
        QStringList texts;
        for (const QStringList& row : Texts(QStringLiteral("SELECT text FROM passes ORDER BY id")))
            texts << row.front();
        EXPECT_EQ(texts, c.texts);
        if (c.texts.size() == 1) {
            EXPECT_EQ(Texts(QStringLiteral("SELECT id, received_utc FROM passes")), before);
        }
        EXPECT_EQ(Value(QStringLiteral("SELECT count(*) FROM pass_versions")).toInt(), 0);
    }
}

// A pass deleted from the archive while it is in the box is not written
// again; the box's text is a new pass once it is edited.
TEST_P(CurrentPassRules, AForgottenPassIsNotWrittenBackUntilEdited) {
    box_->Type(kLines);
    pass_->Flush();
    Settle();
    QCoreApplication::processEvents();
    const qint64 id = pass_->ArchivedId();
    ASSERT_NE(id, 0);
    box_->Type(QStringLiteral("\nM2")); // not yet handed over
    writer_->Remove({id});
    Settle();
    pass_->Forget();
    pass_->Flush();
    Settle();
    EXPECT_EQ(Value(QStringLiteral("SELECT count(*) FROM passes")).toInt(), 0);
    box_->Type(QStringLiteral(" 1A2 40C"));
    pass_->Flush();
    Settle();
    const auto rows = Texts(QStringLiteral("SELECT id, text FROM passes"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_NE(rows.front().front(), QString::number(id));
    EXPECT_EQ(rows.front().back(), box_->CrLf());
}

INSTANTIATE_TEST_SUITE_P(Engines, CurrentPassRules,
                         ::testing::Values(Engine::Sqlite, Engine::PostgreSql),
                         testing::EngineName);

// ---- arrival times of live lines, without an archive

QDateTime At(int second) {
    return QDateTime(QDate(2026, 12, 12), QTime(21, 4, second), QTimeZone::utc());
}

TEST(LiveLines, TimesFollowTheirLinesThroughTheOperatorsEdits) {
    Box box;
    CurrentPass pass(nullptr, box.Text());
    box.Attach(pass);
    box.Arrive(QStringLiteral("S1 01 02 03 04\nS1 05"), At(1), PassSource::Follow);
    box.Arrive(QStringLiteral(" 06 07 08\n"), At(2), PassSource::Follow);
    box.Arrive(QStringLiteral("S1 01 02 03 04\n"), At(3), PassSource::Follow);
    EXPECT_EQ(pass.Snapshot().lineArrivals, (QList<QDateTime>{At(1), At(2), At(3), QDateTime()}));

    // A line typed above moves the others; a changed line loses its time.
    box.Insert(0, QStringLiteral("M2 1A2 3F4\n"));
    box.Insert(static_cast<int>(QStringLiteral("M2 1A2 3F4\nS1 01 02 03 04\nS1 05").size()),
               QStringLiteral("F"));
    EXPECT_EQ(pass.Snapshot().lineArrivals,
              (QList<QDateTime>{QDateTime(), At(1), QDateTime(), At(3), QDateTime()}));
    EXPECT_EQ(pass.Snapshot().source, PassSource::Follow);
}

TEST(LiveLines, ATypedPassHasNoArrivals) {
    Box box;
    CurrentPass pass(nullptr, box.Text());
    box.Attach(pass);
    box.Type(kLines);
    EXPECT_TRUE(pass.Snapshot().lineArrivals.isEmpty());
    EXPECT_EQ(pass.Snapshot().source, PassSource::Typed);
    EXPECT_EQ(pass.Snapshot().text, box.CrLf());
}

TEST(EditorLength, CountsALineBreakAsOneCharacter) {
    const std::pair<const char*, qsizetype> cases[] = {
        {"", 0}, {"ab", 2}, {"ab\r\ncd\r\n", 6}, {"a\rb\nc", 5}, {"\r\n\r\n", 2}};
    for (const auto& [text, length] : cases)
        EXPECT_EQ(EditorLength(QString::fromLatin1(text)), length) << text;
}

} // namespace
} // namespace kestivo::archive
