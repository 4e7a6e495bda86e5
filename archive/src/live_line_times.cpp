#include "kestivo/archive/live_line_times.h"

#include <algorithm>

namespace kestivo::archive {

namespace {

bool BreakAt(const QString& text, qsizetype i) {
    return i + 1 < text.size() && text[i] == QLatin1Char('\r') && text[i + 1] == QLatin1Char('\n');
}

} // namespace

TextPlace PlaceOf(const QString& crlfText, qsizetype position) {
    TextPlace place;
    for (qsizetype editor = 0; place.index < crlfText.size() && editor < position; ++editor) {
        if (BreakAt(crlfText, place.index)) {
            ++place.line;
            place.index += 2;
        } else {
            ++place.index;
        }
    }
    return place;
}

qsizetype EditorLength(const QString& crlfText) {
    return crlfText.size() - crlfText.count(QStringLiteral("\r\n"));
}

void LiveLineTimes::Arrived(const BoxEdit& edit, const QDateTime& utc) {
    if (edit.added <= 0)
        return;
    const QStringList lines = edit.text.split(QStringLiteral("\r\n"));
    const TextPlace start = PlaceOf(edit.text, edit.position);
    qsizetype first = start.line;
    // A piece that begins with a line break leaves the line before it as it
    // was: that line already has its time.
    if (edit.removed == 0 && BreakAt(edit.text, start.index))
        ++first;
    const qsizetype last = PlaceOf(edit.text, edit.position + edit.added - 1).line;
    // A line that grew from an earlier piece is a new text with the time of
    // its last piece; an equal line arriving again is another line.
    for (qsizetype n = first; n <= last && n < lines.size(); ++n)
        if (!lines[n].isEmpty())
            times_[lines[n]].append(utc);
}

void LiveLineTimes::Restore(const QString& crlfText, const QList<QDateTime>& lineArrivals) {
    const QStringList lines = crlfText.split(QStringLiteral("\r\n"));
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
    const QStringList lines = crlfText.split(QStringLiteral("\r\n"));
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
