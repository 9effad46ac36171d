// The record query: counts, WHERE and ORDER BY, the scrollable record set and page reads.
#include "db/DbRecordQuery.h"

#include "db/Db.h"
#include "db/DbFieldFormat.h"
#include "db/DbReconnect.h"
#include "db/DbSqlText.h"
#include "db/DbUi.h"

// Runs the browser's query and hands out its result a page at a time. Requery builds the WHERE
// clause, counts the records and opens a static cursor on the select; GoToPage positions that
// cursor on a page's first row and FillPage reads forward from there. The other paging calls check
// their bounds and go through GoToPage. The select and the connection's generation are kept beside
// the record set, so a reconnect is noticed and the query opened again. imageCells covers the rows
// of the last page read, and deletions take their blob ids from it.
DbWhereClause DbRecordQuery::BuildWhereClause() const
{
    return BuildDbWhereClause(m_db.columns, m_db.kind,
                              DbFindSpec{findColumn, findText, findEscaped}, timeFrom, timeTo,
                              DbDateLayout());
}

void DbRecordQuery::Close()
{
    m_recordset.reset();
    m_empty = true;
    m_atEnd = true;
}

// The members change only after the statement has executed and fetched, so an error in either
// leaves them as they were. The cursor ends on the first row, ready for FillPage.
void DbRecordQuery::Open(const SqlStatement& select)
{
    auto rs = std::make_unique<OdbcStatement>(m_db.connection());
    // A read-only snapshot that can be positioned: the list never writes through it, and
    // every change is followed by a new query.
    rs->setCursor(DbCursor::Static);
    // The cursor type has to be set by now: ODBC does not change it on an open cursor.
    rs->execute(select);
    m_empty = !rs->fetchFirst();
    m_atEnd = m_empty;
    m_recordset = std::move(rs);
    m_select = select;
    m_generation = m_db.generation();
}

DbRecordQuery::Outcome DbRecordQuery::Requery(bool keepPage, int32_t rowsPerPage, DbPage& page)
{
    const DbWhereClause where = BuildWhereClause();
    // A refused clause leaves the open record set and the page in place; only the total is counted
    // anew.
    if (!where.ok) {
        totalCount =
            QueryDbInt(m_db, SqlStatement(QStringLiteral("SELECT COUNT(CID) FROM TBMAINZY")));
        ShowDbMessage(where.message);
        return Outcome::Refused;
    }
    // Closed before the new select runs, so a failure cannot leave paging on the rows of the
    // former query.
    Close();
    SqlStatement select = SqlStatement(QStringLiteral("SELECT * FROM TBMAINZY ")) + where.clause;
    if (!orderColumn.isEmpty())
        select += BuildDbOrderClause(orderColumn, orderDescending, m_db.kind);
    try {
        DbWaitCursor wait;
        // The counts go with the record set: a connection lost under them is found by the
        // record set, and the whole query then runs again on the new one.
        RunDbOperation(m_db, [&] {
            totalCount =
                QueryDbInt(m_db, SqlStatement(QStringLiteral("SELECT COUNT(CID) FROM TBMAINZY")));
            filteredCount =
                QueryDbInt(m_db, SqlStatement(QStringLiteral("SELECT COUNT(CID) FROM TBMAINZY ")) +
                                     where.clause);
            Open(select);
        });
    } catch (const DbException& e) {
        ReportDbError(DbAction::FindRecords, e);
        Close();
        return Outcome::OpenFailed;
    }
    // GoToPage answers false for a page past the new count or a failed positioning, and leaves
    // page and currentPage as they were.
    if (keepPage)
        return GoToPage(currentPage, rowsPerPage, page) ? Outcome::Filled : Outcome::Kept;
    currentPage = 0;
    // Open left the cursor on the first row, so the first page needs no positioning.
    page = FillPage(rowsPerPage);
    return Outcome::Filled;
}

QString DbRecordQuery::ImageCellKey(const QString& column, int32_t recordId)
{
    return column + QString::number(recordId);
}

DbPage DbRecordQuery::FillPage(int32_t rowsPerPage)
{
    DbPage page;
    // Emptied before the record set is tested, so ids of an earlier page are not found later.
    imageCells.clear();
    if (!m_recordset)
        return page;
    const std::vector<DbColumn>& columns = m_db.columns;
    // The reservation stops at 4096 rows and takes a negative count as 0; the loop below still
    // goes by rowsPerPage.
    page.rows.reserve(size_t(std::clamp(rowsPerPage, 0, 4096)));
    try {
        const int available = m_recordset->columnCount();
        while (!m_atEnd && int32_t(page.rows.size()) < rowsPerPage) {
            DbPageRow row;
            row.recordId = GetDbFieldInt(*m_recordset, 0);
            row.cells.resize(columns.size());
            for (size_t p = 0; p < columns.size() && int(p) < available; ++p) {
                const DbColumn& c = columns[p];
                if (p == size_t(DbColumnCid)) {
                    if (c.visible)
                        row.cells[p] = QString::number(row.recordId);
                    continue;
                }
                if (p == size_t(DbColumnImages)) {
                    const QString ids = m_recordset->getText(int(p)).value_or(QString());
                    if (!ids.isEmpty()) {
                        // Ids are parted by ";": "a;b;c" has two separators and counts as 3
                        // images. The ids are kept even when the column is hidden.
                        row.imageCount = int32_t(ids.count(QLatin1Char(';')) + 1);
                        imageCells[ImageCellKey(QStringLiteral("CIMAGE"), row.recordId)] = ids;
                    }
                    if (c.visible)
                        row.cells[p] = QString::number(row.imageCount);
                    continue;
                }
                // A hidden image column still owns its blob, which a deletion must find.
                if (!c.visible && c.kind != DbValueKind::Image)
                    continue;
                const QString text = FormatDbField(*m_recordset, int(p), c.kind,
                                                 c.kind == DbValueKind::Decimal ? c.scale : -1);
                if (text.isEmpty())
                    continue;
                if (c.kind == DbValueKind::Image) {
                    // The blob's key never holds "*", the file name may: the first one parts
                    // them.
                    const qsizetype star = text.indexOf(QLatin1Char('*'));
                    // No star gives -1 and a star in front gives 0, an empty key; neither is taken
                    // as an image. "K7*cat.png" shows "cat.png" and keeps "K7" as the blob's key.
                    if (star > 0) {
                        if (c.visible)
                            row.cells[p] = text.mid(star + 1);
                        imageCells[ImageCellKey(c.name, row.recordId)] = text.left(star);
                    }
                } else {
                    row.cells[p] = text;
                }
            }
            page.rows.push_back(std::move(row));
            // The cursor already stands on the row being read, so the fetch comes after the row is
            // stored and tells whether another one waits.
            m_atEnd = !m_recordset->fetch();
        }
    } catch (const DbException& e) {
        page.errorText = DbErrorMessage(DbAction::ReadRecords, e);
    }
    return page;
}

int32_t DbRecordQuery::PageCount(int32_t rowsPerPage) const
{
    if (rowsPerPage <= 0)
        return 0;
    // Rounds up: 101 records at 50 a page give (101 + 49) / 50 = 3 pages.
    return (filteredCount + rowsPerPage - 1) / rowsPerPage;
}

bool DbRecordQuery::position(int64_t firstRow)
{
    try {
        // When the connection is lost, this runs again from the top, so the generation is compared
        // before each attempt to position.
        RunDbOperation(m_db, [&] {
            // A record set of a connection lost and made again is read again on the new one.
            if (m_generation != m_db.generation())
                Open(m_select);
            // firstRow counts from 1. A row that does not exist sets m_atEnd, and FillPage then
            // reads nothing.
            m_atEnd =
                firstRow == 1 ? !m_recordset->fetchFirst() : !m_recordset->fetchAbsolute(firstRow);
        });
        return true;
    } catch (const DbException& e) {
        ReportDbError(DbAction::ReadRecords, e);
        return false;
    }
}

bool DbRecordQuery::GoToPage(int32_t pageIndex, int32_t rowsPerPage, DbPage& page)
{
    if (!m_recordset)
        return false;
    if (m_empty) {
        page = DbPage{};
        imageCells.clear();
        return true;
    }
    // Page 0 passes without the count, since a set that is not empty has a first row whatever
    // filteredCount says.
    if (pageIndex != 0 && (rowsPerPage <= 0 || pageIndex >= PageCount(rowsPerPage)))
        return false;
    if (pageIndex < 0)
        return false;
    // Page 2 at 50 rows starts at row 2 * 50 + 1 = 101. Widening to 64 bits before the product
    // keeps it from overflowing.
    if (!position(int64_t(pageIndex) * rowsPerPage + 1))
        return false;
    currentPage = pageIndex;
    page = FillPage(rowsPerPage);
    return true;
}

bool DbRecordQuery::FirstPage(int32_t rowsPerPage, DbPage& page)
{
    if (!m_recordset || currentPage == 0 || m_empty)
        return false;
    return GoToPage(0, rowsPerPage, page);
}

bool DbRecordQuery::PrevPage(int32_t rowsPerPage, DbPage& page)
{
    if (!m_recordset || rowsPerPage <= 0 || currentPage <= 0 || m_empty)
        return false;
    return GoToPage(currentPage - 1, rowsPerPage, page);
}

bool DbRecordQuery::NextPage(int32_t rowsPerPage, DbPage& page)
{
    // With 3 pages, page 2 is the last: 2 + 1 >= 3 stops here.
    if (!m_recordset || rowsPerPage <= 0 || currentPage + 1 >= PageCount(rowsPerPage) || m_empty)
        return false;
    return GoToPage(currentPage + 1, rowsPerPage, page);
}

bool DbRecordQuery::LastPage(int32_t rowsPerPage, DbPage& page)
{
    if (!m_recordset || rowsPerPage <= 0 || currentPage + 1 >= PageCount(rowsPerPage) || m_empty)
        return false;
    return GoToPage(PageCount(rowsPerPage) - 1, rowsPerPage, page);
}

// Finds ids only for records on the page last read; a record that is not in imageCells adds none.
std::vector<QString> DbRecordQuery::TakeRecordBlobIds(const std::vector<int32_t>& recordIds)
{
    std::vector<QString> ids;
    for (int32_t id : recordIds) {
        const auto images = imageCells.find(ImageCellKey(QStringLiteral("CIMAGE"), id));
        if (images != imageCells.end()) {
            for (const QString& part : images->second.split(QLatin1Char(';')))
                ids.push_back(part);
            imageCells.erase(images);
        }
        for (size_t p = DbFirstUserColumn; p < m_db.columns.size(); ++p) {
            const DbColumn& c = m_db.columns[p];
            if (c.kind != DbValueKind::Image)
                continue;
            const auto cell = imageCells.find(ImageCellKey(c.name, id));
            if (cell != imageCells.end())
                ids.push_back(cell->second);
        }
    }
    return ids;
}
