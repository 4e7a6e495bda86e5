// The archived passes for the "Kestivo Passes" window, newest first or in
// the order of any column (sort), read a page at a time as the view scrolls
// (fetchMore), so the first screen shows at once however many passes there
// are. The database sorts: each page goes on below the last row of the one
// before in the chosen order. Pages are read on a reader thread
// (ArchiveReader): fetchMore asks and returns at once, the rows come later.
#pragma once

#include "kestivo/archive/archive_connection.h"
#include "kestivo/archive/archive_reader.h"

#include <QAbstractTableModel>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace kestivo::archive {

class PassListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Versions: how many earlier texts the pass keeps (blank for none).
    // Recording: the file name of the pass's recording (blank for none; the
    // whole path as its tool tip).
    enum Column {
        Time,
        Station,
        Satellite,
        M2,
        S1,
        M4,
        S2,
        M6,
        Versions,
        Recording,
        FirstLine,
        ColumnCount
    };
    // Passes read per page.
    static constexpr int kPageSize = 200;

    // Reads through a reader thread of its own, which connects when the
    // first page is asked for.
    explicit PassListModel(ArchiveLocation location, QObject* parent = nullptr);
    ~PassListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // Reads the list again in the order of `column`; equal values keep the
    // order of their archive ids, in the same direction.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int SortColumn() const { return sortColumn_; }
    Qt::SortOrder SortOrder() const { return sortOrder_; }

    // Reads all the passes not read yet at once (End in the list), instead
    // of a page after a page; PageRead comes when they are in.
    void ReadToEnd();
    // Whether every pass is read (or the last read failed).
    bool AtEnd() const { return atEnd_; }

    // The archive id of the pass in `row`, or 0.
    qint64 PassId(int row) const;
    // How many earlier texts the pass in `row` keeps.
    int VersionCount(int row) const;
    // The path of the recording of the pass in `row` as archived; empty for
    // a pass without one.
    QString RecordingPath(int row) const;
    // Reads the list again from its first page (after passes came or went);
    // a page still being read is forgotten.
    void Reload();
    // Why the last read failed; empty after a good one.
    const QString& Error() const { return error_; }
    // Whether a page is being read.
    bool Reading() const { return reading_; }
    // The list's reader thread, for other reads of its window.
    ArchiveReader& Reader() const { return *reader_; }

signals:
    // A read failed: UnavailableText(reason), for the window's status line.
    void Unavailable(const QString& statusText);
    // A page came (rows may have been added), or its read failed.
    void PageRead();

private:
    struct Row {
        qint64 id = 0;
        QString receivedUtc;
        QString station;
        QString satellite;
        std::array<int, 5> counts{};
        int versions = 0;
        QString audioPath;
        QString firstLine;
        QVariant key; // the value the list is sorted by
    };
    struct Page {
        bool ok = false;
        QString error;
        std::vector<Row> rows;
    };
    struct Order {
        int column = Time;
        Qt::SortOrder order = Qt::DescendingOrder;
    };
    // The rows below row `after` (none: from the top) in `order`, at most
    // `limit` (0: all of them), on the reader thread.
    static Page ReadPage(ArchiveConnection& c, Order order, const std::optional<Row>& after,
                         int limit);
    void Ask(bool rest);
    void Take(const Page& page, bool rest);

    ArchiveReader* reader_;
    std::vector<Row> rows_;
    bool atEnd_ = false;
    bool reading_ = false;
    bool toEnd_ = false; // the rest is to be read once the page being read is in
    int sortColumn_ = Time;
    Qt::SortOrder sortOrder_ = Qt::DescendingOrder;
    quint64 generation_ = 0; // counts Reloads: a page for an older list is dropped
    QString error_;
};

} // namespace kestivo::archive
