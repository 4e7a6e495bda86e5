// The archived passes for the "Kestivo Passes" window, newest first, read a
// page at a time as the view scrolls (fetchMore), so the first screen shows
// at once however many passes there are.
#pragma once

#include "kestivo/archive/archive_connection.h"

#include <QAbstractTableModel>

#include <array>
#include <memory>
#include <vector>

namespace kestivo::archive {

class PassListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Time, Station, Satellite, M2, S1, M4, S2, M6, FirstLine, ColumnCount };
    // Passes read per page.
    static constexpr int kPageSize = 200;

    // Reads through a connection of its own, opened on this thread when the
    // first page is read.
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
    // Reads the list again from its first page (after passes came or went).
    void Reload();
    // Why the last read failed; empty after a good one.
    const QString& Error() const { return error_; }

signals:
    // A read failed: UnavailableText(reason), for the window's status line.
    void Unavailable(const QString& statusText);

private:
    struct Row {
        qint64 id = 0;
        QString receivedUtc;
        QString station;
        QString satellite;
        std::array<int, 5> counts{};
        QString firstLine;
    };
    bool ReadPage(std::vector<Row>& page);

    std::unique_ptr<ArchiveConnection> connection_;
    std::vector<Row> rows_;
    bool atEnd_ = false;
    QString error_;
};

} // namespace kestivo::archive
