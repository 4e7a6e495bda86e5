/*
 * Reads a number text written with a caller-given decimal separator. The text is checked character
 * by character and copied into an ASCII buffer in the form std::from_chars reads, with the
 * separator turned into a point, and is then converted; a text that fails any step gives no value.
 */
#include "number_parse.h"

#include <array>
#include <charconv>
#include <cmath>

namespace kestivo::ui {

namespace {

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

std::optional<double> ParseNumberText(QStringView text, QStringView separator) {
    // Blanks are trimmed before the sign check, so " 12 " reads as 12.
    text = text.trimmed();
    if (separator.isEmpty())
        separator = u".";

    // Copied into a plain ASCII buffer with a point as the separator, then
    // converted by from_chars, which ignores the C locale.
    std::array<char, 400> ascii{};
    std::size_t used = 0;
    // put fails once all 400 characters are used, and every caller then returns no value, so an
    // overlong text is not a number rather than a cut-short one.
    const auto put = [&](char c) {
        if (used >= ascii.size())
            return false;
        ascii[used++] = c;
        return true;
    };

    qsizetype i = 0;
    // A '+' is consumed but not copied, because from_chars does not accept a leading plus.
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        if (text[i] == u'-' && !put('-'))
            return std::nullopt;
        ++i;
    }
    int digits = 0;
    bool separatorSeen = false;
    while (i < text.size()) {
        if (IsDigit(text[i])) {
            if (!put(static_cast<char>(text[i].unicode())))
                return std::nullopt;
            ++digits;
            ++i;
        } else if (!separatorSeen && text.mid(i).startsWith(separator)) {
            if (!put('.'))
                return std::nullopt;
            separatorSeen = true;
            i += separator.size();
        } else {
            break;
        }
    }
    // A sign or separator alone, such as "-" or ",", has no digit.
    if (digits == 0)
        return std::nullopt;

    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        if (!put('e'))
            return std::nullopt;
        ++i;
        if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
            if (!put(static_cast<char>(text[i].unicode())))
                return std::nullopt;
            ++i;
        }
        int exponentDigits = 0;
        while (i < text.size() && IsDigit(text[i])) {
            if (!put(static_cast<char>(text[i].unicode())))
                return std::nullopt;
            ++exponentDigits;
            ++i;
        }
        // "1e" and "1e+" have no exponent digits and are refused.
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;

    double value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + used, value);
    // from_chars reports overflow as an error; infinite results are refused too.
    if (error != std::errc{} || end != ascii.data() + used || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace kestivo::ui
