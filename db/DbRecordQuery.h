// The browser's record set: counting, the filtered and sorted query, and reading it a page at a
// time by positioning the open cursor. The frame owns one and draws what it reads.
#pragma once

#include "db/DbFindClause.h"
#include "db/OdbcStatement.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CDb;

struct DbPageRow {
    int32_t recordId = 0;
    std::vector<QString> cells; // by column index; empty for hidden columns and empty cells
    int32_t imageCount = 0;     // ids in CIMAGE
};

struct DbPage {
    std::vector<DbPageRow> rows;
    QString errorText; // a read that failed part-way: shown after the rows read so far
};

// Works on the connection it was made with: it must go before that connection does.
class DbRecordQuery {
public:
    explicit DbRecordQuery(CDb& db) : m_db(db) {}

    enum class Outcome {
        Filled,     // the page was read (page holds it)
        Refused,    // the find text cannot be used; its message was shown
        OpenFailed, // the server refused the query; its error was shown
        Kept,       // nothing new to show (an empty set, or a page that no longer exists)
    };

    // Message 1168: counts, builds the clause, reopens the record set and reads page 0 (or the
    // current page with keepPage).
    Outcome Requery(bool keepPage, int32_t rowsPerPage, DbPage& page);
    // The clause of the current find and time range.
    DbWhereClause BuildWhereClause() const;
    // Reads up to rowsPerPage rows from where the record set stands; rebuilds imageCells.
    DbPage FillPage(int32_t rowsPerPage);

    // Paging: positions the record set on the page's first row and reads it. False when nothing
    // changed (no such page, an empty set, or a positioning error, which is shown).
    bool GoToPage(int32_t pageIndex, int32_t rowsPerPage, DbPage& page);
    bool FirstPage(int32_t rowsPerPage, DbPage& page);
    bool PrevPage(int32_t rowsPerPage, DbPage& page);
    bool NextPage(int32_t rowsPerPage, DbPage& page);
    bool LastPage(int32_t rowsPerPage, DbPage& page);
    int32_t PageCount(int32_t rowsPerPage) const;

    bool IsOpen() const { return m_recordset != nullptr; }
    // Open, but without a single row.
    bool IsEmpty() const { return m_empty; }
    void Close();

    // The blob ids of the records (their CIMAGE texts and image cells), taken out of
    // imageCells, for deleting the records with their images.
    std::vector<QString> TakeRecordBlobIds(const std::vector<int32_t>& recordIds);
    // The key of imageCells for a column and a record ("CIMAGE42", "Photo42").
    static QString ImageCellKey(const QString& column, int32_t recordId);

    // What the frame sets before a query.
    QString findColumn;
    QString findText;
    bool findEscaped = false;
    QString orderColumn; // empty: unsorted
    bool orderDescending = false;
    QDateTime timeFrom, timeTo; // the tool-bar range (the end already moved by DbTimeRangeEnd)

    // What the query keeps.
    int32_t currentPage = 0;
    int32_t totalCount = 0;
    int32_t filteredCount = 0;
    std::map<QString, QString> imageCells;

private:
    bool position(int64_t firstRow);
    // Opens the record set on the statement. Throws DbException.
    void Open(const SqlStatement& select);

    CDb& m_db;
    std::unique_ptr<OdbcStatement> m_recordset;
    bool m_empty = true;
    bool m_atEnd = true;
    SqlStatement m_select;     // the statement the record set was opened on
    uint32_t m_generation = 0; // the connection it was opened on
};
