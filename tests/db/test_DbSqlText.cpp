// Statement texts of every server family: driver recognition, connection strings, types,
// schema statements, index names, scale changes and date literals.
#include "db/DbConnectionString.h"
#include "db/DbLiterals.h"
#include "db/DbSqlText.h"
#include "db/DbmsKind.h"

#include "DbTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Short names keep the tables below to one line a row. None stands for a driver that was not
// recognised, which still has defined results in several tests.
constexpr DbmsKind Ms = DbmsKind::SqlServer, My = DbmsKind::MySql, Pg = DbmsKind::PostgreSql,
                   Ora = DbmsKind::Oracle, Db2 = DbmsKind::Db2, Lite = DbmsKind::Sqlite,
                   None = DbmsKind::Unknown;

// The display name repeats the column name and the column is visible; a test that needs something
// else changes the returned value. The scale shows up only in the DECIMAL types below.
DbColumn Col(const char* name, DbValueKind kind, int32_t scale = 0, bool indexed = false)
{
    DbColumn c;
    c.name = QString::fromLatin1(name);
    c.displayName = c.name;
    c.kind = kind;
    c.scale = scale;
    c.indexed = indexed;
    c.visible = true;
    return c;
}

// Puts the fixed columns before the user's, the order in which the expected CREATE TABLE texts
// list them: CID, CTIME, CIMAGE, then the rest.
std::vector<DbColumn> WithFixed(std::vector<DbColumn> user)
{
    // Not used by name, but it has to exist while AddFixedDbColumns runs and is therefore declared
    // before the call.
    CapturedDbUi ui;
    std::vector<DbColumn> all;
    AddFixedDbColumns(all);
    all.insert(all.end(), user.begin(), user.end());
    return all;
}

// The family is recognised by words inside the driver name, without regard to case. A name that
// fits two families goes to the one tested first, so "my Sql Server Oracle bridge" is SQL Server
// and gets "sa".
TEST(DbmsKindTest, DriverNamesInTableOrder)
{
    const struct {
        const char* driver;
        DbmsKind kind;
        // The login offered when the user typed none. It is empty for SQLite files and for an
        // unknown driver.
        const char* user;
    } cases[] = {
        {"MariaDB Unicode", My, "root"},
        {"MariaDB Connector/ODBC(Unicode)", My, "root"},
        {"MySQL ODBC 8.0 Unicode Driver", My, "root"},
        {"PostgreSQL Unicode", Pg, "postgres"},
        {"ODBC Driver 18 for SQL Server", Ms, "sa"},
        {"my Sql Server Oracle bridge", Ms, "sa"}, // the first row wins
        {"Oracle in XE", Ora, "system"},
        {"IBM DB2 ODBC DRIVER", Db2, "db2admin"},
        {"Amazon Aurora MySQL", My, "root"},
        {"SQLite3", Lite, ""},
        {"SQLite3 ODBC Driver", Lite, ""},
        {"SQLite", None, ""}, // the driver of the older file format
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetDbmsKind(QString::fromLatin1(c.driver)), c.kind) << c.driver;
        EXPECT_EQ(DefaultDbUser(GetDbmsKind(QString::fromLatin1(c.driver))),
                  QString::fromLatin1(c.user))
            << c.driver;
    }
}

// A host with exactly one colon and text before it is split, so "dbhost:3306" gives SERVER=dbhost
// and PORT=3306. Oracle keeps both together in front of the database name:
// Dbq=orahost:1521/DIMAGE.
TEST(DbConnectionStringTest, FormsOfEachFamily)
{
    const struct {
        const char* driver;
        const char* host;
        // Left empty, the family's default login is written. FreeTDS matches no family and has no
        // default, so its string has no UID at all.
        const char* user;
        // Left empty, the PWD attribute is left out rather than written without a value.
        const char* password;
        // False is the connection used before the database exists. SQL Server then gets no
        // DATABASE attribute, while PostgreSQL gets its maintenance database.
        bool withDatabase;
        const char* expected;
    } cases[] = {
        {"MySQL ODBC 8.0 Unicode Driver", "dbhost:3306", "", "", true,
         "DRIVER={MySQL ODBC 8.0 Unicode Driver};SERVER=dbhost;PORT=3306;UID=root;"
         "DYNAMIC_CURSOR=1;DATABASE=DIMAGE"},
        // Three parts, or an empty first part: the whole text is the server.
        {"PostgreSQL Unicode", "a:b:c", "", "", true,
         "DRIVER={PostgreSQL Unicode};SERVER=a:b:c;UID=postgres;DATABASE=DIMAGE"},
        {"PostgreSQL Unicode", ":5432", "me", "pw", true,
         "DRIVER={PostgreSQL Unicode};SERVER=:5432;UID=me;PWD=pw;DATABASE=DIMAGE"},
        // Creating a database: the maintenance database, not one named like the user.
        {"PostgreSQL Unicode", "pghost", "me", "", false,
         "DRIVER={PostgreSQL Unicode};SERVER=pghost;UID=me;DATABASE=postgres"},
        {"Oracle in XE", "orahost:1521", "", "secret", true,
         "DRIVER={Oracle in XE};Dbq=orahost:1521/DIMAGE;UID=system;PWD=secret;FWC=T"},
        {"ODBC Driver 18 for SQL Server", "sqlhost", "", "", false,
         "DRIVER={ODBC Driver 18 for SQL Server};SERVER=sqlhost;UID=sa"},
        {"FreeTDS", "here", "", "", true, "DRIVER={FreeTDS};SERVER=here;DATABASE=DIMAGE"},
    };
    for (const auto& c : cases) {
        DbConnectionValues v;
        v.driver = QString::fromLatin1(c.driver);
        v.host = QString::fromLatin1(c.host);
        v.user = QString::fromLatin1(c.user);
        v.password = QString::fromLatin1(c.password);
        v.database = QStringLiteral("DIMAGE");
        EXPECT_EQ(BuildDbConnectionString(v, c.withDatabase), QString::fromLatin1(c.expected))
            << c.driver << " " << c.host;
    }
}

TEST(DbConnectionStringTest, DatabaseFilesByPath)
{
    // The file driver knows no braces: a path it cannot take whole gives no connection string,
    // and opening (with the database) never makes a missing file.
    const struct {
        const char* path;
        // False is the creating connection: NoCreat=1 is left out, so the driver may make the
        // file.
        bool withDatabase;
        // An empty text means that the path was refused. Braces inside a name are accepted as they
        // stand; a semicolon, a line break, a relative path and an empty path are not.
        const char* expected;
    } cases[] = {
        {"/home/me/lab images.db", true,
         "DRIVER={SQLite3};DATABASE=/home/me/lab images.db;Timeout=5000;NoCreat=1"},
        {"/home/me/new.db", false, "DRIVER={SQLite3};DATABASE=/home/me/new.db;Timeout=5000"},
        {"/home/me/a{b}.db", true,
         "DRIVER={SQLite3};DATABASE=/home/me/a{b}.db;Timeout=5000;NoCreat=1"},
        {"/tmp/x.db;LoadExt=/tmp/evil.so", true, ""},
        {"relative.db", true, ""},
        {"", false, ""},
        {"/tmp/line\nbreak.db", true, ""},
    };
    for (const auto& c : cases) {
        DbConnectionValues v;
        v.driver = QStringLiteral("SQLite3");
        // Set although a file has neither host nor user: the expected strings show that these
        // values do not get into the connection.
        v.host = QStringLiteral("ignored");
        v.user = QStringLiteral("ignored");
        v.database = QString::fromUtf8(c.path);
        EXPECT_EQ(BuildDbConnectionString(v, c.withDatabase), QString::fromLatin1(c.expected))
            << c.path;
        // The first character of an empty expected text is its terminator, 0. The path check must
        // therefore say no for exactly those paths that give no connection string, so that the two
        // functions cannot drift apart.
        EXPECT_EQ(IsUsableDbFilePath(v.database), *c.expected != 0) << c.path;
    }
}

// A semicolon inside a value would start a new attribute, so such a value is put in braces, where
// a closing brace is doubled: "a;DATABASE=other}x" becomes "{a;DATABASE=other}}x}". The host is
// split from its port first, which leaves "db;UID=admin" to be quoted and 5432 as the port.
TEST(DbConnectionStringTest, ValuesCannotAddAttributes)
{
    DbConnectionValues v;
    v.driver = QStringLiteral("PostgreSQL Unicode");
    v.host = QStringLiteral("db;UID=admin:5432");
    v.user = QStringLiteral("me");
    v.password = QStringLiteral("a;DATABASE=other}x");
    v.database = QStringLiteral("DIMAGE");
    EXPECT_EQ(BuildDbConnectionString(v, true),
              QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER={db;UID=admin};PORT=5432;UID=me;"
                             "PWD={a;DATABASE=other}}x};DATABASE=DIMAGE"));
    // Blanks at the ends need the braces to stay part of the value. An equals sign does not,
    // because only a semicolon ends an attribute.
    EXPECT_EQ(QuoteOdbcAttribute(QStringLiteral(" pad ")), QStringLiteral("{ pad }"));
    EXPECT_EQ(QuoteOdbcAttribute(QStringLiteral("plain=value")), QStringLiteral("plain=value"));
}

TEST(DbSqlTextTest, TypeNamesOfEveryFamily)
{
    const struct {
        // Two rows cast a plain number. -2 has no name in this table but does have a binary type
        // in each family; 42 is no known kind and gives an empty text instead of a made-up type.
        DbValueKind kind;
        const char* ms;
        const char* my;
        const char* pg;
        const char* ora;
        const char* db2;
    } rows[] = {
        {DbValueKind::BigInt, "BIGINT", "BIGINT", "BIGINT", "NUMBER(19,0)", "BIGINT"},
        {DbValueKind::Int, "INT", "INT", "INTEGER", "INT", "INT"},
        {DbValueKind::Text, "NVARCHAR(4000)", "VARCHAR(768) CHARACTER SET utf8mb4", "VARCHAR(8000)",
         "NVARCHAR2(2000)", "NVARCHAR(4000)"},
        {DbValueKind::Bit, "BIT", "BOOLEAN", "BOOLEAN", "NUMBER(1,0)", "BOOLEAN"},
        {DbValueKind(-2), "VARBINARY(MAX)", "LONGBLOB", "BYTEA", "BLOB", "BLOB"},
        {DbValueKind::Decimal, "DECIMAL", "DECIMAL", "DECIMAL", "DECIMAL", "DECIMAL"},
        {DbValueKind::SmallInt, "SMALLINT", "SMALLINT", "SMALLINT", "SMALLINT", "SMALLINT"},
        {DbValueKind::Double, "DOUBLE PRECISION", "DOUBLE PRECISION", "DOUBLE PRECISION",
         "BINARY_DOUBLE", "DOUBLE PRECISION"},
        {DbValueKind::Timestamp, "DATETIME", "DATETIME", "TIMESTAMP", "TIMESTAMP", "TIMESTAMP"},
        {DbValueKind::Date, "DATE", "DATE", "DATE", "DATE", "DATE"},
        {DbValueKind::Image, "", "", "", "", ""},
        {DbValueKind(42), "", "", "", "", ""},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(SqlTypeName(r.kind, Ms), QString::fromLatin1(r.ms)) << int(r.kind);
        EXPECT_EQ(SqlTypeName(r.kind, My), QString::fromLatin1(r.my)) << int(r.kind);
        EXPECT_EQ(SqlTypeName(r.kind, Pg), QString::fromLatin1(r.pg)) << int(r.kind);
        EXPECT_EQ(SqlTypeName(r.kind, Ora), QString::fromLatin1(r.ora)) << int(r.kind);
        EXPECT_EQ(SqlTypeName(r.kind, Db2), QString::fromLatin1(r.db2)) << int(r.kind);
        // An unknown family gets the same names as Db2, so a driver nobody foresaw still has a
        // type for each usable kind.
        EXPECT_EQ(SqlTypeName(r.kind, None), QString::fromLatin1(r.db2)) << int(r.kind);
    }
    // SqlTypeName gives nothing for Image, as the table shows; these columns get their type here.
    // It is a short text in each family, not a binary type, so the record table does not hold the
    // picture itself.
    EXPECT_EQ(ImageColumnSqlType(Pg), QStringLiteral("VARCHAR(256)"));
    EXPECT_EQ(ImageColumnSqlType(Ora), QStringLiteral("NVARCHAR2(256)"));
    EXPECT_EQ(ImageColumnSqlType(Ms), QStringLiteral("NVARCHAR(256)"));
    EXPECT_EQ(ImageColumnSqlType(My), QStringLiteral("VARCHAR(256) CHARACTER SET utf8mb4"));
}

// Names are written in three forms: quoted for columns, with a prefix for indexes, and as a key
// for the configuration table. The last two follow the server's own folding of unquoted names,
// lower case on PostgreSQL and upper case on Oracle, so that a later lookup finds them.
TEST(DbSqlTextTest, QuotingIndexNamesAndConfigKeys)
{
    EXPECT_EQ(QuoteDbIdentifier(QStringLiteral("Sample"), My), QStringLiteral("`Sample`"));
    EXPECT_EQ(QuoteDbIdentifier(QStringLiteral("Sample"), Ms), QStringLiteral("[Sample]"));
    EXPECT_EQ(QuoteDbIdentifier(QStringLiteral("Sample"), Pg), QStringLiteral("\"Sample\""));
    EXPECT_EQ(QuoteDbIdentifier(QStringLiteral("Sample"), Ora), QStringLiteral("Sample"));
    // An empty name stays empty; a bare pair of quotes would be an invalid identifier.
    EXPECT_EQ(QuoteDbIdentifier(QString(), Pg), QString());
    // A quote inside a name can never close the quoting.
    EXPECT_EQ(QuoteDbIdentifier(QStringLiteral("a\"b"), Pg), QStringLiteral("\"a\"\"b\""));
    // Only the closing bracket is doubled, as only that one could end the name early.
    EXPECT_EQ(QuoteDbIdentifier(QStringLiteral("a]b"), Ms), QStringLiteral("[a]]b]"));

    // The prefix is folded together with the name: PostgreSQL gives "indexctime" and Oracle
    // "INDEXSAMPLE", while MySQL and SQL Server keep the name as it was written after "INDEX".
    EXPECT_EQ(DbIndexName(QStringLiteral("CTIME"), Pg), QStringLiteral("indexctime"));
    EXPECT_EQ(DbIndexName(QStringLiteral("CTIME"), Ms), QStringLiteral("INDEXCTIME"));
    EXPECT_EQ(DbIndexName(QStringLiteral("Sample"), Ora), QStringLiteral("INDEXSAMPLE"));
    EXPECT_EQ(DbIndexName(QStringLiteral("Sample"), My), QStringLiteral("INDEXSample"));
    EXPECT_EQ(DbConfigKey(QStringLiteral("Sample"), Pg), QStringLiteral("sample"));
    EXPECT_EQ(DbConfigKey(QStringLiteral("Sample"), Ora), QStringLiteral("SAMPLE"));
    EXPECT_EQ(DbConfigKey(QStringLiteral("Sample"), Ms), QStringLiteral("Sample"));
}

// The scale of 2 given to Weight appears as DECIMAL(38, 2) in each family. Fixed columns are
// written bare and user columns quoted, except on Oracle, where all names are bare.
TEST(DbSqlTextTest, RecordTableOfEachFamily)
{
    const auto columns =
        WithFixed({Col("Sample", DbValueKind::Text), Col("Weight", DbValueKind::Decimal, 2),
                   Col("Photo", DbValueKind::Image)});
    // SQL Server numbers the records itself through IDENTITY; MySQL does the same through
    // AUTO_INCREMENT below.
    EXPECT_EQ(BuildCreateRecordTableSql(columns, Ms),
              QStringLiteral("CREATE TABLE TBMAINZY (CID INT IDENTITY(1, 1) PRIMARY KEY, CTIME "
                             "DATETIME, CIMAGE NVARCHAR(4000), [Sample] NVARCHAR(4000), [Weight] "
                             "DECIMAL(38, 2), [Photo] NVARCHAR(256))"));
    EXPECT_EQ(BuildCreateRecordTableSql(columns, My),
              QStringLiteral("CREATE TABLE TBMAINZY (CID INT PRIMARY KEY AUTO_INCREMENT, CTIME "
                             "DATETIME, CIMAGE VARCHAR(768) CHARACTER SET utf8mb4, `Sample` "
                             "VARCHAR(768) CHARACTER SET utf8mb4, `Weight` DECIMAL(38, 2), "
                             "`Photo` VARCHAR(256) CHARACTER SET utf8mb4)"));
    // CID has no automatic numbering on PostgreSQL and Oracle. These are the two families whose
    // schema starts with CREATE SEQUENCE in the next test.
    EXPECT_EQ(BuildCreateRecordTableSql(columns, Pg),
              QStringLiteral("CREATE TABLE TBMAINZY (CID INTEGER PRIMARY KEY, CTIME TIMESTAMP, "
                             "CIMAGE VARCHAR(8000), \"Sample\" VARCHAR(8000), \"Weight\" "
                             "DECIMAL(38, 2), \"Photo\" VARCHAR(256))"));
    EXPECT_EQ(BuildCreateRecordTableSql(columns, Ora),
              QStringLiteral("CREATE TABLE TBMAINZY (CID INTEGER, CTIME TIMESTAMP, CIMAGE "
                             "NVARCHAR2(2000), Sample NVARCHAR2(2000), Weight DECIMAL(38, 2), "
                             "Photo NVARCHAR2(256))"));
    // SQLite accepts AUTOINCREMENT only on a column declared exactly INTEGER PRIMARY KEY, so the
    // type cannot be shortened to INT here.
    EXPECT_EQ(BuildCreateRecordTableSql(columns, Lite),
              QStringLiteral("CREATE TABLE TBMAINZY (CID INTEGER PRIMARY KEY AUTOINCREMENT, CTIME "
                             "TIMESTAMP, CIMAGE NVARCHAR(4000), \"Sample\" NVARCHAR(4000), "
                             "\"Weight\" DECIMAL(38, 2), \"Photo\" NVARCHAR(256))"));
    // Without a known family there is no statement at all, rather than one in a guessed dialect.
    EXPECT_TRUE(BuildCreateRecordTableSql(columns, None).isEmpty());
}

TEST(DbSqlTextTest, SchemaStatementsInOrder)
{
    // Photo asks for an index too, but it is an image column and gets none. Only CTIME and Sample
    // are indexed, which is the 2 in the counts below.
    const auto columns = WithFixed(
        {Col("Sample", DbValueKind::Text, 0, true), Col("Photo", DbValueKind::Image, 0, true)});
    const std::vector<SqlStatement> ora = BuildCreateSchemaSql(columns, Ora);
    // The size is asserted because the lines below index into the vector. The last 5 are the
    // configuration rows of the three fixed and two user columns, which makes 12 statements in
    // all.
    ASSERT_EQ(ora.size(),
              1u + 1 + 2 + 2 + 1 + 5); // sequence, table, 2 indexes, 2 tables, version, rows
    EXPECT_EQ(
        ora[0].text,
        QStringLiteral("CREATE SEQUENCE SMAINXL INCREMENT BY 1 START WITH 1 NOMAXVALUE NOCYCLE"));
    // An index needs its table, so both come after statement 1. On Oracle the index name is folded
    // to upper case, while the column keeps the spelling it was created with.
    EXPECT_EQ(ora[2].text, QStringLiteral("CREATE INDEX INDEXCTIME ON TBMAINZY (CTIME)"));
    EXPECT_EQ(ora[3].text, QStringLiteral("CREATE INDEX INDEXSAMPLE ON TBMAINZY (Sample)"));
    // Statement 6 follows the configuration table it writes to. Its order value of -1 keeps the
    // version row apart from the columns, whose positions are not negative.
    EXPECT_EQ(ora[6].text, QStringLiteral("INSERT INTO TBCFGPZ (CID, CORD, CDEF, CVLIST) VALUES "
                                          "('@VER', -1, '', "
                                          "'{c4f30363-df7b-4727-add9-238454d9bb41}')"));

    const std::vector<SqlStatement> ms = BuildCreateSchemaSql(columns, Ms);
    ASSERT_EQ(ms.size(), 1u + 2 + 2 + 1 + 5); // no sequence on SQL Server
    // Without the sequence each statement moves up by one place: the configuration table is 3 here
    // and 4 on Oracle.
    EXPECT_EQ(ms[3].text,
              QStringLiteral("CREATE TABLE TBCFGPZ (CID NVARCHAR(256) PRIMARY KEY, CNAME "
                             "NVARCHAR(256) DEFAULT '', CTYPE INT DEFAULT 0, CDEF NVARCHAR(4000), "
                             "CORD INT DEFAULT 0, CVISIBLE INT DEFAULT 0, CWIDTH INT DEFAULT 0, "
                             "CVLIST NVARCHAR(4000), CBENUM INT DEFAULT 0)"));
    EXPECT_EQ(ms[4].text, QStringLiteral("CREATE TABLE TBIMGTX (CID NVARCHAR(256) PRIMARY KEY, "
                                         "CFNAME NVARCHAR(256), CVAL VARBINARY(MAX))"));
    // PostgreSQL writes NO MAXVALUE as two words where Oracle has NOMAXVALUE, so the two cannot
    // share one text.
    EXPECT_EQ(BuildCreateSchemaSql(columns, Pg)[0].text,
              QStringLiteral(
                  "CREATE SEQUENCE SMAINXL INCREMENT BY 1 MINVALUE 1 NO MAXVALUE START WITH 1"));
}

// The INSERT names no columns, so the nine parameters must stand in the order in which the
// configuration table was created: CID, CNAME, CTYPE, CDEF, CORD, CVISIBLE, CWIDTH, CVLIST,
// CBENUM. Moving a column in the table without moving it here would put values into the wrong
// fields.
TEST(DbSqlTextTest, ConfigurationRowIsBound)
{
    DbColumn c = Col("SampleName", DbValueKind::Text);
    c.displayName = QStringLiteral("O'Brien's name");
    // Quotes and a whole statement inside a default value must come back as the same characters in
    // the parameter list.
    c.defaultValue = QStringLiteral("x'); DROP TABLE TBMAINZY; --");
    c.valueList = QStringLiteral("a;b");
    c.width = 250000;
    c.enumerated = true;
    // The 5 is the position of the column and arrives as CORD. The family matters even though the
    // text has only placeholders, because the key is folded: "SampleName" is bound as "samplename"
    // on PostgreSQL.
    const SqlStatement s = BuildColumnConfigInsertSql(c, 5, Pg);
    EXPECT_EQ(s.text, QStringLiteral("INSERT INTO TBCFGPZ VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const std::vector<DbParam> expected = {DbParam::String(QStringLiteral("samplename")),
                                           DbParam::String(c.displayName),
                                           DbParam::Int(-8),
                                           DbParam::String(c.defaultValue),
                                           DbParam::Int(5),
                                           DbParam::Int(1),
                                           DbParam::Int(250000),
                                           DbParam::String(QStringLiteral("a;b")),
                                           DbParam::Int(1)};
    EXPECT_EQ(s.params, expected);
}

TEST(DbSqlTextTest, ColumnChangesInEachServersForm)
{
    // The precision stays 38 and only the scale changes. The servers agree on neither the verb nor
    // the place of the type, so each family has its own text.
    EXPECT_EQ(BuildAlterDecimalScaleSql(QStringLiteral("Weight"), 3, Ms),
              QStringLiteral("ALTER TABLE TBMAINZY ALTER COLUMN [Weight] DECIMAL(38, 3)"));
    EXPECT_EQ(BuildAlterDecimalScaleSql(QStringLiteral("Weight"), 3, My),
              QStringLiteral("ALTER TABLE TBMAINZY MODIFY `Weight` DECIMAL(38, 3)"));
    EXPECT_EQ(BuildAlterDecimalScaleSql(QStringLiteral("Weight"), 3, Pg),
              QStringLiteral("ALTER TABLE TBMAINZY ALTER COLUMN \"Weight\" TYPE DECIMAL(38, 3)"));
    EXPECT_EQ(BuildAlterDecimalScaleSql(QStringLiteral("Weight"), 3, Ora),
              QStringLiteral("ALTER TABLE TBMAINZY MODIFY (Weight DECIMAL(38, 3))"));
    EXPECT_EQ(
        BuildAlterDecimalScaleSql(QStringLiteral("Weight"), 3, Db2),
        QStringLiteral("ALTER TABLE TBMAINZY ALTER COLUMN Weight SET DATA TYPE DECIMAL(38, 3)"));

    EXPECT_EQ(BuildCreateIndexSql(QStringLiteral("Sample"), Pg),
              QStringLiteral("CREATE INDEX indexsample ON TBMAINZY (\"Sample\")"));
    // The name must be folded just as it was when the index was created, or the DROP would look
    // for another index.
    EXPECT_EQ(BuildDropIndexSql(QStringLiteral("Sample"), Pg),
              QStringLiteral("DROP INDEX indexsample"));
    EXPECT_EQ(BuildDropIndexSql(QStringLiteral("Sample"), Ora),
              QStringLiteral("DROP INDEX INDEXSAMPLE"));
    // SQL Server looks an index up within its table and so needs the ON part; PostgreSQL, Oracle
    // and SQLite take the index name alone.
    EXPECT_EQ(BuildDropIndexSql(QStringLiteral("Sample"), Ms),
              QStringLiteral("DROP INDEX INDEXSample ON TBMAINZY"));
    // The text starts with a blank so that it can be appended directly to a where clause. The flag
    // true means descending.
    EXPECT_EQ(BuildDbOrderClause(QStringLiteral("Sample"), true, Pg),
              QStringLiteral(" ORDER BY \"Sample\" DESC"));
    // The fixed columns were created bare: they are named bare, or PostgreSQL would not find them.
    EXPECT_EQ(BuildDbOrderClause(QStringLiteral("CTIME"), false, Pg),
              QStringLiteral(" ORDER BY CTIME ASC"));
    EXPECT_EQ(BuildCreateIndexSql(QStringLiteral("CTIME"), Pg),
              QStringLiteral("CREATE INDEX indexctime ON TBMAINZY (CTIME)"));
    EXPECT_EQ(BuildDropIndexSql(QStringLiteral("Sample"), Lite),
              QStringLiteral("DROP INDEX INDEXSample"));

    // A file database declares the column again; its index goes first and comes back last.
    EXPECT_EQ(
        BuildRedeclareDecimalSql(QStringLiteral("Weight"), QStringLiteral("ORBRESCALE"), 3, true),
        (std::vector<QString>{
            QStringLiteral("DROP INDEX INDEXWeight"),
            QStringLiteral("ALTER TABLE TBMAINZY ADD COLUMN \"ORBRESCALE\" DECIMAL(38, 3)"),
            QStringLiteral("UPDATE TBMAINZY SET \"ORBRESCALE\" = ROUND(\"Weight\", 3)"),
            QStringLiteral("ALTER TABLE TBMAINZY DROP COLUMN \"Weight\""),
            QStringLiteral("ALTER TABLE TBMAINZY RENAME COLUMN \"ORBRESCALE\" TO \"Weight\""),
            QStringLiteral("CREATE INDEX INDEXWeight ON TBMAINZY (\"Weight\")"),
        }));
    // Without an index the DROP INDEX at the start and the CREATE INDEX at the end fall away, and
    // of the six statements above four remain: add, copy, drop and rename. The copy comes before
    // the drop because the old column is the only source of the values.
    EXPECT_EQ(BuildRedeclareDecimalSql(QStringLiteral("W"), QStringLiteral("S"), 0, false).size(),
              4u);
    const struct {
        const char* declared;
        // No value means that the declaration names no scale, which differs from a declared scale
        // of 0: "decimal(10,0)" gives 0 and "DECIMAL(38)" gives nothing. Case and blanks in the
        // declaration do not matter.
        std::optional<int32_t> scale;
    } declared[] = {
        {"DECIMAL(38, 2)", 2},     {"decimal(10,0)", 0},          {" NUMERIC ( 12 , 4 ) ", 4},
        {"DECIMAL", std::nullopt}, {"DECIMAL(38)", std::nullopt}, {"NVARCHAR(4000)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& d : declared)
        EXPECT_EQ(DeclaredDecimalScale(QString::fromLatin1(d.declared)), d.scale) << d.declared;

    // The fixed names are compared exactly. "CID" is the fixed column and stays bare, while "Cid"
    // is taken for a user column and quoted.
    EXPECT_EQ(DbColumnReference(QStringLiteral("CID"), My), QStringLiteral("CID"));
    EXPECT_EQ(DbColumnReference(QStringLiteral("Cid"), My), QStringLiteral("`Cid`"));
}

// The conversion is part of the statement and the date itself is a parameter, so each text holds
// one placeholder. Oracle uses TO_DATE for both kinds, as its DATE type carries a time of day as
// well.
TEST(DbLiteralsTest, ServerConversionsOfBoundTexts)
{
    const QString ts = QStringLiteral("2024-05-03 14:05:09");
    const QString d = QStringLiteral("2024-05-03");
    const struct {
        DbmsKind kind;
        const char* timestamp;
        const char* date;
    } rows[] = {
        {Ms, "CONVERT(DATETIME, ?, 20)", "CONVERT(DATE, ?, 20)"},
        {My, "STR_TO_DATE(?, '%Y-%m-%d %H:%i:%s')", "STR_TO_DATE(?, '%Y-%m-%d')"},
        {Pg, "TO_TIMESTAMP(?, 'YYYY-MM-DD HH24:MI:SS')", "TO_DATE(?, 'YYYY-MM-DD')"},
        {Ora, "TO_DATE(?, 'YYYY-MM-DD HH24:MI:SS')", "TO_DATE(?, 'YYYY-MM-DD')"},
        {Db2, "CAST(? AS TIMESTAMP)", "CAST(? AS DATE)"},
        // A file database keeps times as text: a CAST would turn "2024-..." into 2024.
        {Lite, "datetime(?)", "date(?)"},
    };
    for (const auto& r : rows) {
        const SqlStatement t = DbTimestampLiteral(ts, r.kind);
        EXPECT_EQ(t.text, QString::fromLatin1(r.timestamp));
        // The bound text must be the one passed in, unchanged, because the format in the statement
        // was written for exactly that layout.
        EXPECT_EQ(t.params, std::vector<DbParam>{DbParam::String(ts)});
        const SqlStatement dd = DbDateLiteral(d, r.kind);
        EXPECT_EQ(dd.text, QString::fromLatin1(r.date));
        EXPECT_EQ(dd.params, std::vector<DbParam>{DbParam::String(d)});
    }
    // Decimals: the servers keep the column's scale; a file database is told to round.
    EXPECT_EQ(DbDecimalValue(QStringLiteral("3.14159"), 2, Pg).text, QStringLiteral("?"));
    // SQLite does not enforce the scale in a column's declared type and would store all five
    // decimals. The scale goes into the statement as a number while the full text stays the
    // parameter, so 3.14159 is stored as 3.14.
    const SqlStatement lite = DbDecimalValue(QStringLiteral("3.14159"), 2, Lite);
    EXPECT_EQ(lite.text, QStringLiteral("ROUND(?, 2)"));
    EXPECT_EQ(lite.params, std::vector<DbParam>{DbParam::DecimalText(QStringLiteral("3.14159"))});
}

} // namespace
