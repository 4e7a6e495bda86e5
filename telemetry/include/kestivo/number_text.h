// The two text forms in which values are shown, with a caller-chosen decimal
// separator (the window passes the user's regional one).
#pragma once

#include <string>
#include <string_view>

namespace kestivo {

// Rounded to 15 significant digits, ordinary decimal notation, no trailing
// zeros or separator: 4.98046875 -> "4.98046875", 2959.280303030303 ->
// "2959.2803030303", 3 -> "3".
std::u16string PlainNumberText(double value, std::u16string_view separator = u".");

// Format "0.00", halves away from zero: 0.625 -> "0.63", 3 -> "3.00".
// The halfway test looks at the 15-digit decimal form, so 1.005 -> "1.01".
std::u16string TwoDecimalText(double value, std::u16string_view separator = u".");

// Shortest text that reads back to exactly the same double, with a point.
std::string RoundTripText(double value);

} // namespace kestivo
