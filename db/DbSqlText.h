// The server-specific pieces of SQL text: type names, identifier quoting, index names and the
// statements that create the schema.
#pragma once

#include "db/DbColumn.h"
#include "db/DbmsKind.h"
#include "db/SqlStatement.h"

#include <QString>

#include <optional>
#include <vector>

// The text of the version row's CVLIST: a database without it is not ours.
inline const QString DbVersionSignature = QStringLiteral("{c4f30363-df7b-4727-add9-238454d9bb41}");

// The SQL type of a value kind on a server family; empty for kinds without one.
QString SqlTypeName(DbValueKind kind, DbmsKind dbms);
// Characters the short text type holds.
inline constexpr int DbShortTextChars = 256;
// The short text type (image columns, the keys and names of TBCFGPZ and TBIMGTX).
QString ImageColumnSqlType(DbmsKind dbms);
// The declared type of a user column in CREATE TABLE and ALTER TABLE ADD.
QString DbColumnSqlType(const DbColumn& column, DbmsKind dbms);

// A column or database name quoted for the server (`x`, [x], "x"); unchanged for the others.
QString QuoteDbIdentifier(const QString& name, DbmsKind dbms);
// A column of TBMAINZY in a statement: the fixed columns as they were created (bare, so folded
// by the server), user columns quoted as in CREATE TABLE.
QString DbColumnReference(const QString& name, DbmsKind dbms);
// "INDEX" + name, lower case on PostgreSQL and upper case on Oracle, as those servers fold it.
QString DbIndexName(const QString& name, DbmsKind dbms);
// The key of a column's TBCFGPZ row: lower case on PostgreSQL, upper case on Oracle. Every
// statement on TBCFGPZ uses it, so the settings of mixed-case columns are found again.
QString DbConfigKey(const QString& name, DbmsKind dbms);

// CREATE TABLE TBMAINZY for the column list (the first three are the fixed columns). Empty
// for a server family whose record table head is not known (unrecognised drivers).
QString BuildCreateRecordTableSql(const std::vector<DbColumn>& columns, DbmsKind dbms);
// The TBCFGPZ row of a column at a position, every value bound.
SqlStatement BuildColumnConfigInsertSql(const DbColumn& column, size_t position, DbmsKind dbms);

// The statements of a new schema in their order: sequence, record table, indexes, TBCFGPZ,
// TBIMGTX, the version row and one configuration row per column.
std::vector<SqlStatement> BuildCreateSchemaSql(const std::vector<DbColumn>& columns, DbmsKind dbms);
// CREATE INDEX / DROP INDEX of a user column.
QString BuildCreateIndexSql(const QString& column, DbmsKind dbms);
QString BuildDropIndexSql(const QString& column, DbmsKind dbms);
// The scale of a declared decimal type ("DECIMAL(38, 2)" gives 2); none for other types.
std::optional<int32_t> DeclaredDecimalScale(const QString& declared);
// The statement that gives a decimal column a new scale, in the form the server accepts.
QString BuildAlterDecimalScaleSql(const QString& column, int32_t scale, DbmsKind dbms);
// A file database (SQLite) cannot change a column's declared type: the column is declared
// again under a spare name, takes the values rounded to the new scale, and replaces the old
// one under its name (it then stands last in the table; the list order is kept apart). An
// index is dropped first and made again at the end.
std::vector<QString> BuildRedeclareDecimalSql(const QString& column, const QString& spareName,
                                              int32_t scale, bool indexed);
// " ORDER BY <quoted column> ASC|DESC".
QString BuildDbOrderClause(const QString& column, bool descending, DbmsKind dbms);
