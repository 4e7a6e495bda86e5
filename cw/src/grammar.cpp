/*
 * Recognises the beacon's words from a fixed table and scores each against where its line stands.
 * Find matches a word to the first fitting entry: call signs, tags and separators by their exact
 * text, fields by length and hex digits. LineContext::Advance is called word by word: a tag loads
 * the field lengths its layout gives, each field then moves one step along them, and anything else
 * ends the line. PriorBonus turns the matched kind and that context into a bonus in nats, so the
 * context must be advanced over the earlier words first.
 */
#include "kestivo/cw/grammar.h"

#include "kestivo/field_layout.h"
#include "kestivo/telemetry_state.h"

#include <array>

namespace kestivo::cw {

namespace {

// Find takes the first entry that matches, so order matters: a field entry accepts any hex word of
// its length, e.g. "3F" matches the two-digit field.
constexpr std::array<BeaconWord, 13> kWords{{
    {WordKind::CallSign, "RU2VEZ", 0},
    {WordKind::CallSign, "DA2ROV", 0},
    {WordKind::Tag, "M2", 0},
    {WordKind::Tag, "S1", 0},
    {WordKind::Tag, "M4", 0},
    {WordKind::Tag, "S2", 0},
    {WordKind::Tag, "M6", 0},
    {WordKind::Field, "", 1},
    {WordKind::Field, "", 2},
    {WordKind::Field, "", 3},
    {WordKind::Separator, "=", 0},
    {WordKind::Separator, "+", 0},
    {WordKind::Separator, "<SK>", 0},
}};

// Bonuses in nats: a field of the length the line expects is likeliest, a
// call sign or a tag is always welcome, a separator most after a call sign
// or a line's last field, a field of another length rarely.
constexpr double kExpectedField = 6;
constexpr double kCallSign = 8; // six characters: no noise comes this close
constexpr double kTag = 5;
constexpr double kTagInsideLine = 3;
constexpr double kExpectedSeparator = 6;
constexpr double kSeparator = 3;
constexpr double kOtherField = 1.5;

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

const BeaconWord* Find(std::string_view word) {
    for (const BeaconWord& w : kWords) {
        if (w.kind == WordKind::Field) {
            // An empty word matches no field and no text entry, so it is not a beacon word.
            if (static_cast<int>(word.size()) != w.fieldLength)
                continue;
            bool hex = true;
            for (const char c : word)
                hex = hex && IsHex(c);
            if (hex)
                return &w;
        } else if (w.text == word) {
            return &w;
        }
    }
    return nullptr;
}

} // namespace

std::span<const BeaconWord> BeaconWords() {
    return kWords;
}

bool IsBeaconWord(std::string_view word) {
    return Find(word) != nullptr;
}

void LineContext::Advance(std::string_view word) {
    const BeaconWord* w = Find(word);
    afterCallSign_ = w != nullptr && w->kind == WordKind::CallSign;
    if (w != nullptr && w->kind == WordKind::Tag) {
        const Tag tags[] = {Tag::M2, Tag::S1, Tag::M4, Tag::S2, Tag::M6};
        for (const Tag tag : tags) {
            if (word != TagName(tag))
                continue;
            fields_ = 0;
            for (const FieldSpec& f : FieldsOf(tag))
                fieldLengths_[fields_++] = f.length;
        }
        next_ = 0;
        return;
    }
    // While fields remain, a field of any length moves the line on; a field past the last ends the
    // line like any other word.
    if (w != nullptr && w->kind == WordKind::Field && next_ < fields_) {
        ++next_;
        return;
    }
    fields_ = next_ = 0;
}

int LineContext::ExpectedField() const {
    // Zero means no field is expected, which PriorBonus reads as standing outside a line.
    return next_ < fields_ ? fieldLengths_[next_] : 0;
}

double PriorBonus(std::string_view word, const LineContext& context) {
    const BeaconWord* w = Find(word);
    if (w == nullptr)
        return 0;
    switch (w->kind) {
    case WordKind::CallSign:
        return kCallSign;
    case WordKind::Tag:
        // A tag while fields are still expected cuts the line short, so it earns less than one
        // that starts a line.
        return context.ExpectedField() != 0 ? kTagInsideLine : kTag;
    case WordKind::Field:
        return w->fieldLength == context.ExpectedField() ? kExpectedField : kOtherField;
    case WordKind::Separator:
        break;
    }
    return context.SeparatorExpected() ? kExpectedSeparator : kSeparator;
}

} // namespace kestivo::cw
