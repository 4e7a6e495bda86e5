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
    if (EndsOwedLine(c)) {
        Emit(c, true, out);
        return;
    }
    if (!lineStart_ && owed_ == Owed::None && MayBeginMatch(c)) {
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

// Whether a line that a separator or a call sign ended gets its break before `c`.
bool LineMaker::EndsOwedLine(char16_t c) const {
    switch (owed_) {
    case Owed::None:
        return false;
    case Owed::AfterSeparator:
        return !IsReceivedBreak(c) && !ContinuesSeparatorRun(c);
    case Owed::AfterCallSign:
        return !IsReceivedBreak(c) && c != u' ';
    }
    return false;
}

void LineMaker::Emit(char16_t c, bool breakBefore, std::u16string& out) {
    if (breakBefore && !lineStart_) {
        out.push_back(kBreak);
        StartLine();
    }
    out.push_back(c);
    if (IsReceivedBreak(c)) {
        StartLine();
        return;
    }
    if (c != u' ')
        lineStart_ = false;
    afterWordChar_ = IsWordChar(c);
    if (c == u'=' || c == u'+')
        owed_ = Owed::AfterSeparator;
    TrackProsign(c);
    TrackCallSign(c);
}

void LineMaker::StartLine() {
    lineStart_ = true;
    owed_ = Owed::None;
    afterWordChar_ = false;
    prosignSeen_ = 0;
    recent_.clear();
}

// The decoder reads a call sign only from a line that holds nothing else.
void LineMaker::TrackCallSign(char16_t c) {
    recent_.push_back(UpperUnit(c));
    if (recent_.size() > kCallSigns.front().size())
        recent_.erase(0, 1);
    for (auto callSign : kCallSigns) {
        if (recent_ == callSign)
            owed_ = Owed::AfterCallSign;
    }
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
        owed_ = Owed::AfterSeparator;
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
