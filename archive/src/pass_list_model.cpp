#include "kestivo/archive/pass_list_model.h"

#include "kestivo/archive/archive_writer.h"
#include "kestivo/archive/pass_snapshot.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <array>

namespace kestivo::archive {
namespace {

// Enough of the text for its first line in the list.
constexpr int kTextHead = 200;

// The list's columns: caption, what the database sorts by, and which way a
// first click on the column's header sorts (the newest, the most records
// first; names from A). The first line sorts by the text from its first
// character that is not blank, the same order as the lines it starts.
struct ColumnRow {
    const char* caption;
    const char* sortKey;
    Qt::SortOrder firstOrder;
};
const std::array<ColumnRow, PassListModel::ColumnCount> kColumns{{
    {"UTC time", "received_utc", Qt::DescendingOrder},
    {"Station", "station", Qt::AscendingOrder},
    {"Satellite", "satellite", Qt::AscendingOrder},
    {"M2", "m2_count", Qt::DescendingOrder},
    {"S1", "s1_count", Qt::DescendingOrder},
    {"M4", "m4_count", Qt::DescendingOrder},
    {"S2", "s2_count", Qt::DescendingOrder},
    {"M6", "m6_count", Qt::DescendingOrder},
    {"Versions", "(SELECT count(*) FROM pass_versions v WHERE v.pass_id = passes.id)",
     Qt::DescendingOrder},
    // Passes with a recording first; NULL sorts as blank, so that the pages
    // go on by the key.
    {"Recording", "COALESCE(audio_path, '')", Qt::DescendingOrder},
    {"First line", "substr(ltrim(text, ' \t\r\n'), 1, 200)", Qt::AscendingOrder},
}};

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
    if (role == Qt::ToolTipRole && column == Recording && !row.audioPath.isEmpty())
        return row.audioPath;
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
    case Recording:
        return row.audioPath.isEmpty() ? QString() : QFileInfo(row.audioPath).fileName();
    case Versions:
        return row.versions > 0 ? QVariant(row.versions) : QVariant(QString());
    default:
        if (column >= M2 && column <= M6)
            return row.counts[static_cast<std::size_t>(column - M2)];
        return {};
    }
}

QVariant PassListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal ||
        (role != Qt::DisplayRole && role != Qt::InitialSortOrderRole))
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= ColumnCount)
        return {};
    const ColumnRow& column = kColumns[static_cast<std::size_t>(section)];
    if (role == Qt::InitialSortOrderRole)
        return static_cast<int>(column.firstOrder);
    return QString::fromLatin1(column.caption);
}

bool PassListModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !atEnd_ && !reading_;
}

void PassListModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || atEnd_ || reading_)
        return;
    Ask(false);
}

void PassListModel::ReadToEnd() {
    if (atEnd_) {
        emit PageRead();
        return;
    }
    // A page being read decides where the rest starts: it is asked for
    // when that page is in.
    toEnd_ = true;
    if (!reading_)
        Ask(true);
}

void PassListModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount || (column == sortColumn_ && order == sortOrder_))
        return;
    sortColumn_ = column;
    sortOrder_ = order;
    Reload();
}

void PassListModel::Ask(bool rest) {
    reading_ = true;
    std::optional<Row> after;
    if (!rows_.empty())
        after = rows_.back();
    const Order order{sortColumn_, sortOrder_};
    reader_->Ask<Page>(
        this,
        [order, after, rest](ArchiveConnection& c) {
            return ReadPage(c, order, after, rest ? 0 : kPageSize);
        },
        [this, generation = generation_, rest](const Page& page) {
            if (generation == generation_)
                Take(page, rest);
        });
}

void PassListModel::Take(const Page& page, bool rest) {
    reading_ = false;
    if (!page.ok) {
        error_ = page.error;
        atEnd_ = true; // until Reload: a failing archive is not asked again at every scroll
        toEnd_ = false;
        emit Unavailable(UnavailableText(error_));
        emit PageRead();
        return;
    }
    error_.clear();
    atEnd_ = rest || static_cast<int>(page.rows.size()) < kPageSize;
    if (!page.rows.empty()) {
        const int first = static_cast<int>(rows_.size());
        beginInsertRows({}, first, first + static_cast<int>(page.rows.size()) - 1);
        rows_.insert(rows_.end(), page.rows.begin(), page.rows.end());
        endInsertRows();
    }
    if (toEnd_ && !atEnd_) {
        Ask(true);
        return;
    }
    toEnd_ = false;
    emit PageRead();
}

PassListModel::Page PassListModel::ReadPage(ArchiveConnection& c, Order order,
                                            const std::optional<Row>& after, int limit) {
    Page page;
    if (!c.Open()) {
        page.error = c.Error();
        return page;
    }
    // Each page goes on below the last row of the one before, by the sort
    // key and the id (newest first: the index on time and id serves it
    // directly). The key comes from the column table, never from outside.
    const QString key =
        QString::fromLatin1(kColumns[static_cast<std::size_t>(order.column)].sortKey);
    const bool down = order.order == Qt::DescendingOrder;
    QString sql = QStringLiteral("SELECT id, received_utc, station, satellite, m2_count, "
                                 "s1_count, m4_count, s2_count, m6_count, substr(text, 1, %1), "
                                 "(SELECT count(*) FROM pass_versions v WHERE v.pass_id = "
                                 "passes.id), %2, audio_path FROM passes ")
                      .arg(kTextHead)
                      .arg(key);
    if (after)
        sql += QStringLiteral("WHERE (%1, id) %2 (:key, :id) ")
                   .arg(key, down ? QStringLiteral("<") : QStringLiteral(">"));
    const QString way = down ? QStringLiteral("DESC") : QStringLiteral("ASC");
    sql += QStringLiteral("ORDER BY %1 %2, id %2").arg(key, way);
    if (limit > 0)
        sql += QStringLiteral(" LIMIT %1").arg(limit);
    QSqlQuery q(c.Database());
    q.setForwardOnly(true);
    if (!c.Prepare(q, sql)) {
        page.error = c.Error();
        return page;
    }
    if (after) {
        q.bindValue(QStringLiteral(":key"), after->key);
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
        row.key = q.value(11);
        row.audioPath = q.value(12).toString();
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

QString PassListModel::RecordingPath(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size())
               ? rows_[static_cast<std::size_t>(row)].audioPath
               : QString();
}

void PassListModel::Reload() {
    beginResetModel();
    rows_.clear();
    atEnd_ = false;
    reading_ = false;
    toEnd_ = false;
    ++generation_;
    endResetModel();
    fetchMore({});
}

} // namespace kestivo::archive
