// Our database layer beside hand-written driver calls on the same server in the same run:
// inserting a record with a 24 MP JPEG, and paging through 1,000 records 50 at a time, on
// PostgreSQL and MariaDB. Started by run-db-bench.sh, which brings the servers up and down.
#include "db/Db.h"
#include "db/DbColumn.h"
#include "db/DbRecordQuery.h"
#include "db/DbRecords.h"
#include "db/DbSession.h"
#include "db/DbUi.h"

#include "BenchDbSupport.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <QFile>
#include <QMap>
#include <QUuid>

#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Times the same two jobs, inserting and paging, once through the database layer and once through
// bare ODBC calls. For each server, main creates one database for inserts and one for paging,
// fills the latter, and registers a layer and a driver benchmark on each. The two insert
// benchmarks share a database and so empty it before they start, while the paging ones only read.
// Each benchmark checks its row counts and reports an error when they are off, so a run that
// skipped work does not pass as a fast one.
constexpr int PageRows = 50;
// At PageRows each, these make 20 full pages.
constexpr int PagingRecords = 1000;
// Iterations of each insert benchmark; main can replace it from the environment before anything is
// registered.
int g_records = 1000;
// Filled once by MakeJpeg before the benchmarks run; both insert benchmarks send these same bytes.
std::vector<uint8_t> g_jpeg;

// ---- fixtures ----------------------------------------------------------------------------------

std::vector<DbColumn> Columns()
{
    // The order matters: Fields fills the four user columns by position, and the raw INSERTs into
    // TBMAINZY name no columns, giving three leading values and then these four. A change here has
    // to be made there too.
    std::vector<DbColumn> columns;
    AddFixedDbColumns(columns);
    const std::pair<const char*, DbValueKind> user[] = {{"Name", DbValueKind::Text},
                                                        {"SampleCount", DbValueKind::Int},
                                                        {"Weight", DbValueKind::Decimal},
                                                        {"Shot", DbValueKind::Timestamp}};
    for (const auto& [name, kind] : user) {
        DbColumn c;
        c.name = QString::fromLatin1(name);
        c.displayName = c.name;
        c.kind = kind;
        // Two decimals hold the .25 of the weights, and match the scale the driver benchmark
        // binds.
        c.scale = kind == DbValueKind::Decimal ? 2 : 0;
        c.visible = true;
        columns.push_back(c);
    }
    return columns;
}

// A database with the schema, made with the layer (not measured).
DbConnectionValues MakeDatabase(const Server& server, const char* suffix)
{
    DbConnectionValues v = server.values;
    // Process 4711 with the suffix "ins" gets orbbench4711ins, which keeps runs and purposes apart
    // on one server.
    v.database = QStringLiteral("orbbench%1%2").arg(getpid()).arg(QLatin1String(suffix));
    CDb db;
    // Each step needs the one before it, and the first failure ends the program, as no benchmark
    // could run without its database.
    if (!CreateDbDatabase(v) || !ConnectDb(db, v, true) || !CreateDbSchema(db, Columns())) {
        std::fprintf(stderr, "cannot create the benchmark database on %s\n", server.name.c_str());
        std::exit(1);
    }
    return v;
}

void MakeJpeg()
{
    // 6000 x 4000 (24 MP): smooth gradients with mild noise, like a microscope field.
    cv::Mat image(4000, 6000, CV_8UC3);
    for (int y = 0; y < image.rows; ++y) {
        auto* row = image.ptr<cv::Vec3b>(y);
        // The third channel is a checkerboard of 40-pixel squares: x=40, y=0 gives 1^0, so 200,
        // and x=40, y=40 gives 1^1, so 60. The gradients stay below 255, as 5999 * 255 / 6000 is
        // 254.
        for (int x = 0; x < image.cols; ++x)
            row[x] = cv::Vec3b(uint8_t(x * 255 / image.cols), uint8_t(y * 255 / image.rows),
                               uint8_t(((x / 40) ^ (y / 40)) & 1 ? 200 : 60));
    }
    cv::Mat noise(image.size(), CV_8UC3);
    // A fixed generator state repeats the same noise, and so the same picture, from run to run.
    cv::theRNG().state = 1;
    // The noise is centred on zero but stored unsigned, so its negative half is cut to 0 and it
    // can only brighten; the addition below stops at 255.
    cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(6));
    image += noise;
    cv::imencode(".jpg", image, g_jpeg, {cv::IMWRITE_JPEG_QUALITY, 92});
}

// Empties both tables over a connection of its own. The insert benchmarks end by comparing the
// blob count with their own iterations, which holds only if no rows are left from an earlier
// benchmark or repetition.
void Truncate(const DbConnectionValues& v)
{
    RawConnection c(v);
    c.exec(QStringLiteral("DELETE FROM TBIMGTX"));
    c.exec(QStringLiteral("DELETE FROM TBMAINZY"));
}

// Values go by position, in the order of the user columns in Columns; i = 7 gives "sample 7", 7,
// 7.25 and the current time.
std::vector<DbFieldValue> Fields(int i)
{
    std::vector<DbFieldValue> v(4);
    v[0].value = QStringLiteral("sample %1").arg(i);
    v[1].value = QString::number(i);
    v[2].value = QStringLiteral("%1.25").arg(i);
    v[3].value = QDateTime::currentDateTime();
    return v;
}

// ---- insert ------------------------------------------------------------------------------------

void InsertOurs(benchmark::State& state, const Server* server, DbConnectionValues v)
{
    Truncate(v);
    CDb db;
    if (!ConnectDb(db, v, true) || !db.LoadSchema()) {
        state.SkipWithError("no connection");
        return;
    }
    std::vector<DbImageBlob> images(1);
    images[0].size = g_jpeg.size();
    // The buffer is not zeroed first, since the copy below overwrites all of it. This happens
    // once, outside the timed loop, and every insert reuses the blob.
    images[0].data = std::make_unique_for_overwrite<uint8_t[]>(g_jpeg.size());
    std::memcpy(images[0].data.get(), g_jpeg.data(), g_jpeg.size());
    images[0].fileName = QStringLiteral("field.jpg");
    int i = 0;
    for (auto _ : state) {
        // Building the values is timed here, as it is in the driver's loop.
        std::vector<DbFieldValue> fields = Fields(i++);
        if (!InsertDbRecordValues(db, fields, images)) {
            state.SkipWithError("insert failed");
            return;
        }
    }
    // A second connection sees only what was committed, so this also proves that the inserts did
    // not stay in an open transaction.
    RawConnection check(v);
    if (check.count(QStringLiteral("SELECT COUNT(*) FROM TBIMGTX")) != i)
        state.SkipWithError("wrong number of blobs stored");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_jpeg.size()));
    (void)server;
}

void InsertDriver(benchmark::State& state, const Server* server, DbConnectionValues v)
{
    Truncate(v);
    RawConnection c(v);
    // With autocommit off, the blob and its record form one transaction, ended by the SQLEndTran
    // in the loop.
    SQLSetConnectAttrW(c.dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                       SQL_IS_UINTEGER);
    SQLHSTMT blob, record;
    SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &blob);
    SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &record);
    // Both statements are prepared once, so the loop only refills the bound buffers and executes.
    SQLPrepareW(blob, W(QStringLiteral("INSERT INTO TBIMGTX (CID, CFNAME, CVAL) VALUES (?, ?, ?)")),
                SQL_NTS);
    // The first two columns differ by server: PostgreSQL draws the number from a sequence, while
    // the other gets NULL in its place; both take the server's time.
    const QString head = server->kind == DbmsKind::PostgreSql
                             ? QStringLiteral("NEXTVAL('SMAINXL'), NOW()")
                             : QStringLiteral("NULL, NOW()");
    SQLPrepareW(record,
                W(QStringLiteral("INSERT INTO TBMAINZY VALUES (%1, ?, ?, ?, ?, ?)").arg(head)),
                SQL_NTS);
    // ODBC keeps the addresses of these buffers and reads them at each execute, so they must stay
    // in place as long as the statements are used.
    SQLWCHAR id[40] = {}, name[64] = {}, text[64] = {}, weight[32] = {};
    // SQL_NTS makes the driver look for the terminator, so the lengths need no update when a text
    // changes. The JPEG may contain zero bytes and needs its true length.
    SQLLEN idLen = SQL_NTS, nameLen = SQL_NTS, textLen = SQL_NTS, weightLen = SQL_NTS;
    SQLLEN blobLen = SQLLEN(g_jpeg.size());
    int32_t count = 0;
    SQL_TIMESTAMP_STRUCT shot{};
    // The same id buffer is bound in both statements, which gives a record and its blob the same
    // id.
    SQLBindParameter(blob, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 36, 0, id, sizeof id,
                     &idLen);
    SQLBindParameter(blob, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 63, 0, name, sizeof name,
                     &nameLen);
    // The image is bound where it lies in g_jpeg, with no copy made here.
    SQLBindParameter(blob, 3, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY, g_jpeg.size(), 0,
                     g_jpeg.data(), blobLen, &blobLen);
    SQLBindParameter(record, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 36, 0, id, sizeof id,
                     &idLen);
    SQLBindParameter(record, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 63, 0, text,
                     sizeof text, &textLen);
    SQLBindParameter(record, 3, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &count, 0,
                     nullptr);
    // The decimal travels as text, such as "7.25", and is declared with 38 digits, two of them
    // after the point.
    SQLBindParameter(record, 4, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_DECIMAL, 38, 2, weight,
                     sizeof weight, &weightLen);
    SQLBindParameter(record, 5, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0,
                     &shot, 0, nullptr);
    // Copies at most n - 1 characters into a zeroed buffer, so the terminator that SQL_NTS relies
    // on is always there: a 36-character id in 40 places leaves four zeros.
    const auto copy = [](SQLWCHAR* to, size_t n, const QString& s) {
        std::memset(to, 0, n * sizeof(SQLWCHAR));
        std::memcpy(to, s.utf16(),
                    size_t(std::min<qsizetype>(s.size(), qsizetype(n) - 1)) * sizeof(SQLWCHAR));
    };
    // The file name is the same for every row, so it is set once, outside the loop.
    copy(name, 64, QStringLiteral("field.jpg"));
    int i = 0;
    for (auto _ : state) {
        copy(id, 40, QUuid::createUuid().toString(QUuid::WithoutBraces));
        copy(text, 64, QStringLiteral("sample %1").arg(i));
        copy(weight, 32, QStringLiteral("%1.25").arg(i));
        count = i++;
        const QDateTime now = QDateTime::currentDateTime();
        shot = {SQLSMALLINT(now.date().year()),
                SQLUSMALLINT(now.date().month()),
                SQLUSMALLINT(now.date().day()),
                SQLUSMALLINT(now.time().hour()),
                SQLUSMALLINT(now.time().minute()),
                SQLUSMALLINT(now.time().second()),
                0};
        // The chain stops at the first failure, so nothing is committed unless both inserts went
        // through.
        if (!Ok(SQLExecute(blob)) || !Ok(SQLExecute(record)) ||
            !Ok(SQLEndTran(SQL_HANDLE_DBC, c.dbc, SQL_COMMIT))) {
            // Leaving by break rather than return lets the statement handles below be freed.
            state.SkipWithError("insert failed");
            break;
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, blob);
    SQLFreeHandle(SQL_HANDLE_STMT, record);
    RawConnection check(v);
    if (check.count(QStringLiteral("SELECT COUNT(*) FROM TBIMGTX")) != i)
        state.SkipWithError("wrong number of blobs stored");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_jpeg.size()));
}

// ---- paging ------------------------------------------------------------------------------------

void FillPagingDatabase(const DbConnectionValues& v, DbmsKind kind)
{
    RawConnection c(v);
    // All the paging records carry the id of this one blob row, whose image is NULL: paging is
    // measured on the records alone.
    c.exec(QStringLiteral("INSERT INTO TBIMGTX (CID, CFNAME, CVAL) VALUES ('x', 'x.jpg', NULL)"));
    const QString head = kind == DbmsKind::PostgreSql ? QStringLiteral("NEXTVAL('SMAINXL'), NOW()")
                                                      : QStringLiteral("NULL, NOW()");
    // The head goes in first, then the number in all three %2 places: i = 7 gives 'sample 7', 7
    // and 7.25. Results are not looked at here; a missing row shows up in the row checks of the
    // paging benchmarks.
    for (int i = 0; i < PagingRecords; ++i)
        c.exec(
            QStringLiteral("INSERT INTO TBMAINZY VALUES (%1, 'x', 'sample %2', %2, %2.25, NOW())")
                .arg(head)
                .arg(i));
}

void PageOurs(benchmark::State& state, const Server*, DbConnectionValues v)
{
    CDb db;
    if (!ConnectDb(db, v, true) || !db.LoadSchema()) {
        state.SkipWithError("no connection");
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    for (auto _ : state) {
        // A new query object each time makes every iteration start from the first page.
        DbRecordQuery q(db);
        // A day either way takes in all the rows, which were stamped by the server's clock during
        // setup, and leaves room for a difference between the two clocks.
        q.timeFrom = now.addDays(-1);
        q.timeTo = now.addDays(1);
        q.orderColumn = QStringLiteral("CID");
        DbPage page;
        // Requery delivers the first page and NextPage the later ones until it returns false, so
        // the first page's rows are counted before the loop.
        q.Requery(false, PageRows, page);
        size_t rows = page.rows.size();
        while (q.NextPage(PageRows, page))
            rows += page.rows.size();
        if (rows != size_t(PagingRecords)) {
            state.SkipWithError("wrong number of rows read");
            break;
        }
        benchmark::DoNotOptimize(page);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * PagingRecords);
}

void PageDriver(benchmark::State& state, const Server* server, DbConnectionValues v)
{
    RawConnection c(v);
    const QDateTime now = QDateTime::currentDateTime();
    const QString from = now.addDays(-1).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString to = now.addDays(1).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The bounds are sent as text, and each server has its own function and format letters to turn
    // them into times.
    const QString range =
        server->kind == DbmsKind::PostgreSql
            ? QStringLiteral("WHERE CTIME BETWEEN TO_TIMESTAMP(?, 'YYYY-MM-DD "
                             "HH24:MI:SS') AND TO_TIMESTAMP(?, 'YYYY-MM-DD HH24:MI:SS')")
            : QStringLiteral("WHERE CTIME BETWEEN STR_TO_DATE(?, '%Y-%m-%d "
                             "%H:%i:%s') AND STR_TO_DATE(?, '%Y-%m-%d %H:%i:%s')");
    // ODBC wants these lengths in bytes: 19 characters of two bytes make 38.
    SQLLEN fromLen = SQLLEN(from.size() * 2), toLen = SQLLEN(to.size() * 2);
    // Binds the addresses of the texts and lengths declared above, which must outlive each
    // execute; that is why the lambda captures by reference. Both the count and the select use it,
    // so they see the same range.
    const auto bindRange = [&](SQLHSTMT s) {
        SQLBindParameter(s, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 19, 0, W(from), fromLen,
                         &fromLen);
        SQLBindParameter(s, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 19, 0, W(to), toLen,
                         &toLen);
    };
    for (auto _ : state) {
        // Counts the whole table, apart from the count in the time range that follows; only the
        // latter drives the paging.
        const int64_t total = c.count(QStringLiteral("SELECT COUNT(CID) FROM TBMAINZY"));
        SQLHSTMT counter;
        SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &counter);
        bindRange(counter);
        SQLBIGINT filtered = 0;
        SQLLEN ind = 0;
        SQLExecDirectW(counter, W(QStringLiteral("SELECT COUNT(CID) FROM TBMAINZY ") + range),
                       SQL_NTS);
        SQLFetch(counter);
        SQLGetData(counter, 1, SQL_C_SBIGINT, &filtered, 0, &ind);
        SQLFreeHandle(SQL_HANDLE_STMT, counter);

        SQLHSTMT rs;
        SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &rs);
        // Absolute fetches need a scrollable cursor, and the default is forward-only. The type has
        // to be set before the statement is executed.
        SQLSetStmtAttrW(rs, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC),
                        0);
        bindRange(rs);
        SQLExecDirectW(
            rs,
            W(QStringLiteral("SELECT * FROM TBMAINZY ") + range + QStringLiteral(" ORDER BY CID")),
            SQL_NTS);
        SQLSMALLINT columns = 0;
        SQLNumResultCols(rs, &columns);
        // ODBC numbers columns from 1, so the extra element lets types be indexed by column
        // number; element 0 stays unused.
        std::vector<SQLSMALLINT> types(size_t(columns) + 1);
        for (SQLUSMALLINT col = 1; col <= SQLUSMALLINT(columns); ++col) {
            SQLWCHAR colName[64];
            SQLSMALLINT nameLen = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeColW(rs, col, colName, 64, &nameLen, &types[col], &size, &digits, &nullable);
        }
        // Each value read in its own type, as a hand-written list would show it: the id as a
        // number, times as a date formatted here, the rest as text.
        size_t rows = 0;
        // Page starts are row numbers counted from 1: 1, 51, 101 and so on to 951 for 1000 rows.
        for (int64_t first = 1; first <= filtered; first += PageRows) {
            SQLRETURN r = SQLFetchScroll(rs, SQL_FETCH_ABSOLUTE, SQLLEN(first));
            // A short last page ends early, when the fetch no longer succeeds.
            for (int n = 0; n < PageRows && SQL_SUCCEEDED(r); ++n) {
                for (SQLUSMALLINT col = 1; col <= SQLUSMALLINT(columns); ++col) {
                    if (col == 1) {
                        SQLINTEGER id = 0;
                        SQLGetData(rs, col, SQL_C_SLONG, &id, 0, &ind);
                        benchmark::DoNotOptimize(id);
                    } else if (types[col] == SQL_TYPE_TIMESTAMP) {
                        SQL_TIMESTAMP_STRUCT ts{};
                        SQLGetData(rs, col, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &ind);
                        char text[48];
                        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", ts.year,
                                      ts.month, ts.day, ts.hour, ts.minute, ts.second);
                        benchmark::DoNotOptimize(text);
                    } else {
                        // Holds 255 characters and the terminator, ample for the short texts and
                        // numbers stored by FillPagingDatabase.
                        SQLWCHAR buffer[256];
                        SQLGetData(rs, col, SQL_C_WCHAR, buffer, sizeof buffer, &ind);
                        benchmark::DoNotOptimize(buffer);
                    }
                }
                ++rows;
                // After the last row of a page this steps one row too far, which does no harm: the
                // next page starts with an absolute position, not from the cursor.
                r = SQLFetch(rs);
            }
        }
        SQLFreeHandle(SQL_HANDLE_STMT, rs);
        if (rows != size_t(PagingRecords) || total != PagingRecords) {
            state.SkipWithError("wrong number of rows read");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * PagingRecords);
}

} // namespace

int main(int argc, char** argv)
{
    // Text that is not a number reads as 0 and is raised to 1, so there is at least one insert.
    if (const char* n = std::getenv("ORB_BENCH_DB_RECORDS"))
        g_records = std::max(1, std::atoi(n));
    // Set before the first use of the layer, so its messages, even those from creating the
    // databases, go to stderr and stay out of the results on stdout.
    DbUiHooks quiet;
    quiet.showMessage = [](const QString& text) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    };
    SetDbUiHooks(quiet);
    // The registered benchmarks keep pointers to these elements until they run, so the list must
    // neither move nor change after registration.
    static const std::vector<Server> servers = ReadServers();
    MakeJpeg();
    std::fprintf(stderr, "24 MP JPEG of %zu bytes; %d records per insert run\n", g_jpeg.size(),
                 g_records);
    for (const Server& s : servers) {
        // Inserts get a database of their own because Truncate would wipe the paging records.
        const DbConnectionValues insertDb = MakeDatabase(s, "ins");
        const DbConnectionValues pagingDb = MakeDatabase(s, "page");
        FillPagingDatabase(pagingDb, s.kind);
        // A fixed iteration count makes both sides insert equally many rows into tables that grow
        // alike; the paging benchmarks leave the count to the library.
        benchmark::RegisterBenchmark(("Insert24MPJpeg/" + s.name + "/ours").c_str(), InsertOurs, &s,
                                     insertDb)
            ->Iterations(g_records)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Insert24MPJpeg/" + s.name + "/driver").c_str(), InsertDriver,
                                     &s, insertDb)
            ->Iterations(g_records)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Page1000By50/" + s.name + "/ours").c_str(), PageOurs, &s,
                                     pagingDb)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Page1000By50/" + s.name + "/driver").c_str(), PageDriver, &s,
                                     pagingDb)
            ->Unit(benchmark::kMillisecond);
    }
    // Flags are read only now, after all databases have been made and filled, so a filter shortens
    // the measuring but not the setup.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
