#include "kestivo/line_maker.h"

#include "kestivo/decoder.h"
#include "kestivo/field_layout.h"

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

bool IsHexDigit(char16_t c) {
    const char16_t u = UpperUnit(c);
    return (c >= u'0' && c <= u'9') || (u >= u'A' && u <= u'F');
}

bool IsTagLetter(char16_t c) {
    const char16_t u = UpperUnit(c);
    return u == u'M' || u == u'S';
}

// The call signs, written as the decoder compares them (upper case). A line
// break goes before them wherever they stand.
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

Match MatchCallSigns(std::u16string_view held) {
    Match best = Match::None;
    for (auto callSign : kCallSigns) {
        const Match m = MatchAgainst(held, callSign);
        if (m == Match::Whole || (m == Match::Prefix && best == Match::None))
            best = m;
    }
    return best;
}

} // namespace

bool LineMaker::MayBeginMatch(char16_t c) const {
    const char16_t u = UpperUnit(c);
    return u == u'R' || u == u'D' || IsTagLetter(c);
}

bool LineMaker::CompletesFields(char16_t c) const {
    Tag tag;
    return afterWordChar_ && IsHexDigit(c) && lineLength_ >= 2 &&
           TagOf(lineTag_[0], lineTag_[1], tag) && lineLength_ + 1 == FieldsEnd(tag);
}

bool LineMaker::LineDone() const {
    if (owed_ != Owed::None)
        return true;
    Tag tag;
    return lineLength_ >= 2 && TagOf(lineTag_[0], lineTag_[1], tag) &&
           lineLength_ >= FieldsEnd(tag);
}

// Whether a break goes before the held characters. `breakLength` is how many
// of them then make the tag or call sign that goes out at once; the others
// are taken again, since one of them may begin a call sign.
LineMaker::Verdict LineMaker::JudgeHeld(std::size_t& breakLength) const {
    const std::u16string_view held = held_;
    if (!IsTagLetter(held.front())) {
        switch (MatchCallSigns(held)) {
        case Match::Prefix:
            return Verdict::Undecided;
        case Match::Whole:
            breakLength = held.size();
            return Verdict::Break;
        case Match::None:
            break;
        }
        return Verdict::NoBreak;
    }
    const char16_t letter = UpperUnit(held.front());
    Tag tag;
    // A tag that starts its word as one: whatever follows does not matter.
    if (!heldGlued_ && held.size() >= 2 && TagOf(letter, UpperUnit(held[1]), tag)) {
        breakLength = 2;
        return Verdict::Break;
    }
    // A split or glued tag: its fields have to follow in full.
    const auto undecided = held.size() < kMaxHeld ? Verdict::Undecided : Verdict::NoBreak;
    std::size_t at = 1;
    while (at < held.size() && held[at] == u' ')
        ++at;
    if (at == held.size())
        return undecided;
    if (!TagOf(letter, UpperUnit(held[at]), tag))
        return Verdict::NoBreak;
    ++at;
    if (heldGlued_) {
        if (at == held.size())
            return undecided;
        if (held[at] != u' ')
            return Verdict::NoBreak; // the digit does not end its word: a call sign
    }
    const int digits = FieldsEnd(tag) - 2;
    int seen = 0;
    for (; at < held.size(); ++at) {
        if (held[at] == u' ')
            continue;
        if (!IsHexDigit(held[at]))
            return Verdict::NoBreak;
        if (++seen == digits) {
            breakLength = 1;
            return Verdict::Break;
        }
    }
    return undecided;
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
        std::size_t breakLength = 0;
        switch (JudgeHeld(breakLength)) {
        case Verdict::Undecided:
            return;
        case Verdict::Break: {
            const std::u16string held = std::move(held_);
            held_.clear();
            Emit(held.front(), true, out);
            for (std::size_t i = 1; i < breakLength; ++i)
                Emit(held[i], false, out);
            for (std::size_t i = breakLength; i < held.size(); ++i)
                Take(held[i], out);
            return;
        }
        case Verdict::NoBreak:
            Release(out);
            return;
        }
    }
    if (EndsOwedLine(c)) {
        Emit(c, true, out);
        return;
    }
    if (!lineStart_ && owed_ == Owed::None && MayBeginMatch(c) && !CompletesFields(c)) {
        held_.push_back(c);
        heldGlued_ = afterWordChar_;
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
    TrackFields(c);
}

void LineMaker::StartLine() {
    lineStart_ = true;
    owed_ = Owed::None;
    afterWordChar_ = false;
    prosignSeen_ = 0;
    recent_.clear();
    lineLength_ = 0;
}

// The line as the decoder reads it: spaces dropped, upper-cased.
void LineMaker::TrackFields(char16_t c) {
    if (c == u' ' || lineLength_ >= kLongestFieldEnd)
        return;
    if (lineLength_ < 2)
        lineTag_[lineLength_] = UpperUnit(c);
    ++lineLength_;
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
