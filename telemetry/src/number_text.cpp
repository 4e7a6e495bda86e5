/*
 * Turns doubles into text without the C locale. PlainNumberText and TwoDecimalText build UTF-16
 * with a caller-chosen separator from the value rounded to 15 significant digits; RoundTripText
 * gives the shortest ASCII that reads back to the same double. Non-finite values become NaN,
 * Infinity or -Infinity in the UTF-16 forms.
 */
#include "kestivo/number_text.h"

#include <charconv>
#include <cmath>

namespace kestivo {

namespace {

// A finite value rounded to 15 significant digits: value = 0.d1..d15 * 10^(exponent+1).
struct Decimal15 {
    bool negative = false;
    // Exactly 15 ASCII digits with no terminator.
    char digits[15];
    int exponent = 0; // power of ten of the first digit
};

Decimal15 ToDecimal15(double value) {
    // std::to_chars does not depend on the C locale, which Qt sets from the
    // environment; "%e" in printf would not be safe here.
    char buffer[64];
    // Precision 14 after the point gives 15 significant digits: 1234.5 becomes
    // "1.23450000000000e+03", so digits "123450000000000" and exponent 3.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    Decimal15 d;
    const char* p = buffer;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    int n = 0;
    for (; p != result.ptr && *p != 'e'; ++p)
        if (*p != '.')
            d.digits[n++] = *p;
    int exponent = 0;
    // from_chars does not accept a leading plus, so it is stepped over; "e-05" is read with its
    // minus.
    std::from_chars(*(p + 1) == '+' ? p + 2 : p + 1, result.ptr, exponent);
    d.exponent = exponent;
    return d;
}

void AppendAscii(std::u16string& out, std::string_view ascii) {
    for (char c : ascii)
        out.push_back(static_cast<char16_t>(c));
}

std::u16string NonFinite(double value) {
    std::u16string out;
    AppendAscii(out, std::isnan(value) ? "NaN" : (value < 0 ? "-Infinity" : "Infinity"));
    return out;
}

} // namespace

std::u16string PlainNumberText(double value, std::u16string_view separator) {
    if (!std::isfinite(value))
        return NonFinite(value);
    // Zero and minus zero both give "0", with no sign.
    if (value == 0)
        return u"0";
    const Decimal15 d = ToDecimal15(value);
    int significant = 15;
    // Trailing zeros are dropped, but at least one digit stays.
    while (significant > 1 && d.digits[significant - 1] == '0')
        --significant;
    const std::string_view digits(d.digits, static_cast<std::size_t>(significant));

    std::u16string out;
    if (d.negative)
        out.push_back(u'-');
    // Never uses exponent notation: 1234.5 gives "1234", separator, "5"; 1.5e20 gives "15" and
    // nineteen zeros; 0.0125 (exponent -2) gives "0", separator, one zero, "125".
    if (d.exponent >= 0) {
        const auto whole = static_cast<std::size_t>(d.exponent) + 1;
        if (digits.size() <= whole) {
            AppendAscii(out, digits);
            out.append(whole - digits.size(), u'0');
        } else {
            AppendAscii(out, digits.substr(0, whole));
            out.append(separator);
            AppendAscii(out, digits.substr(whole));
        }
    } else {
        out.push_back(u'0');
        out.append(separator);
        out.append(static_cast<std::size_t>(-d.exponent - 1), u'0');
        AppendAscii(out, digits);
    }
    return out;
}

std::u16string TwoDecimalText(double value, std::u16string_view separator) {
    if (!std::isfinite(value))
        return NonFinite(value);
    std::string hundredths; // the value in hundredths, decimal digits
    bool negative = false;
    if (value != 0) {
        const Decimal15 d = ToDecimal15(value);
        negative = d.negative;
        // Rounding works on the 15-digit decimal, not the binary value: 2.345 gives digits
        // "2345000..." and keep 3, so "234" rounds up to "235" and prints as 2.35.
        const int keep = d.exponent + 3; // digits down to the hundredths place
        if (keep >= 15) {
            hundredths.assign(d.digits, 15);
            hundredths.append(static_cast<std::size_t>(keep - 15), '0');
        } else if (keep >= 0) {
            hundredths.assign(d.digits, static_cast<std::size_t>(keep));
            if (d.digits[keep] >= '5') { // half or more: away from zero
                // A carry runs through nines: 9.999 turns "999" into "000", then a leading 1 gives
                // "1000", printed as 10.00.
                int i = keep - 1;
                for (; i >= 0 && hundredths[static_cast<std::size_t>(i)] == '9'; --i)
                    hundredths[static_cast<std::size_t>(i)] = '0';
                if (i >= 0)
                    ++hundredths[static_cast<std::size_t>(i)];
                else
                    hundredths.insert(hundredths.begin(), '1');
            }
        }
    }
    // Strip leading zeros, then pad to at least "0.00".
    const auto first = hundredths.find_first_not_of('0');
    hundredths = first == std::string::npos ? std::string() : hundredths.substr(first);
    if (hundredths.empty())
        negative = false; // rounds to zero: no "-0.00"
    // Below 0.001 in size, keep is negative and hundredths stays empty, so the result is "0.00";
    // 0.006 (keep 0) rounds up to "1", padded to "001" and printed as 0.01.
    if (hundredths.size() < 3)
        hundredths.insert(0, 3 - hundredths.size(), '0');

    std::u16string out;
    if (negative)
        out.push_back(u'-');
    const std::string_view h(hundredths);
    AppendAscii(out, h.substr(0, h.size() - 2));
    out.append(separator);
    AppendAscii(out, h.substr(h.size() - 2));
    return out;
}

std::string RoundTripText(double value) {
    char buffer[64];
    // The shortest form may use an exponent, for example 1e+20, and always uses a point.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace kestivo
