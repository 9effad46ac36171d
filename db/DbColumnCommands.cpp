// Column settings in TBCFGPZ and the column changes of TBMAINZY.
#include "db/DbColumnCommands.h"

#include "db/Db.h"
#include "db/DbReconnect.h"
#include "db/DbSqlText.h"
#include "db/DbUi.h"
#include "platform/i18n/I18n.h"

namespace {

// Writes column changes to the database first and takes them into db.columns only once the
// database has accepted them; the visibility, width and order savers go the other way and store
// what the model already holds. Single statements go through Run, which turns a DbException into a
// message and false. Adding and deleting a column group their statements in a transaction, as does
// rescaling a decimal in a SQLite file. Callers address columns by their index in db.columns, and
// the functions that change a table column refuse the fixed ones.
bool Run(CDb& db, DbAction action, const SqlStatement& s)
{
    try {
        // Declared inside the try block, so the wait cursor object is gone before the handler
        // shows its message box.
        DbWaitCursor wait;
        RunDbOperation(db, [&] { db.ExecuteSQL(s); });
        return true;
    } catch (const DbException& e) {
        ReportDbError(action, e);
        return false;
    }
}

// The settings key is appended last because "CID = ?" is the last placeholder; params must already
// follow the order of the placeholders in set.
SqlStatement ConfigUpdate(const CDb& db, const QString& set, std::vector<DbParam> params,
                          const DbColumn& c)
{
    params.push_back(DbParam::String(DbConfigKey(c.name, db.kind)));
    return SqlStatement(QStringLiteral("UPDATE TBCFGPZ SET %1 WHERE CID = ?").arg(set),
                        std::move(params));
}

// The new scale of a file database's decimal column, in one transaction.
bool RedeclareDecimal(CDb& db, const DbColumn& c, int32_t scale)
{
    // Ignores case, since SQLite treats column names that differ only in case as the same.
    const auto taken = [&](const QString& name) {
        for (const DbColumn& other : db.columns)
            if (other.name.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // The spare name must not meet an existing column: if ORBRESCALE is taken, ORBRESCALE1 is
    // tried, then ORBRESCALE2 and so on.
    QString spare = QStringLiteral("ORBRESCALE");
    for (int n = 1; taken(spare); ++n)
        spare = QStringLiteral("ORBRESCALE%1").arg(n);
    DbWaitCursor wait;
    try {
        // A database file has no connection to lose: nothing to run again.
        db.SettleTransactionState();
        DbTransaction transaction(db.connection());
        for (const QString& s : BuildRedeclareDecimalSql(c.name, spare, scale, c.indexed))
            db.ExecuteSQL(SqlStatement(s));
        // Reached only when all the statements have run; an exception in any of them skips the
        // commit.
        transaction.commit();
    } catch (const DbException& e) {
        ReportDbError(DbAction::ChangeColumn, e);
        return false;
    }
    return true;
}

} // namespace

// The caller sets the new visibility in the model beforehand; a failure here does not put the old
// value back.
bool SaveColumnVisible(CDb& db, size_t index)
{
    if (index >= db.columns.size())
        return false;
    const DbColumn& c = db.columns[index];
    return Run(
        db, DbAction::SaveColumnSettings,
        ConfigUpdate(db, QStringLiteral("CVISIBLE = ?"), {DbParam::Int(c.visible ? 1 : 0)}, c));
}

bool SaveColumnWidth(CDb& db, size_t index)
{
    if (index >= db.columns.size())
        return false;
    const DbColumn& c = db.columns[index];
    return Run(db, DbAction::SaveColumnSettings,
               ConfigUpdate(db, QStringLiteral("CWIDTH = ?"), {DbParam::Int(c.width)}, c));
}

// Covers the fixed columns too, since they can also be moved. The exception is dropped, so the
// result is the caller's only sign of failure.
bool SaveColumnOrders(CDb& db)
{
    DbWaitCursor wait;
    try {
        RunDbOperation(db, [&] {
            for (const DbColumn& c : db.columns)
                db.ExecuteSQL(
                    ConfigUpdate(db, QStringLiteral("CORD = ?"), {DbParam::Int(c.order)}, c));
        });
    } catch (const DbException&) {
        return false;
    }
    return true;
}

// edited must be a separate copy: it is compared with the model's element, and when nothing
// differs the function returns true without touching the database.
bool UpdateDbColumnSettings(CDb& db, size_t index, const DbColumn& edited)
{
    if (index >= db.columns.size())
        return false;
    DbColumn& c = db.columns[index];
    if (index < size_t(DbFirstUserColumn)) {
        if (edited.displayName == c.displayName)
            return true;
        if (!Run(db, DbAction::SaveColumnSettings,
                 ConfigUpdate(db, QStringLiteral("CNAME = ?"),
                              {DbParam::String(edited.displayName)}, c)))
            return false;
        c.displayName = edited.displayName;
        return true;
    }
    // Only these four settings are compared and stored. A changed scale or index in edited is
    // ignored here; AlterDbColumnScale and SetDbColumnIndexed handle those.
    if (edited.valueList == c.valueList && edited.enumerated == c.enumerated &&
        edited.displayName == c.displayName && edited.defaultValue == c.defaultValue)
        return true;
    if (!Run(db, DbAction::SaveColumnSettings,
             ConfigUpdate(
                 db, QStringLiteral("CVLIST = ?, CBENUM = ?, CNAME = ?, CDEF = ?"),
                 {DbParam::String(edited.valueList), DbParam::Int(edited.enumerated ? 1 : 0),
                  DbParam::String(edited.displayName), DbParam::String(edited.defaultValue)},
                 c)))
        return false;
    c.valueList = edited.valueList;
    c.enumerated = edited.enumerated;
    c.displayName = edited.displayName;
    c.defaultValue = edited.defaultValue;
    return true;
}

bool AlterDbColumnScale(CDb& db, size_t index, int32_t scale)
{
    if (index < size_t(DbFirstUserColumn) || index >= db.columns.size())
        return false;
    DbColumn& c = db.columns[index];
    // The same limits, 0 to 20, as ApplyDbColumnInput applies to the typed scale.
    if (c.kind != DbValueKind::Decimal || scale < 0 || scale > 20)
        return false;
    // A SQLite file goes through several statements and a spare column in a transaction; the other
    // servers get a single statement.
    if (db.kind == DbmsKind::Sqlite) {
        if (!RedeclareDecimal(db, c, scale))
            return false;
    } else if (!Run(db, DbAction::ChangeColumn,
                    SqlStatement(BuildAlterDecimalScaleSql(c.name, scale, db.kind)))) {
        return false;
    }
    c.scale = scale;
    return true;
}

bool SetDbColumnIndexed(CDb& db, size_t index, bool indexed)
{
    if (index < size_t(DbFirstUserColumn) || index >= db.columns.size())
        return false;
    DbColumn& c = db.columns[index];
    // An image column may lose an index but never gain one.
    if (c.kind == DbValueKind::Image && indexed)
        return false;
    // The present flag is not consulted: the statement is sent even when c.indexed already equals
    // the wanted state.
    const QString sql =
        indexed ? BuildCreateIndexSql(c.name, db.kind) : BuildDropIndexSql(c.name, db.kind);
    if (!Run(db, DbAction::ChangeColumn, SqlStatement(sql)))
        return false;
    c.indexed = indexed;
    return true;
}

bool AddDbColumn(CDb& db, const DbColumn& column)
{
    if (!IsValidDbIdentifier(column.name)) {
        ShowDbMessage(i18n_string(QStringLiteral("ids_dbname")));
        return false;
    }
    // The fixed columns are in this list as well, so a new column called "cid" is refused.
    for (const DbColumn& c : db.columns) {
        if (c.name.compare(column.name, Qt::CaseInsensitive) == 0) {
            ShowDbMessage(i18n_string(QStringLiteral("ids_errsameid")));
            return false;
        }
    }
    const QString type = DbColumnSqlType(column, db.kind);
    // A kind for which no SQL type is given is refused without a message.
    if (type.isEmpty())
        return false;
    DbWaitCursor wait;
    try {
        RunDbOperation(db, [&] {
            DbTransaction transaction(db.connection());
            // The model has not grown yet, so its size is the index the new column will get: with
            // five columns present, 5 is passed.
            db.ExecuteSQL(BuildColumnConfigInsertSql(column, db.columns.size(), db.kind));
            // Names and types cannot be bound as parameters and go into the statement text, which
            // is why the identifier rule is checked before anything else.
            db.ExecuteSQL(SqlStatement(QStringLiteral("ALTER TABLE TBMAINZY ADD %1 %2")
                                           .arg(QuoteDbIdentifier(column.name, db.kind), type)));
            if (column.indexed && column.kind != DbValueKind::Image)
                db.ExecuteSQL(SqlStatement(BuildCreateIndexSql(column.name, db.kind)));
            transaction.commit();
        });
    } catch (const DbException& e) {
        ReportDbError(DbAction::AddColumn, e);
        return false;
    }
    // Done after the commit, so a failed addition leaves the model as it was.
    db.columns.push_back(column);
    return true;
}

bool DeleteDbColumn(CDb& db, size_t index)
{
    if (index < size_t(DbFirstUserColumn) || index >= db.columns.size())
        return false;
    const DbColumn c = db.columns[index];
    DbWaitCursor wait;
    try {
        RunDbOperation(db, [&] {
            DbTransaction transaction(db.connection());
            // The index goes first because some servers, SQLite and SQL Server among them, refuse
            // to drop a column that an index still uses.
            if (c.indexed)
                db.ExecuteSQL(SqlStatement(BuildDropIndexSql(c.name, db.kind)));
            db.ExecuteSQL(SqlStatement(QStringLiteral("DELETE FROM TBCFGPZ WHERE CID = ?"),
                                       {DbParam::String(DbConfigKey(c.name, db.kind))}));
            db.ExecuteSQL(SqlStatement(QStringLiteral("ALTER TABLE TBMAINZY DROP COLUMN %1")
                                           .arg(QuoteDbIdentifier(c.name, db.kind))));
            transaction.commit();
        });
    } catch (const DbException& e) {
        ReportDbError(DbAction::DeleteColumn, e);
        return false;
    }
    // Later columns move down one place, so indexes the caller holds beyond this one are stale.
    // Their order values are not renumbered here.
    db.columns.erase(db.columns.begin() + std::ptrdiff_t(index));
    return true;
}
