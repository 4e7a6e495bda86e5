#include "kestivo/fldigi_rx_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestivo::live {
namespace {

// What fldigi's receive pane shows at each poll, and what is made of it.
struct PaneCase {
    const char* name;
    std::vector<QByteArray> shown;
    QString text;     // the text of the last pass
    int restarts = 0; // times the pane no longer held what was read
};

void PrintTo(const PaneCase& c, std::ostream* os) {
    *os << c.name;
}

// Reads each pane as the client does: from the start for a new pass, else
// from a little before the read position.
void Follow(const PaneCase& c, QString& text, int& restarts) {
    FldigiRxText rx;
    bool begun = false;
    for (const QByteArray& pane : c.shown) {
        const qint64 from = begun ? rx.checkFrom(pane.size()) : 0;
        std::optional<QString> more = rx.take(from, pane.mid(from));
        if (!more) {
            ++restarts;
            rx.reset();
            text.clear();
            more = rx.take(0, pane);
            ASSERT_TRUE(more.has_value());
        }
        begun = true;
        text += *more;
    }
    text += rx.finish();
}

class FldigiPaneTable : public ::testing::TestWithParam<PaneCase> {};

TEST_P(FldigiPaneTable, LineFeedsAreLayoutAndOnlyOtherCharactersRestart) {
    QString text;
    int restarts = 0;
    Follow(GetParam(), text, restarts);
    EXPECT_EQ(text.toStdString(), GetParam().text.toStdString());
    EXPECT_EQ(restarts, GetParam().restarts);
}

QByteArray Repeat(const QByteArray& piece, int times) {
    QByteArray out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// A long pass of equal groups, longer than the part read again.
const QByteArray kLong = Repeat("M2 1A2 3F4 ", 60);

INSTANTIATE_TEST_SUITE_P(
    Fldigi, FldigiPaneTable,
    ::testing::Values(
        PaneCase{
            "grows", {"RU2VEZ M", "RU2VEZ M2 1A2", "RU2VEZ M2 1A2 3F4 "}, "RU2VEZ M2 1A2 3F4 "},
        // The word at the edge, read in part, moves down: the space before
        // it becomes a line feed, or a line feed comes in after the space.
        PaneCase{"word_moved_space_replaced",
                 {"M2 1A2 3F4 S", "M2 1A2 3F4\nS1 80 40"},
                 "M2 1A2 3F4 S1 80 40"},
        PaneCase{"word_moved_break_inserted",
                 {"M2 1A2 3F4 S", "M2 1A2 3F4 \nS1 80 40"},
                 "M2 1A2 3F4 S1 80 40"},
        PaneCase{"space_read_then_wrapped", {"M2 1A2 3F4 ", "M2 1A2 3F4\nS1"}, "M2 1A2 3F4 S1"},
        PaneCase{"more_spaces_after_the_read_ones", {"M2 1A2 ", "M2 1A2   3F4"}, "M2 1A2   3F4"},
        // A group cut by a wrap is one group.
        PaneCase{"group_cut_by_a_wrap", {"S1", "S1\n21 6F", "S1\n21 6F 9C 3A"}, "S1 21 6F 9C 3A"},
        PaneCase{"banner_breaks", {"\n=====\nRU2VEZ\r\n"}, "===== RU2VEZ "},
        PaneCase{"rows_shortened", {"M2 1A2 \n3F4 S1", "M2 1A2 3F4 S1 80"}, "M2 1A2 3F4 S1 80"},
        PaneCase{"long_pass_rewrapped_at_its_end",
                 {kLong + "S", kLong.chopped(1) + "\nS1 80"},
                 QString::fromLatin1(kLong + "S1 80")},
        PaneCase{"long_pass_grows", {kLong, kLong + kLong}, QString::fromLatin1(kLong + kLong)},
        // Other characters: the pane cleared, fldigi restarted.
        PaneCase{"cleared", {"RU2VEZ M2 1A2", ""}, "", 1},
        PaneCase{"cleared_and_received_again", {"RU2VEZ M2 1A2", "DA"}, "DA", 1},
        PaneCase{"other_text_longer",
                 {"RU2VEZ M2 1A2", "DA2ROV S1 80 40 C0 FF M4 003"},
                 "DA2ROV S1 80 40 C0 FF M4 003",
                 1},
        PaneCase{"long_pass_replaced_at_its_end",
                 {kLong + "S1 80", kLong + "S2 9A 21"},
                 QString::fromLatin1(kLong + "S2 9A 21"),
                 1},
        PaneCase{"long_pass_replaced_by_a_longer_one",
                 {kLong, Repeat("S1 80 40 C0 FF ", 50)},
                 QString::fromLatin1(Repeat("S1 80 40 C0 FF ", 50)),
                 1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestivo::live
