#include "kestivo/archive/pass_list_model.h"

#include "kestivo/archive/archive_writer.h"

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
    : QAbstractTableModel(parent), connection_(std::make_unique<ArchiveConnection>(
                                       std::move(location), QStringLiteral("list"))) {}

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
    if (role == Qt::TextAlignmentRole && column >= M2 && column <= M6)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case Time:
        // "2026-12-12 21:04:05": the column says UTC.
        return QString(row.receivedUtc)
            .replace(QLatin1Char('T'), QLatin1Char(' '))
            .remove(QLatin1Char('Z'));
    case Station:
        return row.station;
    case Satellite:
        return row.satellite;
    case FirstLine:
        return row.firstLine;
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
        "UTC time", "Station", "Satellite", "M2", "S1", "M4", "S2", "M6", "First line"};
    if (section < 0 || section >= ColumnCount)
        return {};
    return QString::fromLatin1(kHeaders[static_cast<std::size_t>(section)]);
}

bool PassListModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !atEnd_;
}

void PassListModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || atEnd_)
        return;
    std::vector<Row> page;
    if (!ReadPage(page)) {
        atEnd_ = true; // until Reload: a failing archive is not asked again at every scroll
        emit Unavailable(UnavailableText(error_));
        return;
    }
    atEnd_ = static_cast<int>(page.size()) < kPageSize;
    if (page.empty())
        return;
    const int first = static_cast<int>(rows_.size());
    beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(page.begin()),
                 std::make_move_iterator(page.end()));
    endInsertRows();
}

bool PassListModel::ReadPage(std::vector<Row>& page) {
    ArchiveConnection& c = *connection_;
    if (!c.Open()) {
        error_ = c.Error();
        return false;
    }
    // Newest first; each page goes on below the last row of the one before
    // (by time and id, which the index on both serves directly).
    QString sql = QStringLiteral("SELECT id, received_utc, station, satellite, m2_count, "
                                 "s1_count, m4_count, s2_count, m6_count, substr(text, 1, %1) "
                                 "FROM passes ")
                      .arg(kTextHead);
    if (!rows_.empty())
        sql += QStringLiteral("WHERE (received_utc, id) < (:t, :id) ");
    sql += QStringLiteral("ORDER BY received_utc DESC, id DESC LIMIT %1").arg(kPageSize);
    QSqlQuery q(c.Database());
    q.setForwardOnly(true);
    if (!c.Prepare(q, sql)) {
        error_ = c.Error();
        c.Close();
        return false;
    }
    if (!rows_.empty()) {
        q.bindValue(QStringLiteral(":t"), rows_.back().receivedUtc);
        q.bindValue(QStringLiteral(":id"), rows_.back().id);
    }
    if (!c.Exec(q)) {
        error_ = c.Error();
        c.Close();
        return false;
    }
    while (q.next()) {
        Row row;
        row.id = q.value(0).toLongLong();
        row.receivedUtc = q.value(1).toString();
        row.station = q.value(2).toString();
        row.satellite = q.value(3).toString();
        for (int t = 0; t < 5; ++t)
            row.counts[static_cast<std::size_t>(t)] = q.value(4 + t).toInt();
        row.firstLine = FirstLineOf(q.value(9).toString());
        page.push_back(std::move(row));
    }
    error_.clear();
    return true;
}

qint64 PassListModel::PassId(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size())
               ? rows_[static_cast<std::size_t>(row)].id
               : 0;
}

void PassListModel::Reload() {
    beginResetModel();
    rows_.clear();
    atEnd_ = false;
    endResetModel();
    fetchMore({});
}

} // namespace kestivo::archive
