/*
 * Formats a count with its noun, using the singular only when n is exactly 1.
 */
#include "count_text.h"

namespace kestivo::ui {

QString CountText(qint64 n, const QString& one, const QString& many) {
    return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? one : many);
}

} // namespace kestivo::ui
