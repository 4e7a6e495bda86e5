#include "kestivo/fldigi_client.h"

#include "fake_fldigi.h"
#include "source_log.h"

#include <QSignalSpy>

#include <random>

#include <gtest/gtest.h>

namespace kestivo::live {
namespace {

using test::FakeFldigi;
using test::SourceLog;
using Kind = SourceLog::Event::Kind;

using namespace std::chrono_literals;

// A short poll period keeps the cases quick; they wait on the signals.
constexpr std::chrono::milliseconds kPeriod = 5ms;

// A pass as a CW decoder prints it: call signs, groups with fresh values,
// noise letters and separators, words apart by one space.
QByteArray RealLookingPass(unsigned seed) {
    std::mt19937 random(seed);
    auto hex = [&](int digits) {
        QByteArray out;
        for (int i = 0; i < digits; ++i)
            out += "0123456789ABCDEF"[std::uniform_int_distribution<int>(0, 15)(random)];
        return out;
    };
    QByteArray pass = seed % 2 == 0 ? "DA2ROV DA2ROV " : "RU2VEZ RU2VEZ ";
    for (int frame = 0; frame < 6; ++frame) {
        pass += "M2 " + hex(3) + " " + hex(3) + " S1 " + hex(2) + " " + hex(2) + " " + hex(2) +
                " " + hex(2) + " M4 " + hex(3) + " " + hex(3) + " S2 " + hex(2) + " " + hex(2) +
                " " + hex(2) + " " + hex(2) + " M6 " + hex(3) + " " + hex(3) + " " + hex(1) +
                (frame % 2 == 0 ? " = E " : " <AR> ");
    }
    return pass;
}

// The received characters alone: spaces and line feeds left out.
QByteArray Characters(QByteArray text) {
    return text.replace(' ', "").replace('\n', "");
}
QByteArray Characters(const QString& text) {
    return Characters(text.toLatin1());
}

class FollowFldigi : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fldigi_.listening());
        client_.setCheckPeriod(kPeriod);
    }
    void TearDown() override { client_.stop(); }

    // fldigi holds `text` when following starts; it becomes the first pass.
    void Follow(const QByteArray& text) {
        fldigi_.setText(text);
        client_.start();
        ASSERT_TRUE(log_.waitForText(QString::fromUtf8(text)));
        ASSERT_EQ(log_.passes, 1);
    }

    QString At() const { return QStringLiteral("127.0.0.1:%1").arg(fldigi_.port()); }
    QString Following() const { return "following fldigi at " + At(); }
    QString NotReachable() const { return "fldigi at " + At() + " not reachable, retrying"; }

    FakeFldigi fldigi_;
    FldigiClient client_{fldigi_.address()};
    SourceLog log_{client_};
};

TEST_F(FollowFldigi, TheReceivedTextIsANewPassAndGrowsAsFldigiReceives) {
    ASSERT_NO_FATAL_FAILURE(Follow("RU2VEZ "));
    EXPECT_EQ(client_.status(), Following());
    EXPECT_EQ(client_.state(), TextSource::State::Following);

    const QByteArray pieces[] = {"M", "2 1A2 3F4 ", "S1 80 40 C0 FF"};
    QString expected = "RU2VEZ ";
    for (const QByteArray& piece : pieces) {
        fldigi_.append(piece);
        expected += QString::fromUtf8(piece);
        ASSERT_TRUE(log_.waitForText(expected));
    }
    // fldigi's line feeds are the pane's layout: one space between words.
    fldigi_.append("\nM4 003 01F\n\n");
    ASSERT_TRUE(log_.waitForText(expected + " M4 003 01F "));
    EXPECT_EQ(log_.passes, 1);
    // Only the methods that leave fldigi's buffer to other clients.
    for (const QString& method : fldigi_.methods())
        EXPECT_TRUE(method == "text.get_rx_length" || method == "text.get_rx")
            << method.toStdString();
}

TEST_F(FollowFldigi, EmptyBufferIsAnEmptyPass) {
    client_.start();
    ASSERT_TRUE(log_.waitFor([&] { return log_.passes == 1; }));
    EXPECT_EQ(log_.passText, "");
    fldigi_.append("DA2ROV ");
    ASSERT_TRUE(log_.waitForText("DA2ROV "));
}

TEST_F(FollowFldigi, ShorterTextMeansRestartedOrCleared) {
    ASSERT_NO_FATAL_FAILURE(Follow("RU2VEZ M2 1A2 3F4 "));

    fldigi_.setText("DA2ROV "); // restarted
    ASSERT_TRUE(log_.waitFor([&] { return log_.passes == 2; }));
    EXPECT_EQ(log_.passText, "DA2ROV ");
    fldigi_.setText(""); // receive pane cleared
    ASSERT_TRUE(log_.waitFor([&] { return log_.passes == 3; }));
    EXPECT_EQ(log_.passText, "");
    fldigi_.append("S1 80 ");
    ASSERT_TRUE(log_.waitForText("S1 80 "));
    EXPECT_EQ(log_.passes, 3);
}

TEST_F(FollowFldigi, GoesAwayAndComesBack) {
    ASSERT_NO_FATAL_FAILURE(Follow("RU2VEZ "));

    fldigi_.goAway();
    ASSERT_TRUE(log_.waitForStatus(NotReachable()));
    EXPECT_EQ(client_.state(), TextSource::State::Waiting);

    // Back with the same text grown: the pass goes on.
    fldigi_.append("M2 1A2 3F4 ");
    ASSERT_TRUE(fldigi_.comeBack());
    ASSERT_TRUE(log_.waitForText("RU2VEZ M2 1A2 3F4 "));
    EXPECT_EQ(client_.status(), Following());
    EXPECT_EQ(log_.passes, 1);
    // Quiet retries: one status per change of state, not one per attempt.
    EXPECT_EQ(log_.statuses, QStringList({Following(), NotReachable(), Following()}));
}

// Restarted while away and received more than before: the length alone
// looks like growth, the bytes before it tell otherwise.
TEST_F(FollowFldigi, RestartedWhileAwayAndGrownPastTheOldLength) {
    ASSERT_NO_FATAL_FAILURE(Follow("RU2VEZ M2 1A2 3F4 "));
    fldigi_.goAway();
    ASSERT_TRUE(log_.waitForStatus(NotReachable()));
    fldigi_.setText("\n=====\nDA2ROV S1 80 40 C0 FF M4 003 01F ");
    ASSERT_TRUE(fldigi_.comeBack());
    ASSERT_TRUE(log_.waitFor([&] { return log_.passes == 2; }));
    EXPECT_EQ(log_.passText, "===== DA2ROV S1 80 40 C0 FF M4 003 01F ");
}

TEST_F(FollowFldigi, NotRunningAtStartIsRetriedQuietly) {
    const quint16 port = fldigi_.port();
    fldigi_.goAway();
    client_.start();
    ASSERT_TRUE(log_.waitForStatus(NotReachable()));
    EXPECT_EQ(log_.passes, 0);
    // Several attempts later still one status.
    QSignalSpy attempts(&client_, &TextSource::statusChanged);
    EXPECT_FALSE(attempts.wait(static_cast<int>((40 * kPeriod).count())));

    FakeFldigi started(port);
    ASSERT_TRUE(started.listening());
    started.setText("RU2VEZ ");
    ASSERT_TRUE(log_.waitForText("RU2VEZ "));
    EXPECT_EQ(log_.passes, 1);
}

TEST_F(FollowFldigi, NoAnswerTimesOut) {
    client_.setRequestTimeout(std::chrono::milliseconds(500));
    ASSERT_NO_FATAL_FAILURE(Follow("RU2VEZ "));
    fldigi_.setStalled(true);
    ASSERT_TRUE(log_.waitForStatus(NotReachable()));
    fldigi_.setStalled(false);
    fldigi_.append("M6 000 012 3 ");
    ASSERT_TRUE(log_.waitForText("RU2VEZ M6 000 012 3 "));
    EXPECT_EQ(client_.status(), Following());
}

TEST_F(FollowFldigi, FaultIsShownAndRetried) {
    fldigi_.setFaulty("text.get_rx_length");
    client_.start();
    ASSERT_TRUE(log_.waitForStatus("fldigi at " + At() +
                                   " answered with fault -1: text.get_rx_length: unknown method "
                                   "name, retrying"));
    EXPECT_EQ(client_.state(), TextSource::State::Waiting);
    fldigi_.setFaulty({});
    fldigi_.setText("RU2VEZ ");
    ASSERT_TRUE(log_.waitForText("RU2VEZ "));
    EXPECT_EQ(client_.status(), Following());
}

TEST_F(FollowFldigi, SomethingElseOnThePortIsUnreadable) {
    fldigi_.setWebServer(true);
    client_.start();
    ASSERT_TRUE(log_.waitFor([&] {
        return client_.status().startsWith("fldigi at " + At() + " gave an unreadable answer (");
    }));
    EXPECT_TRUE(client_.status().endsWith("), retrying"));
    EXPECT_EQ(log_.passes, 0);
}

// A character whose bytes fldigi has only partly received waits for its rest.
TEST_F(FollowFldigi, Utf8SequenceCutBetweenReads) {
    fldigi_.setText("A\xC3");
    client_.start();
    ASSERT_TRUE(log_.waitForText("A"));
    fldigi_.append("\xA9"
                   "B");
    ASSERT_TRUE(log_.waitForText(QString::fromUtf8("A\xC3\xA9"
                                                   "B")));
    EXPECT_FALSE(log_.passText.contains(QChar(0xFFFD)));
}

TEST_F(FollowFldigi, LongTextIsReadInParts) {
    QByteArray text;
    while (text.size() < 3 * FldigiClient::kMaxRead)
        text += "RU2VEZ M2 1A2 3F4 S1 80 40 C0 FF M4 003 01F S2 9A 21 8C D2 M6 000 012 3 ";
    fldigi_.setText(text);
    client_.start();
    ASSERT_TRUE(log_.waitForText(QString::fromLatin1(text)));
    EXPECT_EQ(log_.passes, 1);
    EXPECT_GE(fldigi_.methods().count("text.get_rx"), 4);
}

// Passes as fldigi shows them: wrapped at the pane's edge, words moved down
// after they were read, groups cut by a wrap. Each pass, received a few
// characters at a time, stays one pass and arrives as it was received; only
// clearing the pane starts the next one.
TEST_F(FollowFldigi, RewrappedPanesStayOnePassWithTheirGroupsWhole) {
    const struct {
        int column;
        bool keepSpace;
        unsigned seed;
    } panes[] = {{72, false, 1}, {74, true, 2}, {76, false, 3}, {73, true, 4}};
    client_.setCheckPeriod(std::chrono::milliseconds(1));
    client_.start();
    ASSERT_TRUE(log_.waitFor([&] { return log_.passes == 1; }));
    int pass = 1;
    for (const auto& pane : panes) {
        SCOPED_TRACE(pane.column);
        const QByteArray received = RealLookingPass(pane.seed);
        fldigi_.setWrap(pane.column, pane.keepSpace);
        std::mt19937 random(pane.seed);
        for (qsizetype at = 0; at < received.size();) {
            const qsizetype n = std::uniform_int_distribution<qsizetype>(1, 5)(random);
            fldigi_.receive(received.mid(at, n));
            at += n;
            // Read before the next characters arrive, which may move it.
            const QByteArray characters = Characters(received.left(at));
            ASSERT_TRUE(log_.waitFor([&] { return Characters(log_.passText) == characters; }))
                << log_.passText.toStdString();
        }
        ASSERT_TRUE(log_.waitForText(QString::fromLatin1(received))) << log_.passText.toStdString();
        EXPECT_GE(fldigi_.text().count(QByteArrayView("\n")), 5); // rows of the pane
        EXPECT_EQ(log_.passes, pass);
        fldigi_.setText(""); // the operator clears the pane
        ASSERT_TRUE(log_.waitFor([&] { return log_.passes == pass + 1; }));
        ++pass;
    }
}

TEST_F(FollowFldigi, NothingArrivesAfterStop) {
    ASSERT_NO_FATAL_FAILURE(Follow("RU2VEZ "));
    client_.stop();
    EXPECT_EQ(client_.state(), TextSource::State::Stopped);
    const qsizetype events = log_.events.size();
    const qsizetype asked = fldigi_.methods().size();
    fldigi_.append("M2 1A2 3F4 ");
    EXPECT_FALSE(log_.waitFor([&] { return log_.events.size() > events; }, 40 * kPeriod));
    EXPECT_EQ(fldigi_.methods().size(), asked);
}

} // namespace
} // namespace kestivo::live
