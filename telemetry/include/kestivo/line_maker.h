// Breaks the text that a CW decoder prints into the lines the decoder of this
// program reads. A CW decoder prints one stream of characters; telemetry needs
// one group per line.
//
// The rule:
// - A line break goes before every telemetry tag that starts a word: "M2",
//   "S1", "M4", "S2" or "M6" in any letter case ("s1" too). A word starts at
//   the start of the text and after every character that is not a word
//   character; word characters are the ASCII letters and digits (and the two
//   letters that the decoder upper-cases to ASCII, dotless i and long s). So
//   "M2" after a space, a line break, "=", "<" or a tab starts a word.
//   Whatever follows the digit does not matter: "S18040C0FF" is a tag.
// - CW decoders also split a tag ("S 1 80 40 C0 FF": the decoder of this
//   program reads it, as it drops spaces) and glue it to the word before
//   ("3F4S1 80 40 C0 FF" after a lost gap, "TM4 003 01F" after a noise
//   letter). Such a tag gets its break too, but only when its fields follow
//   in full: after the digit come, spaces aside, as many hexadecimal digits
//   as the tag's field layout holds (field_layout.h: 6 for M2 and M4, 8 for
//   S1 and S2, 7 for M6), the whole group spanning at most kMaxHeld
//   characters from the tag's letter. A tag glued to the word before must
//   also end its word with its digit (a space comes next). So the "M6" in
//   "SM6ABC", the "M2" in "9M2AB" and the "S1" in "3F4S1 80 40" (fields
//   missing) stay where they are.
// - A line break goes before the call signs "RU2VEZ" and "DA2ROV", in any
//   letter case, wherever they stand, also inside a word: "DERU2VEZ" becomes
//   "DE" and "RU2VEZ". A call sign also ends its line, since the decoder
//   reads a call sign only from a line that holds nothing else: the break
//   goes before the next character after it that is not a space, so noise or
//   a separator behind it goes to the next line ("RU2VEZ E =" becomes
//   "RU2VEZ " and "E =").
// - A hexadecimal digit that goes on a word and completes the fields of its
//   line's tag (the 8th character of an M2 line, spaces dropped) belongs to
//   that group: no tag or call sign begins with it, so the "D" of
//   "M2 1A2 3FD" is never held back ("M2 1A2 3FDA2ROV" stays one line). A
//   "D" that starts its word ("M2 1A2 de da2rov", the one-digit last field of
//   M6) may still begin a call sign and waits for the next character.
// - The separators "=", "+", "<AR>", "<SK>" and "<BT>" (prosigns in any letter
//   case) end a line: the break goes before the next character after them
//   that is neither a space nor another "=" or "+". Spaces behind a separator
//   thus stay on its line, a run such as "= =" or "=====" ends its line once,
//   and when a received line break comes next nothing is added.
// - No break is ever added at a line start: at the start of the text, right
//   after a line break (received or added), or after only spaces that follow
//   one. A tag that already starts its line, maybe behind spaces, stays as it
//   is, and no empty line is ever made.
// - Received line breaks (CR, LF, U+2028, U+2029) stay as they are. The break
//   added is one LF. Nothing else changes: removing the added LFs gives back
//   the received text.
//
// Text arrives in pieces while a pass is received. Whether a break goes before
// a character can depend on the characters after it ("S" then "1", a glued
// tag then its fields), so the characters that may still begin a tag or a
// call sign are held back (at most kMaxHeld) until the next piece tells;
// feeding a text in pieces gives exactly what the whole text gives at once.
//
// A line is done (LineDone) as soon as nothing that may still come can change
// how the decoder reads it: a separator or a call sign ended it, its break
// being owed to the next character, or it holds all the fields of its tag.
// A reader of the stream decodes a done line at once instead of waiting for
// the next group, which may come seconds later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestivo {

class LineMaker {
public:
    // The break that the line maker adds.
    static constexpr char16_t kBreak = u'\n';
    // The most characters held back: a split or glued tag with its fields.
    static constexpr std::size_t kMaxHeld = 24;

    // Appends to `out` the text of `piece` with its line breaks, as far as it
    // can be decided now; the rest is held back for the next call.
    void Feed(std::u16string_view piece, std::u16string& out);
    // Ends the text: appends what is held back (no break goes before it, the
    // text having ended there) and starts over at the start of a new text.
    void Finish(std::u16string& out);
    // The characters held back now (at most kMaxHeld).
    std::u16string_view HeldBack() const { return held_; }
    // Whether the line that the output so far ends in is done: whatever comes
    // next, the decoder reads it as it stands now.
    bool LineDone() const;

private:
    // What ended the current line, its break still to come.
    enum class Owed : std::uint8_t { None, AfterSeparator, AfterCallSign };
    enum class Verdict : std::uint8_t { Undecided, Break, NoBreak };

    void Take(char16_t c, std::u16string& out);
    void Emit(char16_t c, bool breakBefore, std::u16string& out);
    void Release(std::u16string& out);
    void StartLine();
    void TrackProsign(char16_t c);
    void TrackCallSign(char16_t c);
    void TrackFields(char16_t c);
    bool MayBeginMatch(char16_t c) const;
    bool CompletesFields(char16_t c) const;
    bool EndsOwedLine(char16_t c) const;
    Verdict JudgeHeld(std::size_t& breakLength) const;

    std::u16string held_;
    bool heldGlued_ = false; // the held tag letter came right after a word character
    std::u16string recent_;  // the line's last characters, upper-cased (at most 6)
    bool lineStart_ = true;  // only spaces since the last line break
    Owed owed_ = Owed::None;
    bool afterWordChar_ = false;
    std::uint8_t prosignSeen_ = 0; // characters of a "<XY>" prosign seen
    char16_t prosignFirst_ = 0;
    // The start of the line as the decoder reads it (spaces dropped,
    // upper-cased): its first two characters and how many there are, counted
    // up to the longest field layout.
    char16_t lineTag_[2] = {};
    std::uint8_t lineLength_ = 0;
};
// The whole text at once.
std::u16string MakeLines(std::u16string_view text);

} // namespace kestivo
