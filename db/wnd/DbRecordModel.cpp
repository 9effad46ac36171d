// The browser's block-reading table model.
#include "db/wnd/DbRecordModel.h"

#include "db/Db.h"
#include "db/DbFieldFormat.h"
#include "db/DbFrameColumns.h"
#include "db/DbImageBlob.h"
#include "db/DbRecords.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"

#include <QDateTime>

#include <algorithm>

namespace {

// The column name used to build the m_imageCells key for a record's own list of images, as opposed
// to the image cells of user columns.
const QString ImagesColumn = QStringLiteral("CIMAGE");

bool IsDbIntegerKind(DbValueKind kind)
{
    return kind == DbValueKind::Int || kind == DbValueKind::BigInt || kind == DbValueKind::SmallInt;
}

QString NotANumberMessage(DbValueKind kind)
{
    return i18n_string(IsDbIntegerKind(kind) ? QStringLiteral("ids_integerinvalid")
                                             : QStringLiteral("ids_inputv"));
}

} // namespace

// The model has no rows until requery() opens the record set. The database is held by reference
// and must outlive the model.
DbRecordModel::DbRecordModel(CDb& db, QObject* parent)
    : QAbstractTableModel(parent), m_db(db), m_query(db)
{
    m_header = RenumberVisibleDbColumns(m_db.columns);
}

int DbRecordModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_query.IsOpen() || m_query.IsEmpty())
        return 0;
    // A negative count is shown as an empty table.
    return std::max(m_query.filteredCount, 0);
}

int DbRecordModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_header.size());
}

// Translates a header position into an index into m_db.columns. If m_header is {0, 3, 5}, section
// 1 gives 3 and section 3 gives -1.
int32_t DbRecordModel::columnAt(int section) const
{
    return section >= 0 && size_t(section) < m_header.size() ? int32_t(m_header[size_t(section)])
                                                             : -1;
}

// Finds a row through the block cache, reading its block on a miss; row 300 is entry 44 of block
// 2. The pointer leads into m_blocks, so it is good only until that block is evicted or the cache
// is cleared. Null means out of range or a failed read.
const DbPageRow* DbRecordModel::row(int r) const
{
    if (r < 0 || r >= rowCount())
        return nullptr;
    const int block = r / BlockRows;
    auto it = m_blocks.find(block);
    if (it == m_blocks.end()) {
        DbPage page;
        if (!m_query.GoToPage(block, BlockRows, page))
            return nullptr;
        // Image ids are kept apart from the blocks and survive their eviction; requery() clears
        // them.
        for (const auto& [key, value] : m_query.imageCells)
            m_imageCells[key] = value;
        it = m_blocks.emplace(block, std::move(page.rows)).first;
        m_recent.push_front(block);
        // The new block is already at the front, so a 17th block pushes out the one unused for
        // longest and never the one about to be returned.
        while (m_recent.size() > KeptBlocks) {
            m_blocks.erase(m_recent.back());
            m_recent.pop_back();
        }
    } else if (m_recent.front() != block) {
        m_recent.remove(block);
        m_recent.push_front(block);
    }
    const size_t inBlock = size_t(r % BlockRows);
    // A block can hold fewer rows than the count promised, so the position is checked against what
    // was really read.
    return inBlock < it->second.size() ? &it->second[inBlock] : nullptr;
}

QVariant DbRecordModel::data(const QModelIndex& index, int role) const
{
    const int32_t c = columnAt(index.column());
    if (!index.isValid() || c < 0)
        return {};
    const DbColumn& column = m_db.columns[size_t(c)];
    if (role == Qt::DecorationRole && c == DbColumnImages)
        return thumbnail(index.row());
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)
        return {};
    const DbPageRow* r = row(index.row());
    // Cells are indexed by column index, not header position, and a cached row may have fewer
    // cells than there are columns now.
    if (!r || size_t(c) >= r->cells.size())
        return {};
    if (role == Qt::EditRole) {
        // The editors take values of their own kind.
        const QString& text = r->cells[size_t(c)];
        // A bit column hands its editor a bool instead of the display text.
        if (column.kind == DbValueKind::Bit)
            return text == DbBitText(true);
        return text;
    }
    return r->cells[size_t(c)];
}

// Makes the picture from the first image of the record and caches it by record id. A null image is
// cached too, so a record without a usable picture is not read from the database at every repaint.
QVariant DbRecordModel::thumbnail(int r) const
{
    if (!decodeThumbnail)
        return {};
    const int32_t id = recordId(r);
    if (id == 0)
        return {};
    if (const auto it = m_thumbnails.find(id); it != m_thumbnails.end())
        return it->second.isNull() ? QVariant() : QVariant(it->second);
    QImage image;
    // The text lists blob ids separated by semicolons; "a;b" gives "a".
    const QString first = recordImages(r).section(QLatin1Char(';'), 0, 0);
    if (!first.isEmpty()) {
        DbImageBlob blob;
        blob.id = first;
        ReadDbBlob(m_db, blob);
        if (blob.hasData()) {
            // The byte array borrows the blob's memory without copying, so the decoder must not
            // keep it after returning.
            image = decodeThumbnail(QByteArray::fromRawData(
                reinterpret_cast<const char*>(blob.data.get()), qsizetype(blob.size)));
            if (!image.isNull())
                image = image.scaled(ThumbnailSize, ThumbnailSize, Qt::KeepAspectRatio,
                                     Qt::SmoothTransformation);
        }
    }
    // The whole cache is dropped once it passes 4096 entries; thumbnails still in view are then
    // made again on demand.
    if (m_thumbnails.size() > 4096)
        m_thumbnails.clear();
    m_thumbnails[id] = image;
    return image.isNull() ? QVariant() : QVariant(image);
}

QVariant DbRecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    const int32_t c = columnAt(section);
    return c < 0 ? QVariant() : QVariant(m_db.columns[size_t(c)].displayName);
}

Qt::ItemFlags DbRecordModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const int32_t c = columnAt(index.column());
    // Rules out -1 and the fixed columns in one comparison; image cells are not edited as text.
    if (c >= DbFirstUserColumn && m_db.columns[size_t(c)].kind != DbValueKind::Image)
        f |= Qt::ItemIsEditable;
    return f;
}

// Writes to the database first and touches the cache only on success. The row keeps its place even
// if the new value would sort or filter differently; that waits for requery().
bool DbRecordModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole)
        return false;
    const int32_t c = columnAt(index.column());
    const DbPageRow* r = row(index.row());
    if (c < DbFirstUserColumn || !r)
        return false;
    const DbCellWrite write = UpdateDbCell(m_db, size_t(c), r->recordId, value);
    switch (write.result) {
    case DbCellResult::Written: {
        auto it = m_blocks.find(index.row() / BlockRows);
        if (it != m_blocks.end()) {
            DbPageRow& stored = it->second[size_t(index.row() % BlockRows)];
            // Stores the text the write returned, not the one typed, so the cell shows the value
            // in its display format without a new read.
            if (size_t(c) < stored.cells.size())
                stored.cells[size_t(c)] = write.display;
        }
        emit dataChanged(index, index);
        return true;
    }
    case DbCellResult::NotANumber:
        if (cellRefused) {
            // A whole number has no decimals to read two ways; a decimal says why a point that
            // could be a thousands mark is refused.
            const DbValueKind kind = m_db.columns[size_t(c)].kind;
            const QString message = NotANumberMessage(kind);
            cellRefused(IsDbIntegerKind(kind) ? RefusedWholeNumberText(value.toString(), message)
                                              : RefusedNumberText(value.toString(), message));
        }
        return false;
    case DbCellResult::OutOfRange:
        if (cellRefused)
            cellRefused(DbIntRangeMessage(m_db.columns[size_t(c)].kind));
        return false;
    default:
        return false;
    }
}

// All caches are emptied inside the model reset, so no view can use rows of the old set. The first
// page comes back with the query and becomes block 0, sparing the first paint another read; for
// any other outcome the caches stay empty.
DbRecordQuery::Outcome DbRecordModel::requery()
{
    beginResetModel();
    m_blocks.clear();
    m_recent.clear();
    m_imageCells.clear();
    m_thumbnails.clear();
    DbPage page;
    const DbRecordQuery::Outcome outcome = m_query.Requery(false, BlockRows, page);
    if (outcome == DbRecordQuery::Outcome::Filled) {
        for (const auto& [key, value] : m_query.imageCells)
            m_imageCells[key] = value;
        m_blocks.emplace(0, std::move(page.rows));
        m_recent.push_front(0);
    }
    endResetModel();
    return outcome;
}

// The blocks can stay because their cells follow m_db.columns, not the header. This holds for
// visibility and display order, not for columns added to or removed from m_db.columns.
void DbRecordModel::rebuildColumns()
{
    beginResetModel();
    m_header = RenumberVisibleDbColumns(m_db.columns);
    endResetModel();
}

// Keeps the open query and its row count. m_imageCells stays as well, and row() overwrites its
// entries as blocks are read again.
void DbRecordModel::dropBlocks()
{
    beginResetModel();
    m_blocks.clear();
    m_recent.clear();
    m_thumbnails.clear();
    endResetModel();
}

int32_t DbRecordModel::recordId(int r) const
{
    const DbPageRow* p = row(r);
    return p ? p->recordId : 0;
}

QString DbRecordModel::recordImages(int r) const
{
    // Must come before the lookup: fetching the id may read the block, and that read is what fills
    // m_imageCells.
    const int32_t id = recordId(r);
    const auto it = m_imageCells.find(DbRecordQuery::ImageCellKey(ImagesColumn, id));
    return id == 0 || it == m_imageCells.end() ? QString() : it->second;
}

QString DbRecordModel::imageCellBlob(int r, int section) const
{
    const int32_t c = columnAt(section);
    const int32_t id = recordId(r);
    if (c < DbFirstUserColumn || id == 0 || m_db.columns[size_t(c)].kind != DbValueKind::Image)
        return {};
    const auto it =
        m_imageCells.find(DbRecordQuery::ImageCellKey(m_db.columns[size_t(c)].name, id));
    return it == m_imageCells.end() ? QString() : it->second;
}

// Takes row numbers of the current record set, and may read a block for each. A record with CIMAGE
// "a;;b" and an image cell "c" yields a, b, c. Duplicates are not removed, and rows without a
// record are skipped.
std::vector<QString> DbRecordModel::blobIdsOf(const std::vector<int>& rows) const
{
    std::vector<QString> ids;
    for (int r : rows) {
        const int32_t id = recordId(r);
        if (id == 0)
            continue;
        for (const QString& part : recordImages(r).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            ids.push_back(part);
        // Walks m_db.columns rather than the header, so blobs in hidden image columns are found
        // too.
        for (size_t p = DbFirstUserColumn; p < m_db.columns.size(); ++p) {
            const DbColumn& c = m_db.columns[p];
            if (c.kind != DbValueKind::Image)
                continue;
            const auto it = m_imageCells.find(DbRecordQuery::ImageCellKey(c.name, id));
            if (it != m_imageCells.end() && !it->second.isEmpty())
                ids.push_back(it->second);
        }
    }
    return ids;
}
