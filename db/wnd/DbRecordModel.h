// The browser's records as a table model: the filtered, sorted record set read in blocks as
// the rows come into view, a few blocks kept, so a table of any size scrolls at once.
#pragma once

#include "db/DbRecordQuery.h"

#include <QAbstractTableModel>
#include <QImage>

#include <functional>
#include <list>
#include <map>
#include <vector>

class CDb;

class DbRecordModel : public QAbstractTableModel {
public:
    // Rows read at a time, and blocks kept.
    static constexpr int BlockRows = 128;
    static constexpr size_t KeptBlocks = 16;

    explicit DbRecordModel(CDb& db, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Counts and opens the record set again (the find, sort and time range of query()).
    DbRecordQuery::Outcome requery();
    // The header positions again from the column model (after a visibility or order change).
    void rebuildColumns();

    DbRecordQuery& query() { return m_query; }
    const DbRecordQuery& query() const { return m_query; }
    // The column index shown at a header position; -1 for none.
    int32_t columnAt(int section) const;
    // The record id of a row (reads its block when needed); 0 for none.
    int32_t recordId(int row) const;
    // The CIMAGE text of a row's record and an image cell's blob id ("" when none).
    QString recordImages(int row) const;
    QString imageCellBlob(int row, int section) const;
    // The ids of every blob of the records (CIMAGE and image cells), for deleting them.
    std::vector<QString> blobIdsOf(const std::vector<int>& rows) const;
    // Forgets the blocks read, so the rows are read again when shown.
    void dropBlocks();

    // Decodes an image file's bytes for a row's thumbnail; unset: no thumbnails.
    std::function<QImage(const QByteArray& bytes)> decodeThumbnail;
    static constexpr int ThumbnailSize = 48;
    // A cell edit was refused: the message to show once the edit has closed.
    std::function<void(const QString& message)> cellRefused;

private:
    const DbPageRow* row(int r) const;
    QVariant thumbnail(int r) const;

    CDb& m_db;
    mutable DbRecordQuery m_query;
    std::vector<size_t> m_header; // column index per header position
    mutable std::map<int, std::vector<DbPageRow>> m_blocks;
    mutable std::list<int> m_recent; // most recent block first
    mutable std::map<QString, QString> m_imageCells;
    mutable std::map<int32_t, QImage> m_thumbnails;
};
