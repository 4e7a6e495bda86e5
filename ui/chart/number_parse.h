// Reads the number texts that the chart receives as data.
#pragma once

#include <QStringView>
#include <optional>

namespace kestivo::ui {

// Optional surrounding blanks, an optional sign, digits with at most one
// decimal separator (at least one digit in all), then an optional exponent
// ("E" or "e", optional sign, digits). Anything else is not a number.
// The separator is the given text; the point is an ordinary character unless
// it is the separator. Results that overflow a double are not numbers.
std::optional<double> ParseNumberText(QStringView text, QStringView separator);

} // namespace kestivo::ui
