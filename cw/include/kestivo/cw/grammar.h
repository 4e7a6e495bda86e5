// What the beacon can send, word by word: the two call signs, the five tags,
// hexadecimal fields of the lengths each tag's layout gives them
// (kestivo/field_layout.h), and the separators. The audio decoder prefers
// these words where the signal leaves the text in doubt.
#pragma once

#include <span>
#include <string_view>

namespace kestivo::cw {

enum class WordKind { CallSign, Tag, Field, Separator };

// A word of the beacon: a fixed text, or a field of `fieldLength` hexadecimal
// digits (text empty).
struct BeaconWord {
    WordKind kind;
    std::string_view text;
    int fieldLength;
};

// Every word of the beacon, the table the decoder searches.
std::span<const BeaconWord> BeaconWords();

// Whether a received word (upper case) is one the beacon sends.
bool IsBeaconWord(std::string_view word);

// Where the current telemetry line stands: after a tag, the fields it still
// has to come, each of its layout's length.
class LineContext {
public:
    // A decided word moves the line on.
    void Advance(std::string_view word);
    // The length of the field expected next, 0 when no field is.
    int ExpectedField() const;
    // A separator is likely next: after a call sign or a line's last field.
    bool SeparatorExpected() const { return afterCallSign_ || (fields_ > 0 && next_ == fields_); }

private:
    bool afterCallSign_ = false;
    int fieldLengths_[4] = {};
    int fields_ = 0; // fields of the tag
    int next_ = 0;   // fields already received
};

// The prior bonus (in nats, natural-log likelihood units) a beacon word gets
// over free letter-by-letter decoding where `context` stands; 0 for a word
// outside the grammar. The decoder keeps a beacon word when it explains the
// signal at most this much worse than the best free text.
double PriorBonus(std::string_view word, const LineContext& context);

} // namespace kestivo::cw
