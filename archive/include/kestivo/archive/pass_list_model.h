// The archived passes for the "Kestivo Passes" window, newest first, read a
// page at a time as the view scrolls (fetchMore), so the first screen shows
// at once however many passes there are. Pages are read on a reader thread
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
    enum Column { Time, Station, Satellite, M2, S1, M4, S2, M6, Versions, FirstLine, ColumnCount };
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

    // The archive id of the pass in `row`, or 0.
    qint64 PassId(int row) const;
    // How many earlier texts the pass in `row` keeps.
    int VersionCount(int row) const;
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
        QString firstLine;
    };
    struct Page {
        bool ok = false;
        QString error;
        std::vector<Row> rows;
    };
    // The page below row `after` (none: the first page), on the reader thread.
    static Page ReadPage(ArchiveConnection& c, const std::optional<Row>& after);
    void Take(const Page& page);

    ArchiveReader* reader_;
    std::vector<Row> rows_;
    bool atEnd_ = false;
    bool reading_ = false;
    quint64 generation_ = 0; // counts Reloads: a page for an older list is dropped
    QString error_;
};

} // namespace kestivo::archive
