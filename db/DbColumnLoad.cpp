// The column model of a connected database: TBMAINZY's result columns merged with TBCFGPZ.
#include "db/Db.h"

#include "db/DbFieldFormat.h"
#include "db/DbSqlText.h"
#include "db/OdbcStatement.h"

namespace {

// The settings row of one column merged into its record.
void MergeConfigRow(OdbcStatement& stmt, DbColumn& c, size_t position, DbmsKind dbms)
{
    // The field numbers follow the SELECT list in LoadColumns, from CNAME at 0 to CORD at 7; a
    // change to one must be made in the other.
    const QString name = stmt.getText(0).value_or(QString());
    const DbValueKind ctype = DbValueKind(int16_t(GetDbFieldInt(stmt, 1)));
    const QString def = stmt.getText(2).value_or(QString());
    const bool visible = GetDbFieldInt(stmt, 3) != 0;
    const int32_t width = GetDbFieldInt(stmt, 4);
    const QString valueList = stmt.getText(5).value_or(QString());
    const bool enumerated = GetDbFieldInt(stmt, 6) != 0;
    const int32_t order = GetDbFieldInt(stmt, 7);

    // User columns take everything from their row. Fixed columns keep their kind, default and
    // list, and replace their localised name only when the row has one.
    if (position >= size_t(DbFirstUserColumn)) {
        c.displayName = name;
        if (dbms == DbmsKind::Sqlite && ctype != DbValueKind::NotSet) {
            // A file database keeps any value in any column and its driver reports types only
            // from the declared names: the stored kind is the one the column was made with.
            c.kind = ctype;
        } else if (c.kind != DbValueKind::NotSet) {
            // An image column holds text and a date may be reported as another type, so for these
            // two the stored kind overrides the driver's.
            if (ctype == DbValueKind::Image || ctype == DbValueKind::Date) {
                c.kind = ctype;
            } else if (dbms == DbmsKind::Oracle && c.kind == DbValueKind::Decimal &&
                       (ctype == DbValueKind::BigInt || ctype == DbValueKind::Int ||
                        ctype == DbValueKind::Bit || ctype == DbValueKind::SmallInt)) {
                // Oracle reports its NUMBER columns as decimals.
                c.kind = ctype;
                // The scale read from the result column belonged to the decimal type and means
                // nothing for an integer or yes/no kind.
                c.scale = 0;
            } else if (c.kind == DbValueKind::Text && ctype == DbValueKind::Bit) {
                // Drivers that hand booleans over as text (PostgreSQL's by default) report the
                // column as text; the stored kind says it is a yes/no column.
                c.kind = ctype;
            }
        } else {
            // The driver's type has no matching kind here, so the stored one is all there is to go
            // by.
            c.kind = ctype;
        }
        c.defaultValue = def;
        c.valueList = valueList;
        c.enumerated = enumerated;
    } else if (!name.isEmpty()) {
        c.displayName = name;
    }
    c.visible = visible;
    c.width = width;
    c.order = order;
}

// Counts catalogue entries for the column's index. Most servers are asked by the index name that
// DbIndexName gives; MySQL is asked by database and column name.
SqlStatement IndexCountQuery(const CDb& db, const DbColumn& c)
{
    const QString index = DbIndexName(c.name, db.kind);
    switch (db.kind) {
    case DbmsKind::SqlServer:
        return SqlStatement(QStringLiteral("SELECT COUNT(*) FROM sys.indexes WHERE name = ? AND "
                                           "object_id = OBJECT_ID('TBMAINZY')"),
                            {DbParam::String(index)});
    case DbmsKind::MySql:
        return SqlStatement(QStringLiteral("SELECT COUNT(*) FROM information_schema.STATISTICS "
                                           "WHERE TABLE_SCHEMA = ? AND COLUMN_NAME = ?"),
                            {DbParam::String(db.databaseName), DbParam::String(c.name)});
    case DbmsKind::Oracle:
        return SqlStatement(
            QStringLiteral("SELECT COUNT(*) FROM USER_INDEXES WHERE INDEX_NAME = ?"),
            {DbParam::String(index)});
    case DbmsKind::PostgreSql:
        return SqlStatement(QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE tablename = "
                                           "'tbmainzy' AND indexname = ?"),
                            {DbParam::String(index)});
    case DbmsKind::Sqlite:
        return SqlStatement(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = "
                                           "'index' AND tbl_name = 'TBMAINZY' AND name = ?"),
                            {DbParam::String(index)});
    default:
        // An empty statement tells LoadColumns that the server cannot be asked, and the column
        // then counts as not indexed.
        return {};
    }
}

// The scales of the decimal columns of a file database, from their declared types (its driver
// reports decimals as text, without a scale).
void ReadDeclaredScales(OdbcConnection& connection, std::vector<DbColumn>& columns)
{
    OdbcStatement stmt(connection);
    stmt.execute(SqlStatement(QStringLiteral("PRAGMA table_info(TBMAINZY)")));
    while (stmt.fetch()) {
        // SQLite's table_info gives the column name in field 1 and its declared type in field 2.
        const QString name = stmt.getText(1).value_or(QString());
        const std::optional<int32_t> scale =
            DeclaredDecimalScale(stmt.getText(2).value_or(QString()));
        // The test for Decimal relies on kinds already merged from TBCFGPZ. A declared type
        // without a scale leaves the column's scale as it is.
        for (DbColumn& c : columns)
            if (scale && c.kind == DbValueKind::Decimal &&
                c.name.compare(name, Qt::CaseInsensitive) == 0)
                c.scale = *scale;
    }
}

} // namespace

// Works in passes that build on each other: result columns, settings rows, declared scales for
// SQLite, then fallbacks and index flags. A DbException in one of the first three is reported and
// loading goes on with what has been gathered so far.
bool CDb::LoadColumns()
{
    columns.clear();
    AddFixedDbColumns(columns);

    try {
        OdbcStatement stmt(connection());
        // Only the description of the result columns is used; no row is fetched from this
        // statement.
        stmt.execute(SqlStatement(QStringLiteral("SELECT * FROM TBMAINZY WHERE CID = 0")));
        const int count = stmt.columnCount();
        // Starts after the three fixed columns, which assumes that CID, CTIME and CIMAGE are the
        // table's first three. Each user column then has the same index in the model as in the
        // result.
        for (int field = DbFirstUserColumn; field < count; ++field) {
            const DbResultColumn info = stmt.column(field);
            DbColumn c;
            c.kind = DbValueKindFromSqlType(info.sqlType);
            c.name = info.name;
            c.visible = true;
            c.order = field;
            c.scale = c.kind == DbValueKind::Decimal ? info.scale : 0;
            columns.push_back(c);
        }
    } catch (const DbException& e) {
        ReportDbError(DbAction::ReadTables, e);
    }

    for (size_t i = 0; i < columns.size(); ++i) {
        DbColumn& c = columns[i];
        try {
            OdbcStatement stmt(connection());
            stmt.execute(
                SqlStatement(QStringLiteral("SELECT CNAME, CTYPE, CDEF, CVISIBLE, CWIDTH, "
                                            "CVLIST, CBENUM, CORD FROM TBCFGPZ WHERE CID = ?"),
                             {DbParam::String(DbConfigKey(c.name, kind))}));
            // A column without a settings row keeps the kind, visibility and order set from the
            // result column.
            if (stmt.fetch())
                MergeConfigRow(stmt, c, i, kind);
        } catch (const DbException& e) {
            ReportDbError(DbAction::ReadTables, e);
        }
    }

    // Must follow the merge: the driver reports decimals as text, and only the stored kind marks
    // them as Decimal.
    if (kind == DbmsKind::Sqlite) {
        try {
            ReadDeclaredScales(connection(), columns);
        } catch (const DbException& e) {
            ReportDbError(DbAction::ReadTables, e);
        }
    }

    // An equal part of the list's width in millionths, rounded down: 8 columns get 125000 each, 7
    // get 142857.
    const int32_t share = columns.empty() ? 0 : int32_t(1000000 / int32_t(columns.size()));
    for (size_t i = 0; i < columns.size(); ++i) {
        DbColumn& c = columns[i];
        // A width of 0 counts as not set, so a column cannot be loaded with no width.
        if (c.width == 0)
            c.width = share;
        if (c.displayName.isEmpty())
            c.displayName = c.name;
        // The index flag comes from the server's catalogue, not from TBCFGPZ. Fixed columns keep
        // the flags given by AddFixedDbColumns, and image columns are never indexed.
        if (i >= size_t(DbFirstUserColumn) && c.kind != DbValueKind::Image) {
            const SqlStatement query = IndexCountQuery(*this, c);
            // QueryDbInt gives 0 when the query fails, so a column whose index cannot be checked
            // is shown as not indexed, without a message.
            c.indexed = !query.text.isEmpty() && QueryDbInt(*this, query) > 0;
        }
    }
    return columns.size() >= 3;
}
