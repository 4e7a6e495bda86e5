// A count with its noun in the right number: "1 pass", "2 passes",
// "0 points". English plurals of the nouns the program counts.
#pragma once

#include <QString>

namespace kestivo::ui {

// "1 pass" for n == 1, else "n passes".
QString CountText(qint64 n, const QString& one, const QString& many);

} // namespace kestivo::ui
