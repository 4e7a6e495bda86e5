// Where passes begin, decided by TextSource alike for every kind of source:
// a stand-in source reports what a test tells it, on a clock the test moves.
#include "kestivo/text_source.h"

#include "source_log.h"

#include <gtest/gtest.h>

#include <variant>

namespace kestivo::live {
namespace {

using namespace std::chrono_literals;
using test::SourceLog;
using Kind = SourceLog::Event::Kind;

class StandIn : public TextSource {
public:
    QString kind() const override { return QStringLiteral("stand-in"); }
    using TextSource::reportStartOver;
    using TextSource::reportText;
    int starts = 0;
    int stops = 0;

private:
    void startReading() override { ++starts; }
    void stopReading() override {
        ++stops;
        reportText(QStringLiteral("after stop")); // must come to nothing
    }
};

// One step of a case: what the source reads, or what happens around it.
struct Text {
    const char* text;
};
struct StartOver {
    const char* text;
};
struct Wait {
    std::chrono::milliseconds time;
};
struct Start {};
struct Stop {};
using Step = std::variant<Text, StartOver, Wait, Start, Stop>;

struct PassCase {
    const char* name;
    std::vector<Step> steps;
    // What the source signalled: "+TEXT" a new pass, "TEXT" text arrived.
    QStringList signalled;
};

void PrintTo(const PassCase& c, std::ostream* os) {
    *os << c.name;
}

class Passes : public ::testing::TestWithParam<PassCase> {};

TEST_P(Passes, BeginWhereTheSourceSaysOrAfterASilence) {
    StandIn source;
    source.setPassGap(5min);
    std::chrono::steady_clock::time_point now{};
    source.setClock([&] { return now; });
    SourceLog log(source);
    source.start();
    for (const Step& step : GetParam().steps) {
        if (const auto* s = std::get_if<Text>(&step))
            source.reportText(QString::fromUtf8(s->text));
        else if (const auto* s = std::get_if<StartOver>(&step))
            source.reportStartOver(QString::fromUtf8(s->text));
        else if (const auto* s = std::get_if<Wait>(&step))
            now += s->time;
        else if (std::holds_alternative<Start>(step))
            source.start();
        else
            source.stop();
    }
    QStringList signalled;
    for (const SourceLog::Event& e : log.events)
        if (e.kind != Kind::Status)
            signalled << (e.kind == Kind::NewPass ? "+" : "") + e.text;
    EXPECT_EQ(signalled, GetParam().signalled) << signalled.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Passes,
    ::testing::Values(
        PassCase{"FirstTextBeginsAPass", {Text{"RU2VEZ "}, Text{"M2"}}, {"+RU2VEZ ", "M2"}},
        PassCase{"EmptyTextIsNothing", {Text{""}, Text{"M2"}, Text{""}}, {"+M2"}},
        PassCase{"StartOverBeginsAPassEvenEmpty",
                 {StartOver{""}, Text{"M2"}, StartOver{"S1"}, Text{" 80"}},
                 {"+", "M2", "+S1", " 80"}},
        PassCase{"SilenceOfTheGapIsStillThePass",
                 {Text{"M2"}, Wait{5min}, Text{"S1"}, Wait{4min}, Text{"M4"}},
                 {"+M2", "S1", "M4"}},
        PassCase{"SilenceLongerThanTheGapEndsThePass",
                 {Text{"M2"}, Wait{5min + 1ms}, Text{"S1"}, Text{"M4"}},
                 {"+M2", "+S1", "M4"}},
        // Text read at start (a file's old text) counts as heard then.
        PassCase{"SilenceCountsFromThePassesBeginning",
                 {StartOver{"old"}, Wait{6min}, Text{"new"}},
                 {"+old", "+new"}},
        // Only received text breaks a silence; reading nothing does not.
        PassCase{"EmptyReadsDoNotBreakASilence",
                 {Text{"M2"}, Wait{3min}, Text{""}, Wait{3min}, Text{"S1"}},
                 {"+M2", "+S1"}},
        PassCase{"NothingAfterStop", {Text{"M2"}, Stop{}, Text{"S1"}, StartOver{"M4"}}, {"+M2"}},
        PassCase{"StartedAgainTheFirstTextBeginsAPass",
                 {Text{"M2"}, Stop{}, Start{}, Text{"S1"}},
                 {"+M2", "+S1"}},
        PassCase{"StartingAStartedSourceChangesNothing",
                 {Text{"M2"}, Start{}, Text{"S1"}},
                 {"+M2", "S1"}}),
    [](const ::testing::TestParamInfo<PassCase>& info) { return std::string(info.param.name); });

TEST(TextSourceLifecycle, ReadingStartsAndStopsOnceAndStopSaysStopped) {
    StandIn source;
    SourceLog log(source);
    source.stop(); // not started: nothing to stop
    EXPECT_EQ(source.stops, 0);
    source.start();
    source.start();
    EXPECT_EQ(source.starts, 1);
    EXPECT_TRUE(source.running());
    source.stop();
    source.stop();
    EXPECT_EQ(source.stops, 1);
    EXPECT_FALSE(source.running());
    EXPECT_EQ(source.state(), TextSource::State::Stopped);
    EXPECT_EQ(log.count(Kind::Text) + log.count(Kind::NewPass), 0);
}

TEST(TextSourceLifecycle, DefaultGapIsFiveMinutes) {
    StandIn source;
    EXPECT_EQ(source.passGap(), 5min);
}

} // namespace
} // namespace kestivo::live
