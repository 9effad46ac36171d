// Type names, quoting, index names and the schema statements of each server family.
#include "db/DbSqlText.h"

#include <QRegularExpression>

namespace {

// Unquoted names are folded by PostgreSQL to lower case and by Oracle to upper case. DbIndexName
// and DbConfigKey do the same folding up front, so "Price" becomes "price" or "PRICE" and still
// matches what the server stores.
QString CaseForServer(const QString& name, DbmsKind dbms)
{
    if (dbms == DbmsKind::PostgreSql)
        return name.toLower();
    if (dbms == DbmsKind::Oracle)
        return name.toUpper();
    return name;
}

// Gives CREATE TABLE with its parenthesis still open after CTIME; BuildCreateRecordTableSql
// appends CIMAGE and the user columns and closes it.
QString RecordTableHead(DbmsKind dbms)
{
    const QString ts = SqlTypeName(DbValueKind::Timestamp, dbms);
    switch (dbms) {
    case DbmsKind::SqlServer:
        return QStringLiteral("CREATE TABLE TBMAINZY (CID INT IDENTITY(1, 1) PRIMARY KEY, CTIME %1")
            .arg(ts);
    case DbmsKind::MySql:
        return QStringLiteral("CREATE TABLE TBMAINZY (CID INT PRIMARY KEY AUTO_INCREMENT, CTIME %1")
            .arg(ts);
    // CID has no numbering of its own here, nor in the Oracle head. BuildCreateSchemaSql creates
    // the sequence SMAINXL for just these two families.
    case DbmsKind::PostgreSql:
        return QStringLiteral("CREATE TABLE TBMAINZY (CID %1 PRIMARY KEY, CTIME %2")
            .arg(SqlTypeName(DbValueKind::Int, dbms), ts);
    case DbmsKind::Oracle:
        return QStringLiteral("CREATE TABLE TBMAINZY (CID INTEGER, CTIME %1").arg(ts);
    case DbmsKind::Db2:
        // DB2 numbers the records itself, like SQL Server's identity column.
        return QStringLiteral("CREATE TABLE TBMAINZY (CID INTEGER NOT NULL GENERATED ALWAYS AS "
                              "IDENTITY PRIMARY KEY, CTIME %1")
            .arg(ts);
    case DbmsKind::Sqlite:
        // AUTOINCREMENT: the id of a deleted last record is never handed out again.
        return QStringLiteral("CREATE TABLE TBMAINZY (CID INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "CTIME %1")
            .arg(ts);
    case DbmsKind::Unknown:
        break;
    }
    // The empty text travels through BuildCreateRecordTableSql into the statement list, where
    // CreateDbSchema finds it before anything has been executed.
    return {};
}

} // namespace

// Image has no case here: DbColumnSqlType maps it to the short text type before it would ask for a
// name.
QString SqlTypeName(DbValueKind kind, DbmsKind dbms)
{
    const bool ms = dbms == DbmsKind::SqlServer, my = dbms == DbmsKind::MySql,
               pg = dbms == DbmsKind::PostgreSql, ora = dbms == DbmsKind::Oracle;
    switch (kind) {
    case DbValueKind::BigInt:
        return ora ? QStringLiteral("NUMBER(19,0)") : QStringLiteral("BIGINT");
    case DbValueKind::Int:
        return pg ? QStringLiteral("INTEGER") : QStringLiteral("INT");
    case DbValueKind::Text:
        // MariaDB's NVARCHAR is its three-byte "utf8" whatever the database's character set:
        // emoji and rarer scripts would be refused. 768 four-byte characters still fit an index.
        return my    ? QStringLiteral("VARCHAR(768) CHARACTER SET utf8mb4")
               : pg  ? QStringLiteral("VARCHAR(8000)")
               : ora ? QStringLiteral("NVARCHAR2(2000)")
                     : QStringLiteral("NVARCHAR(4000)");
    case DbValueKind::Bit:
        return ms    ? QStringLiteral("BIT")
               : ora ? QStringLiteral("NUMBER(1,0)")
                     : QStringLiteral("BOOLEAN");
    case DbValueKind::Decimal:
        // The name comes without precision and scale. Callers that declare a column append them,
        // as in DECIMAL(38, 2).
        return QStringLiteral("DECIMAL");
    case DbValueKind::SmallInt:
        return QStringLiteral("SMALLINT");
    case DbValueKind::Double:
        return ora ? QStringLiteral("BINARY_DOUBLE") : QStringLiteral("DOUBLE PRECISION");
    case DbValueKind::Timestamp:
        return (ms || my) ? QStringLiteral("DATETIME") : QStringLiteral("TIMESTAMP");
    case DbValueKind::Date:
        return QStringLiteral("DATE");
    default:
        break;
    }
    // The binary kind (-2) only declares TBIMGTX.CVAL.
    if (int16_t(kind) == -2)
        return ms   ? QStringLiteral("VARBINARY(MAX)")
               : my ? QStringLiteral("LONGBLOB")
               : pg ? QStringLiteral("BYTEA")
                    : QStringLiteral("BLOB");
    return {};
}

// This type also serves as the primary key of TBCFGPZ and TBIMGTX, so it has to stay short enough
// for an index: 256 characters of utf8mb4 take at most 1024 bytes.
QString ImageColumnSqlType(DbmsKind dbms)
{
    if (dbms == DbmsKind::PostgreSql)
        return QStringLiteral("VARCHAR(%1)").arg(DbShortTextChars);
    if (dbms == DbmsKind::Oracle)
        return QStringLiteral("NVARCHAR2(%1)").arg(DbShortTextChars);
    if (dbms == DbmsKind::MySql)
        return QStringLiteral("VARCHAR(%1) CHARACTER SET utf8mb4").arg(DbShortTextChars);
    return QStringLiteral("NVARCHAR(%1)").arg(DbShortTextChars);
}

// Decimal and Image need more than the plain type name. Precision is fixed at 38 and only the
// scale varies, so scale 2 gives DECIMAL(38, 2).
QString DbColumnSqlType(const DbColumn& column, DbmsKind dbms)
{
    if (column.kind == DbValueKind::Decimal)
        return QStringLiteral("%1(%2, %3)")
            .arg(SqlTypeName(DbValueKind::Decimal, dbms))
            .arg(38)
            .arg(column.scale);
    if (column.kind == DbValueKind::Image)
        return ImageColumnSqlType(dbms);
    return SqlTypeName(column.kind, dbms);
}

QString QuoteDbIdentifier(const QString& name, DbmsKind dbms)
{
    if (name.isEmpty())
        return name;
    // Names pass the identifier rule before they get here; a quote character inside one is
    // doubled all the same, so a name can never end the quoting early.
    QString n = name;
    switch (dbms) {
    case DbmsKind::MySql:
        return QLatin1Char('`') + n.replace(QLatin1Char('`'), QStringLiteral("``")) +
               QLatin1Char('`');
    // Only the closing bracket can end the name, so only that one is doubled: a]b becomes [a]]b].
    case DbmsKind::SqlServer:
        return QLatin1Char('[') + n.replace(QLatin1Char(']'), QStringLiteral("]]")) +
               QLatin1Char(']');
    case DbmsKind::PostgreSql:
    case DbmsKind::Sqlite:
        return QLatin1Char('"') + n.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
               QLatin1Char('"');
    // The name goes out bare and the server folds it, so it must have passed the identifier rule
    // beforehand.
    default:
        return name;
    }
}

// CREATE TABLE writes these three names unquoted, so PostgreSQL holds them as cid, ctime and
// cimage. Quoting "CTIME" later would ask that server for a column that does not exist. The
// comparison is case-sensitive: a name such as "Cid" is treated as a user column and quoted.
QString DbColumnReference(const QString& name, DbmsKind dbms)
{
    if (name == QLatin1String("CID") || name == QLatin1String("CTIME") ||
        name == QLatin1String("CIMAGE"))
        return name;
    return QuoteDbIdentifier(name, dbms);
}

// The index name is written unquoted when the index is created and when it is dropped. Both
// statements take it from here, so a change to the naming would leave the indexes of existing
// databases out of reach of BuildDropIndexSql.
QString DbIndexName(const QString& name, DbmsKind dbms)
{
    return CaseForServer(QStringLiteral("INDEX") + name, dbms);
}

// The result is the primary key of TBCFGPZ, so on PostgreSQL and Oracle two columns must differ in
// more than case: "Size" and "SIZE" would give the same key.
QString DbConfigKey(const QString& name, DbmsKind dbms)
{
    return CaseForServer(name, dbms);
}

QString BuildCreateRecordTableSql(const std::vector<DbColumn>& columns, DbmsKind dbms)
{
    QString sql = RecordTableHead(dbms);
    if (sql.isEmpty())
        return sql;
    sql += QStringLiteral(", CIMAGE %1").arg(SqlTypeName(DbValueKind::Text, dbms));
    // The fixed columns at the front of the list are skipped because the head and the CIMAGE text
    // above have declared them already. A list without user columns gives a table of the fixed
    // three.
    for (size_t i = DbFirstUserColumn; i < columns.size(); ++i)
        sql += QStringLiteral(", %1 %2").arg(QuoteDbIdentifier(columns[i].name, dbms),
                                             DbColumnSqlType(columns[i], dbms));
    sql += QLatin1Char(')');
    return sql;
}

// The INSERT names no columns, so the nine values must keep the order in which
// BuildCreateSchemaSql declares TBCFGPZ: CID, CNAME, CTYPE, CDEF, CORD, CVISIBLE, CWIDTH, CVLIST,
// CBENUM. The kind is stored as its number, so renumbering DbValueKind would change the meaning of
// existing rows.
SqlStatement BuildColumnConfigInsertSql(const DbColumn& column, size_t position, DbmsKind dbms)
{
    return SqlStatement(QStringLiteral("INSERT INTO TBCFGPZ VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {
                            DbParam::String(DbConfigKey(column.name, dbms)),
                            DbParam::String(column.displayName),
                            DbParam::Int(int16_t(column.kind)),
                            DbParam::String(column.defaultValue),
                            DbParam::Int(int64_t(position)),
                            DbParam::Int(column.visible ? 1 : 0),
                            DbParam::Int(column.width),
                            DbParam::String(column.valueList),
                            DbParam::Int(column.enumerated ? 1 : 0),
                        });
}

QString BuildCreateIndexSql(const QString& column, DbmsKind dbms)
{
    return QStringLiteral("CREATE INDEX %1 ON TBMAINZY (%2)")
        .arg(DbIndexName(column, dbms), DbColumnReference(column, dbms));
}

// MySQL and SQL Server keep index names per table and need the table named in the statement.
// PostgreSQL, Oracle and SQLite find an index by its name alone and do not accept the ON part.
QString BuildDropIndexSql(const QString& column, DbmsKind dbms)
{
    if (dbms == DbmsKind::PostgreSql || dbms == DbmsKind::Oracle || dbms == DbmsKind::Sqlite)
        return QStringLiteral("DROP INDEX %1").arg(DbIndexName(column, dbms));
    return QStringLiteral("DROP INDEX %1 ON TBMAINZY").arg(DbIndexName(column, dbms));
}

// The order matters, as the caller runs the list from front to back: TBMAINZY must exist before
// its indexes, and TBCFGPZ before the rows inserted into it.
std::vector<SqlStatement> BuildCreateSchemaSql(const std::vector<DbColumn>& columns, DbmsKind dbms)
{
    std::vector<SqlStatement> out;
    if (dbms == DbmsKind::PostgreSql)
        out.emplace_back(QStringLiteral(
            "CREATE SEQUENCE SMAINXL INCREMENT BY 1 MINVALUE 1 NO MAXVALUE START WITH 1"));
    else if (dbms == DbmsKind::Oracle)
        out.emplace_back(QStringLiteral(
            "CREATE SEQUENCE SMAINXL INCREMENT BY 1 START WITH 1 NOMAXVALUE NOCYCLE"));
    out.emplace_back(BuildCreateRecordTableSql(columns, dbms));
    out.emplace_back(BuildCreateIndexSql(QStringLiteral("CTIME"), dbms));
    // An image column is left without an index even when it is marked as indexed. CTIME has its
    // index in any case.
    for (size_t i = DbFirstUserColumn; i < columns.size(); ++i)
        if (columns[i].indexed && columns[i].kind != DbValueKind::Image)
            out.emplace_back(BuildCreateIndexSql(columns[i].name, dbms));
    const QString shortText = ImageColumnSqlType(dbms);
    const QString longText = SqlTypeName(DbValueKind::Text, dbms);
    const QString integer = SqlTypeName(DbValueKind::Int, dbms);
    out.emplace_back(
        QStringLiteral("CREATE TABLE TBCFGPZ (CID %1 PRIMARY KEY, CNAME %1 DEFAULT '', "
                       "CTYPE %2 DEFAULT 0, CDEF %3, CORD %2 DEFAULT 0, CVISIBLE %2 "
                       "DEFAULT 0, CWIDTH %2 DEFAULT 0, CVLIST %3, CBENUM %2 DEFAULT 0)")
            .arg(shortText, integer, longText));
    out.emplace_back(QStringLiteral("CREATE TABLE TBIMGTX (CID %1 PRIMARY KEY, CFNAME %1, CVAL %2)")
                         .arg(shortText, SqlTypeName(DbValueKind(-2), dbms)));
    // The '@' keeps this key apart from column names, which hold only letters and digits. CORD is
    // -1 because column positions start at 0. Fields not named here take their declared defaults.
    out.emplace_back(
        QStringLiteral(
            "INSERT INTO TBCFGPZ (CID, CORD, CDEF, CVLIST) VALUES ('@VER', %1, '', '%2')")
            .arg(-1)
            .arg(DbVersionSignature));
    // Starts at 0, unlike the loops above: the fixed columns get configuration rows too, and the
    // place in the list becomes CORD.
    for (size_t i = 0; i < columns.size(); ++i)
        out.push_back(BuildColumnConfigInsertSql(columns[i], i, dbms));
    return out;
}

// The whole text must match, in either case and with blanks allowed: "numeric(10,3)" gives 3,
// while "DECIMAL(10)" has no scale and gives none.
std::optional<int32_t> DeclaredDecimalScale(const QString& declared)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(DECIMAL|NUMERIC)\\s*\\(\\s*\\d+\\s*,\\s*(\\d+)\\s*\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(declared);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const int32_t scale = m.captured(2).toInt(&ok);
    // Digits too many for an int end here, so the caller gets no scale instead of a wrong 0.
    if (!ok)
        return std::nullopt;
    return scale;
}

// Precision stays at 38, as in DbColumnSqlType, so that only the scale changes. SQLite has no such
// statement and goes through BuildRedeclareDecimalSql.
QString BuildAlterDecimalScaleSql(const QString& column, int32_t scale, DbmsKind dbms)
{
    const QString name = DbColumnReference(column, dbms);
    const QString type = QStringLiteral("%1(%2, %3)")
                             .arg(SqlTypeName(DbValueKind::Decimal, dbms))
                             .arg(38)
                             .arg(scale);
    switch (dbms) {
    case DbmsKind::MySql:
        return QStringLiteral("ALTER TABLE TBMAINZY MODIFY %1 %2").arg(name, type);
    case DbmsKind::PostgreSql:
        return QStringLiteral("ALTER TABLE TBMAINZY ALTER COLUMN %1 TYPE %2").arg(name, type);
    case DbmsKind::Oracle:
        return QStringLiteral("ALTER TABLE TBMAINZY MODIFY (%1 %2)").arg(name, type);
    case DbmsKind::Db2:
        return QStringLiteral("ALTER TABLE TBMAINZY ALTER COLUMN %1 SET DATA TYPE %2")
            .arg(name, type);
    default:
        return QStringLiteral("ALTER TABLE TBMAINZY ALTER COLUMN %1 %2").arg(name, type);
    }
}

// Gives four statements, or six with an index, to be run in this order. The spare name must not
// belong to an existing column, or the ADD fails. SQLite refuses to drop a column that an index
// still uses, which is why the index goes first.
std::vector<QString> BuildRedeclareDecimalSql(const QString& column, const QString& spareName,
                                              int32_t scale, bool indexed)
{
    const DbmsKind dbms = DbmsKind::Sqlite;
    const QString name = QuoteDbIdentifier(column, dbms);
    const QString spare = QuoteDbIdentifier(spareName, dbms);
    std::vector<QString> out;
    if (indexed)
        out.push_back(BuildDropIndexSql(column, dbms));
    out.push_back(QStringLiteral("ALTER TABLE TBMAINZY ADD COLUMN %1 %2(%3, %4)")
                      .arg(spare, SqlTypeName(DbValueKind::Decimal, dbms))
                      .arg(38)
                      .arg(scale));
    // The spare column starts out NULL in each row. With scale 2 a stored 3.14159 arrives as 3.14,
    // and NULL stays NULL.
    out.push_back(
        QStringLiteral("UPDATE TBMAINZY SET %1 = ROUND(%2, %3)").arg(spare, name).arg(scale));
    // From here until the rename the values exist only under the spare name, so the statements
    // have to succeed or fail together.
    out.push_back(QStringLiteral("ALTER TABLE TBMAINZY DROP COLUMN %1").arg(name));
    out.push_back(QStringLiteral("ALTER TABLE TBMAINZY RENAME COLUMN %1 TO %2").arg(spare, name));
    if (indexed)
        out.push_back(BuildCreateIndexSql(column, dbms));
    return out;
}

// The leading blank lets the clause be appended directly to a SELECT.
QString BuildDbOrderClause(const QString& column, bool descending, DbmsKind dbms)
{
    return QStringLiteral(" ORDER BY %1 %2")
        .arg(DbColumnReference(column, dbms),
             descending ? QStringLiteral("DESC") : QStringLiteral("ASC"));
}
