#include "kestivo/archive/live_line_times.h"

#include "kestivo/archive/box_edit.h"

#include <QStringList>

#include <algorithm>

namespace kestivo::archive {

namespace {
const QString kBreak = QStringLiteral("\r\n");
} // namespace

qsizetype EditorLength(const QString& crlfText) {
    return crlfText.size() - crlfText.count(kBreak);
}

void LiveLineTimes::Arrived(const QString& crlfText, const QString& piece, const QDateTime& utc) {
    if (piece.isEmpty())
        return;
    const QStringList lines = crlfText.split(kBreak);
    // The piece filled the last lines: as many as it has breaks, and the
    // line it began on, unless it began with a break (that line is as it was).
    qsizetype first = lines.size() - 1 - piece.count(kBreak);
    if (piece.startsWith(kBreak))
        ++first;
    // A line that grew from an earlier piece is a new text with the time of
    // its last piece; an equal line arriving again is another line.
    for (qsizetype n = std::max<qsizetype>(first, 0); n < lines.size(); ++n)
        if (!lines[n].isEmpty())
            times_[lines[n]].append(utc);
}

void LiveLineTimes::Restore(const QString& crlfText, const QList<QDateTime>& lineArrivals) {
    const QStringList lines = crlfText.split(kBreak);
    for (qsizetype n = 0; n < lines.size() && n < lineArrivals.size(); ++n)
        if (lineArrivals[n].isValid())
            times_[lines[n]].append(lineArrivals[n]);
    for (QList<QDateTime>& known : times_)
        std::sort(known.begin(), known.end());
}

QList<QDateTime> LiveLineTimes::LineArrivals(const QString& crlfText) const {
    QList<QDateTime> arrivals;
    if (times_.isEmpty())
        return arrivals;
    const QStringList lines = crlfText.split(kBreak);
    QHash<QString, qsizetype> used;
    arrivals.reserve(lines.size());
    for (const QString& line : lines) {
        const auto known = times_.constFind(line);
        qsizetype& next = used[line];
        if (known != times_.cend() && next < known->size())
            arrivals.append(known->at(next++));
        else
            arrivals.append(QDateTime());
    }
    return arrivals;
}

} // namespace kestivo::archive
