// When the lines of the current pass arrived from a live source. A line is
// known by its text: lines the operator moves keep their time, a line the
// operator changes loses it, and a line that grows as more of it arrives
// takes the time of its last piece.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>

namespace kestivo::archive {

class LiveLineTimes {
public:
    // `piece` (CR LF breaks) arrived at `utc` and was appended to the text,
    // which is now `crlfText`: the lines it wrote or completed get that time.
    void Arrived(const QString& crlfText, const QString& piece, const QDateTime& utc);
    // Known times from an archived pass, by line number of `crlfText`.
    void Restore(const QString& crlfText, const QList<QDateTime>& lineArrivals);
    void Clear() { times_.clear(); }
    bool Empty() const { return times_.isEmpty(); }

    // The arrival of each line of `crlfText` (invalid for lines that did not
    // arrive live); of several equal lines, the first takes the earliest
    // time. Empty when no line arrived live.
    QList<QDateTime> LineArrivals(const QString& crlfText) const;

private:
    QHash<QString, QList<QDateTime>> times_; // line text -> its arrivals, oldest first
};

} // namespace kestivo::archive
