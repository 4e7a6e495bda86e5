#include "input_long_lines.h"

#include "kestivo/line_breaks.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <vector>

namespace kestivo::ui {
namespace {

// The block format property that marks a block as going on the line before.
constexpr int kContinues = QTextFormat::UserProperty + 1;

std::u16string_view View(const QString& text, qsizetype from, qsizetype to) {
    return {reinterpret_cast<const char16_t*>(text.utf16()) + from,
            static_cast<std::size_t>(to - from)};
}

// Where the pieces of `line` begin (offsets into it): each at the first row
// start at least kPieceLength after the piece before, the rows being those of
// `line` wrapped at `rowWidth` as the document lays out its blocks.
std::vector<int> PieceStarts(const QTextDocument& document, const QString& line, double rowWidth) {
    QTextLayout layout(line, document.defaultFont());
    layout.setTextOption(document.defaultTextOption());
    layout.setCacheEnabled(false);
    std::vector<int> starts;
    int last = 0;
    layout.beginLayout();
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLineWidth(rowWidth);
        if (row.textStart() - last >= kPieceLength) {
            last = row.textStart();
            starts.push_back(last);
        }
    }
    layout.endLayout();
    return starts;
}

// The document property set while a cut is reported: the cut changes where
// blocks begin, not the text.
constexpr const char* kRecutProperty = "kestivoRecut";

// Changes to the document made as one step of undo, joined to the edit
// before them (the edit that made the cut necessary), so that undo takes
// both back at once. They are a step of their own for the document's change
// signals, which thus tell the edit and the cut apart.
class Step {
public:
    explicit Step(QTextCursor& cursor) : cursor_(cursor) {}
    ~Step() {
        if (!open_)
            return;
        QTextDocument& document = *cursor_.document();
        document.setProperty(kRecutProperty, true);
        cursor_.endEditBlock(); // the document reports the cut here
        document.setProperty(kRecutProperty, false);
    }
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

    QTextCursor& At(int position) {
        if (!open_) {
            cursor_.joinPreviousEditBlock();
            open_ = true;
        }
        cursor_.setPosition(position);
        return cursor_;
    }

private:
    QTextCursor& cursor_;
    bool open_ = false;
};

void SetContinues(QTextCursor& at, bool continues) {
    QTextBlockFormat format = at.blockFormat();
    if (continues)
        format.setProperty(kContinues, true);
    else
        format.clearProperty(kContinues);
    at.setBlockFormat(format);
}

// Cuts the line that runs from `first` to its end into pieces anew; returns
// the position of the line's last character (its end).
int CutLine(Step& step, const QTextBlock& first, double rowWidth) {
    QString line;
    std::vector<int> joins; // offsets of today's piece starts after the first
    for (QTextBlock b = first; b.isValid() && (b == first || ContinuesLine(b)); b = b.next()) {
        if (b != first)
            joins.push_back(static_cast<int>(line.size()));
        line += b.text();
    }
    const int start = first.position();
    const std::vector<int> starts = PieceStarts(*first.document(), line, rowWidth);
    if (starts != joins) {
        // Piece i (from 1) begins after i separators; deleting the character
        // before it removes the last of them.
        for (std::size_t i = joins.size(); i > 0; --i)
            step.At(start + joins[i - 1] + static_cast<int>(i)).deletePreviousChar();
        for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
            QTextCursor& at = step.At(start + *it);
            at.insertBlock();
            SetContinues(at, true);
        }
    }
    return start + static_cast<int>(line.size() + starts.size());
}

} // namespace

bool IsRecut(const QTextDocument& document) {
    return document.property(kRecutProperty).toBool();
}

bool ContinuesLine(const QTextBlock& block) {
    return block.blockFormat().boolProperty(kContinues);
}

namespace {

// Most texts hold no long line: no block format marks a join.
bool MayHoldJoins(const QTextDocument& document) {
    for (const QTextFormat& format : document.allFormats())
        if (format.isBlockFormat() && format.boolProperty(kContinues))
            return true;
    return false;
}

} // namespace

JoinCounts CountJoins(const QTextDocument& document, int position, int added) {
    JoinCounts counts;
    if (!MayHoldJoins(document))
        return counts;
    // As in the hand-over, only blocks of a format other than the first
    // block's are asked.
    const int plain = document.firstBlock().blockFormatIndex();
    for (QTextBlock b = document.firstBlock().next(); b.isValid(); b = b.next()) {
        if (b.blockFormatIndex() == plain || !ContinuesLine(b))
            continue;
        const int join = b.position() - 1;
        ++counts.total;
        if (join < position)
            ++counts.before;
        else if (join < position + added)
            ++counts.inAdded;
    }
    return counts;
}

int JoinsIn(const QTextDocument& document, int from, int to) {
    if (to <= from || !MayHoldJoins(document))
        return 0;
    int joins = 0;
    for (QTextBlock b = document.findBlock(from + 1); b.isValid() && b.position() - 1 < to;
         b = b.next())
        if (b.position() - 1 >= from && ContinuesLine(b))
            ++joins;
    return joins;
}

void HandOverInput(const QTextDocument& document, std::u16string& out) {
    // The raw text keeps every character as typed (toPlainText would turn a
    // no-break space into a space); its paragraph separators are the breaks.
    const QString raw = document.toRawText();
    out.clear();
    out.reserve(static_cast<std::size_t>(raw.size() + raw.size() / 8));
    CrLfText sink(out);
    LineBreakHandOver handOver;
    qsizetype done = 0;
    // Blocks share their formats: a block with the first block's format
    // starts a line, one with the format of a block known to continue its
    // line continues too; only a block with another format is asked.
    const int plain = document.firstBlock().blockFormatIndex();
    int continues = -1;
    for (QTextBlock b = document.firstBlock().next(); b.isValid(); b = b.next()) {
        const int format = b.blockFormatIndex();
        if (format == plain)
            continue;
        if (format != continues) {
            if (!ContinuesLine(b))
                continue;
            continues = format;
        }
        const qsizetype join = b.position() - 1;
        handOver.Feed(View(raw, done, join), sink);
        done = join + 1;
    }
    handOver.Feed(View(raw, done, raw.size()), sink);
}

QString WithoutJoins(const QTextCursor& selection, QString text) {
    const int from = selection.selectionStart();
    const int to = selection.selectionEnd();
    std::vector<int> joins;
    const QTextDocument& document = *selection.document();
    for (QTextBlock b = document.findBlock(from).next(); b.isValid() && b.position() <= to;
         b = b.next())
        if (ContinuesLine(b))
            joins.push_back(b.position() - 1 - from);
    for (auto it = joins.rbegin(); it != joins.rend(); ++it)
        text.remove(*it, 1);
    return text;
}

void CutEditedLines(QTextCursor& cursor, int from, int to, double rowWidth) {
    QTextDocument& document = *cursor.document();
    Step step(cursor);
    // A block the edit began follows a line break typed or pasted there,
    // though it took its format from the block it was cut from.
    for (QTextBlock b = document.findBlock(from).next(); b.isValid() && b.position() <= to;
         b = b.next())
        if (ContinuesLine(b))
            SetContinues(step.At(b.position()), false);
    if (rowWidth <= 0)
        return;

    QTextCursor end(&document); // the end of the edit, moved along by the cuts
    end.setPosition(to);
    for (QTextBlock b = document.findBlock(from); b.isValid() && b.position() <= end.position();) {
        const bool joined = b.next().isValid() && ContinuesLine(b.next());
        const int lineEnd = joined || b.length() - 1 >= 2 * kPieceLength
                                ? CutLine(step, b, rowWidth)
                                : b.position() + b.length() - 1;
        b = document.findBlock(lineEnd).next();
    }
}

} // namespace kestivo::ui
