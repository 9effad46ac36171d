// The current connection and the Database menu commands' work.
#include "db/DbSession.h"

#include "db/DbLog.h"
#include "db/DbSqlText.h"
#include "db/DbUi.h"
#include "db/OdbcSourceImpl.h"
#include "platform/i18n/I18n.h"

#include <memory>

namespace {

std::unique_ptr<CDb> g_current;
RegistryProfile* g_profile = nullptr;
DbPasswordStore* g_passwords = nullptr;

void OpenFrame()
{
    if (DbUi().openFrame)
        DbUi().openFrame();
}

void CloseFrame()
{
    if (DbUi().closeFrame)
        DbUi().closeFrame();
}

// CREATE DATABASE failed because the database is there already. Drivers of ODBC 3 report the
// older states by their new names, so the server's own error number is looked at as well.
bool IsDatabaseExistsError(const DbException& e, DbmsKind kind)
{
    const auto native = [&](int code) {
        return e.stateNativeOrigin.contains(QStringLiteral("Native:%1,").arg(code));
    };
    switch (kind) {
    case DbmsKind::PostgreSql:
        return e.hasState(QStringLiteral("42P04"));
    case DbmsKind::MySql:
        return native(1007);
    case DbmsKind::SqlServer:
        return e.hasState(QStringLiteral("37000")) || native(1801);
    default:
        return e.hasState(QStringLiteral("37000"));
    }
}

} // namespace

CDb* CurrentDb()
{
    return g_current.get();
}

void SetDbSession(RegistryProfile* profile, DbPasswordStore* passwords)
{
    g_profile = profile;
    g_passwords = passwords;
}

RegistryProfile* DbSessionProfile()
{
    return g_profile;
}

DbPasswordStore* DbSessionPasswords()
{
    return g_passwords;
}

bool ConnectCurrentDb(const std::optional<DbConnectionValues>& values)
{
    std::optional<DbConnectionValues> v = values;
    if (!v) {
        if (!g_profile)
            return false;
        v = ReadDbProfileValues(*g_profile, g_passwords);
        if (!v)
            return false;
    }
    auto db = std::make_unique<CDb>();
    OpenDbFromSource(*db, *v, true);
    if (!db->IsOpen() || !db->LoadSchema())
        return false;
    g_current = std::move(db);
    return true;
}

bool OnDbConnect(const COdbcSourceImpl& dialogValues)
{
    if (g_current && g_current->IsOpen()) {
        OpenFrame();
        return true;
    }
    if (!ConnectCurrentDb(dialogValues.values()))
        return false;
    OpenFrame();
    return true;
}

bool OnAutoConnectDb()
{
    return ConnectCurrentDb(std::nullopt);
}

void OnDbDisconnect()
{
    CloseFrame();
    g_current.reset();
}

void ReconnectDb()
{
    // The same database again, with the password given for it in this session (typed or from
    // the secret store): it is kept in memory only, and asking for it after every column
    // change would be asking for what the program was told already.
    std::optional<DbConnectionValues> values;
    if (g_current)
        values = g_current->connectionValues();
    OnDbDisconnect();
    if (ConnectCurrentDb(values))
        OpenFrame();
}

bool OnDbDrop()
{
    if (!g_current || !g_current->IsOpen())
        return false;
    if (!AskDbYesNo(i18n_string(QStringLiteral("ids_dbdrop"))))
        return false;
    CloseFrame();
    std::unique_ptr<CDb> db = std::move(g_current);
    DropDbSchema(*db);
    return true;
}

void DropDbSchema(CDb& db)
{
    DbWaitCursor wait;
    for (const char* table : {"TBIMGTX", "TBMAINZY", "TBCFGPZ"}) {
        try {
            db.ExecuteSQL(SqlStatement(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table))));
        } catch (const DbException& e) {
            ReportDbError(DbAction::DropTables, e);
        }
    }
    if (db.kind == DbmsKind::PostgreSql || db.kind == DbmsKind::Oracle) {
        try {
            db.ExecuteSQL(SqlStatement(QStringLiteral("DROP SEQUENCE SMAINXL")));
        } catch (const DbException& e) {
            ReportDbError(DbAction::DropTables, e);
        }
    }
}

bool CreateDbDatabase(const DbConnectionValues& values)
{
    const DbmsKind kind = GetDbmsKind(values.driver);
    if (kind == DbmsKind::Oracle)
        return true;
    if (kind == DbmsKind::Sqlite) {
        // The database is a file: opening it without the DATABASE-only rule makes it.
        CDb file;
        return ConnectDb(file, values, false);
    }
    // The name goes into the statement text: only names of letters and digits are taken.
    if (!IsValidDbIdentifier(values.database)) {
        ShowDbMessage(i18n_string(QStringLiteral("ids_dbname")));
        return false;
    }
    CDb server;
    if (!ConnectDb(server, values, false))
        return false;
    try {
        DbWaitCursor wait;
        QString create =
            QStringLiteral("CREATE DATABASE %1").arg(QuoteDbIdentifier(values.database, kind));
        // The older "utf8" of these servers holds only three bytes a character: no emoji, no
        // rarer scripts.
        if (kind == DbmsKind::MySql)
            create += QStringLiteral(" CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci");
        server.ExecuteSQL(SqlStatement(create));
    } catch (const DbException& e) {
        if (!IsDatabaseExistsError(e, kind)) {
            ReportDbError(DbAction::CreateDatabase, e);
            return false;
        }
    }
    return true;
}

bool CreateDbSchema(CDb& db, const std::vector<DbColumn>& columns)
{
    if (columns.size() < size_t(DbFirstUserColumn))
        return false;
    for (size_t i = DbFirstUserColumn; i < columns.size(); ++i) {
        if (!IsValidDbIdentifier(columns[i].name)) {
            ShowDbMessage(i18n_string(QStringLiteral("ids_dbname")));
            return false;
        }
    }
    const std::vector<SqlStatement> statements = BuildCreateSchemaSql(columns, db.kind);
    for (const SqlStatement& s : statements) {
        if (s.text.isEmpty()) {
            // A server family whose record table cannot be declared here.
            ShowDbMessage(i18n_string(QStringLiteral("ids_dbver")));
            return false;
        }
    }
    DbWaitCursor wait;
    try {
        DbTransaction transaction(db.connection());
        for (const SqlStatement& s : statements)
            db.ExecuteSQL(s);
        transaction.commit();
    } catch (const DbException& e) {
        ReportDbError(DbAction::CreateTables, e);
        return false;
    }
    return true;
}

bool OnDbNewFinish(const COdbcSourceImpl& wizardValues, const std::vector<DbColumn>& columns)
{
    if (g_profile)
        wizardValues.SaveToProfile(*g_profile, g_passwords);
    const DbConnectionValues values = wizardValues.values();
    if (!CreateDbDatabase(values))
        return false;
    auto db = std::make_unique<CDb>();
    if (!ConnectDb(*db, values, true))
        return false;
    if (!CreateDbSchema(*db, columns))
        return false;
    if (!db->LoadSchema())
        return false;
    CloseFrame();
    g_current = std::move(db);
    OpenFrame();
    return true;
}
