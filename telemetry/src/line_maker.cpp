#include "kestivo/line_maker.h"

#include "kestivo/decoder.h"

#include <array>

namespace kestivo {
namespace {

bool IsReceivedBreak(char16_t c) {
    return c == u'\r' || c == u'\n' || c == u'\u2028' || c == u'\u2029';
}

bool IsWordChar(char16_t c) {
    const char16_t u = UpperUnit(c);
    return (u >= u'A' && u <= u'Z') || (c >= u'0' && c <= u'9');
}

// Characters that continue a run of separators instead of ending its line.
bool ContinuesSeparatorRun(char16_t c) {
    return c == u' ' || c == u'=' || c == u'+';
}

// What a line break goes before, written as the decoder compares them (upper
// case). Tags count only where a word starts, call signs anywhere.
constexpr std::array<std::u16string_view, 5> kTags{u"M2", u"S1", u"M4", u"S2", u"M6"};
constexpr std::array<std::u16string_view, 2> kCallSigns{u"RU2VEZ", u"DA2ROV"};

enum class Match { None, Prefix, Whole };

Match MatchAgainst(std::u16string_view text, std::u16string_view pattern) {
    if (text.size() > pattern.size())
        return Match::None;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (UpperUnit(text[i]) != pattern[i])
            return Match::None;
    }
    return text.size() == pattern.size() ? Match::Whole : Match::Prefix;
}

// How the held characters compare with the tags and call signs. The first
// held character was only held where its patterns may start.
Match MatchHeld(std::u16string_view held) {
    Match best = Match::None;
    const auto consider = [&](std::u16string_view pattern) {
        const Match m = MatchAgainst(held, pattern);
        if (m == Match::Whole || (m == Match::Prefix && best == Match::None))
            best = m;
    };
    for (auto tag : kTags)
        consider(tag);
    for (auto callSign : kCallSigns)
        consider(callSign);
    return best;
}

} // namespace

bool LineMaker::MayBeginMatch(char16_t c) const {
    const char16_t u = UpperUnit(c);
    if (u == u'R' || u == u'D')
        return true; // a call sign, wherever it stands
    return (u == u'M' || u == u'S') && !afterWordChar_;
}

void LineMaker::Feed(std::u16string_view piece, std::u16string& out) {
    for (char16_t c : piece)
        Take(c, out);
}

void LineMaker::Finish(std::u16string& out) {
    // Each round writes at least the first held character, so this ends.
    while (!held_.empty())
        Release(out);
    *this = LineMaker();
}

void LineMaker::Take(char16_t c, std::u16string& out) {
    if (!held_.empty()) {
        held_.push_back(c);
        switch (MatchHeld(held_)) {
        case Match::Prefix:
            return;
        case Match::Whole: {
            const std::u16string whole = std::move(held_);
            held_.clear();
            Emit(whole.front(), true, out);
            for (std::size_t i = 1; i < whole.size(); ++i)
                Emit(whole[i], false, out);
            return;
        }
        case Match::None:
            Release(out);
            return;
        }
    }
    if (breakOwed_ && !IsReceivedBreak(c) && !ContinuesSeparatorRun(c)) {
        Emit(c, true, out);
        return;
    }
    if (!lineStart_ && !breakOwed_ && MayBeginMatch(c)) {
        held_.push_back(c);
        return;
    }
    Emit(c, false, out);
}

// The held characters are no tag or call sign: the first one goes out as it
// is, and the others are taken again, since one of them may begin a match.
void LineMaker::Release(std::u16string& out) {
    const std::u16string held = std::move(held_);
    held_.clear();
    Emit(held.front(), false, out);
    for (std::size_t i = 1; i < held.size(); ++i)
        Take(held[i], out);
}

void LineMaker::Emit(char16_t c, bool breakBefore, std::u16string& out) {
    if (breakBefore && !lineStart_) {
        out.push_back(kBreak);
        lineStart_ = true;
        breakOwed_ = false;
        afterWordChar_ = false;
    }
    out.push_back(c);
    if (IsReceivedBreak(c)) {
        lineStart_ = true;
        breakOwed_ = false;
        afterWordChar_ = false;
        prosignSeen_ = 0;
        return;
    }
    if (c != u' ')
        lineStart_ = false;
    afterWordChar_ = IsWordChar(c);
    if (c == u'=' || c == u'+')
        breakOwed_ = true;
    TrackProsign(c);
}

void LineMaker::TrackProsign(char16_t c) {
    const char16_t u = UpperUnit(c);
    if (c == u'<') {
        prosignSeen_ = 1;
    } else if (prosignSeen_ == 1 && (u == u'A' || u == u'S' || u == u'B')) {
        prosignFirst_ = u;
        prosignSeen_ = 2;
    } else if (prosignSeen_ == 2 &&
               ((prosignFirst_ == u'A' && u == u'R') || (prosignFirst_ == u'S' && u == u'K') ||
                (prosignFirst_ == u'B' && u == u'T'))) {
        prosignSeen_ = 3;
    } else if (prosignSeen_ == 3 && c == u'>') {
        prosignSeen_ = 0;
        breakOwed_ = true;
    } else {
        prosignSeen_ = 0;
    }
}

std::u16string MakeLines(std::u16string_view text) {
    LineMaker maker;
    std::u16string out;
    out.reserve(text.size() + text.size() / 8);
    maker.Feed(text, out);
    maker.Finish(out);
    return out;
}

} // namespace kestivo
