#include "kestivo/archive/pass_list_model.h"

#include "kestivo/archive/archive_writer.h"
#include "kestivo/archive/pass_snapshot.h"

#include <QSqlError>
#include <QSqlQuery>

namespace kestivo::archive {
namespace {

// Enough of the text for its first line in the list.
constexpr int kTextHead = 200;

// The first line that holds anything, from the start of a pass's text.
QString FirstLineOf(const QString& head) {
    for (const QString& line : head.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return {};
}

} // namespace

PassListModel::PassListModel(ArchiveLocation location, QObject* parent)
    : QAbstractTableModel(parent), reader_(new ArchiveReader(std::move(location), this)) {}

PassListModel::~PassListModel() = default;

int PassListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int PassListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PassListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()))
        return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    if (role == Qt::TextAlignmentRole && column >= M2 && column <= Versions)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case Time:
        // "2026-12-12 21:04:05": the column says UTC; the list shows the
        // second, the archive keeps the millisecond.
        return row.receivedUtc.left(19).replace(QLatin1Char('T'), QLatin1Char(' '));
    case Station:
        return row.station;
    case Satellite:
        return row.satellite;
    case FirstLine:
        return row.firstLine;
    case Versions:
        return row.versions > 0 ? QVariant(row.versions) : QVariant(QString());
    default:
        if (column >= M2 && column <= M6)
            return row.counts[static_cast<std::size_t>(column - M2)];
        return {};
    }
}

QVariant PassListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const std::array<const char*, ColumnCount> kHeaders{
        "UTC time", "Station", "Satellite", "M2", "S1", "M4", "S2", "M6", "Versions", "First line"};
    if (section < 0 || section >= ColumnCount)
        return {};
    return QString::fromLatin1(kHeaders[static_cast<std::size_t>(section)]);
}

bool PassListModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !atEnd_ && !reading_;
}

void PassListModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || atEnd_ || reading_)
        return;
    reading_ = true;
    std::optional<Row> after;
    if (!rows_.empty())
        after = rows_.back();
    reader_->Ask<Page>(
        this, [after](ArchiveConnection& c) { return ReadPage(c, after); },
        [this, generation = generation_](const Page& page) {
            if (generation == generation_)
                Take(page);
        });
}

void PassListModel::Take(const Page& page) {
    reading_ = false;
    if (!page.ok) {
        error_ = page.error;
        atEnd_ = true; // until Reload: a failing archive is not asked again at every scroll
        emit Unavailable(UnavailableText(error_));
        emit PageRead();
        return;
    }
    error_.clear();
    atEnd_ = static_cast<int>(page.rows.size()) < kPageSize;
    if (!page.rows.empty()) {
        const int first = static_cast<int>(rows_.size());
        beginInsertRows({}, first, first + static_cast<int>(page.rows.size()) - 1);
        rows_.insert(rows_.end(), page.rows.begin(), page.rows.end());
        endInsertRows();
    }
    emit PageRead();
}

PassListModel::Page PassListModel::ReadPage(ArchiveConnection& c, const std::optional<Row>& after) {
    Page page;
    if (!c.Open()) {
        page.error = c.Error();
        return page;
    }
    // Newest first; each page goes on below the last row of the one before
    // (by time and id, which the index on both serves directly).
    QString sql = QStringLiteral("SELECT id, received_utc, station, satellite, m2_count, "
                                 "s1_count, m4_count, s2_count, m6_count, substr(text, 1, %1), "
                                 "(SELECT count(*) FROM pass_versions v WHERE v.pass_id = "
                                 "passes.id) FROM passes ")
                      .arg(kTextHead);
    if (after)
        sql += QStringLiteral("WHERE (received_utc, id) < (:t, :id) ");
    sql += QStringLiteral("ORDER BY received_utc DESC, id DESC LIMIT %1").arg(kPageSize);
    QSqlQuery q(c.Database());
    q.setForwardOnly(true);
    if (!c.Prepare(q, sql)) {
        page.error = c.Error();
        return page;
    }
    if (after) {
        q.bindValue(QStringLiteral(":t"), after->receivedUtc);
        q.bindValue(QStringLiteral(":id"), after->id);
    }
    if (!c.Exec(q)) {
        page.error = c.Error();
        return page;
    }
    while (q.next()) {
        Row row;
        row.id = q.value(0).toLongLong();
        row.receivedUtc = UtcText(FromTimeColumn(q.value(1)));
        row.station = q.value(2).toString();
        row.satellite = q.value(3).toString();
        for (int t = 0; t < 5; ++t)
            row.counts[static_cast<std::size_t>(t)] = q.value(4 + t).toInt();
        row.firstLine = FirstLineOf(q.value(9).toString());
        row.versions = q.value(10).toInt();
        page.rows.push_back(std::move(row));
    }
    page.ok = true;
    return page;
}

qint64 PassListModel::PassId(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size())
               ? rows_[static_cast<std::size_t>(row)].id
               : 0;
}

int PassListModel::VersionCount(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size())
               ? rows_[static_cast<std::size_t>(row)].versions
               : 0;
}

void PassListModel::Reload() {
    beginResetModel();
    rows_.clear();
    atEnd_ = false;
    reading_ = false;
    ++generation_;
    endResetModel();
    fetchMore({});
}

} // namespace kestivo::archive
