// The browser's record model beside a plain SELECT of the same rows through the same driver, in
// the same run, on 100,000 records: the first screen (the count, the query and its first 40
// rows), the jump to the end (the last 40 rows), and wheel scrolling (a screen per step).
// Started by run-db-bench.sh with
// "bench_db_browse" as the program.
#include "db/Db.h"
#include "db/DbColumn.h"
#include "db/DbSession.h"
#include "db/DbUi.h"
#include "db/wnd/DbRecordModel.h"
#include "platform/i18n/NumberText.h"

#include "BenchDbSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

constexpr int Records = 100000;
constexpr int ScreenRows = 40;

std::vector<DbColumn> Columns()
{
    std::vector<DbColumn> columns;
    AddFixedDbColumns(columns);
    const std::pair<const char*, DbValueKind> user[] = {{"Name", DbValueKind::Text},
                                                        {"SampleCount", DbValueKind::Int},
                                                        {"Shot", DbValueKind::Timestamp}};
    for (const auto& [name, kind] : user) {
        DbColumn c;
        c.name = QString::fromLatin1(name);
        c.displayName = c.name;
        c.kind = kind;
        c.visible = true;
        columns.push_back(c);
    }
    return columns;
}

DbConnectionValues MakeDatabase(const Server& server)
{
    DbConnectionValues v = server.values;
    v.database = QStringLiteral("orbbench%1browse").arg(getpid());
    CDb db;
    if (!CreateDbDatabase(v) || !ConnectDb(db, v, true) || !CreateDbSchema(db, Columns())) {
        std::fprintf(stderr, "cannot create the benchmark database on %s\n", server.name.c_str());
        std::exit(1);
    }
    // The records in one statement each server runs itself.
    RawConnection c(v);
    const bool filled =
        server.kind == DbmsKind::PostgreSql
            ? c.exec(QStringLiteral("INSERT INTO TBMAINZY SELECT NEXTVAL('SMAINXL'), NOW(), '', "
                                    "'sample ' || i, i, NOW() FROM generate_series(1, %1) i")
                         .arg(Records))
            : c.exec(QStringLiteral("INSERT INTO TBMAINZY SELECT NULL, NOW(), '', "
                                    "CONCAT('sample ', seq), seq, NOW() FROM seq_1_to_%1")
                         .arg(Records));
    if (!filled || c.count(QStringLiteral("SELECT COUNT(*) FROM TBMAINZY")) != Records) {
        std::fprintf(stderr, "cannot fill the benchmark database on %s\n", server.name.c_str());
        std::exit(1);
    }
    return v;
}

void ReadScreen(const DbRecordModel& model, int first)
{
    for (int r = first; r < first + ScreenRows; ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            benchmark::DoNotOptimize(model.data(model.index(r, c), Qt::DisplayRole));
}

void BrowseOurs(benchmark::State& state, const Server*, DbConnectionValues v)
{
    CDb db;
    if (!ConnectDb(db, v, true) || !db.LoadSchema()) {
        state.SkipWithError("no connection");
        return;
    }
    const bool toEnd = state.range(0) != 0;
    const QDateTime now = QDateTime::currentDateTime();
    for (auto _ : state) {
        DbRecordModel model(db);
        model.query().timeFrom = now.addDays(-1);
        model.query().timeTo = now.addDays(1);
        model.query().orderColumn = QStringLiteral("CID");
        model.requery();
        ReadScreen(model, 0);
        if (toEnd)
            ReadScreen(model, model.rowCount() - ScreenRows);
        if (model.rowCount() != Records) {
            state.SkipWithError("wrong number of rows");
            break;
        }
    }
}

// The plain SELECT of every record through the driver's static cursor (the driver reads the
// whole result); columns receives the result's column count.
SQLHSTMT OpenStaticCursor(const RawConnection& c, SQLSMALLINT& columns)
{
    SQLHSTMT rs;
    SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &rs);
    SQLSetStmtAttrW(rs, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0);
    SQLExecDirectW(rs, W(QStringLiteral("SELECT * FROM TBMAINZY ORDER BY CID")), SQL_NTS);
    SQLNumResultCols(rs, &columns);
    return rs;
}

void BrowseDriver(benchmark::State& state, const Server*, DbConnectionValues v)
{
    RawConnection c(v);
    const bool toEnd = state.range(0) != 0;
    for (auto _ : state) {
        SQLSMALLINT columns = 0;
        const SQLHSTMT rs = OpenStaticCursor(c, columns);
        const auto readRows = [&](SQLRETURN r) {
            int rows = 0;
            for (; rows < ScreenRows && SQL_SUCCEEDED(r); ++rows) {
                for (SQLUSMALLINT col = 1; col <= SQLUSMALLINT(columns); ++col) {
                    SQLWCHAR buffer[256];
                    SQLLEN ind = 0;
                    SQLGetData(rs, col, SQL_C_WCHAR, buffer, sizeof buffer, &ind);
                    benchmark::DoNotOptimize(buffer);
                }
                r = SQLFetch(rs);
            }
            return rows;
        };
        int rows = readRows(SQLFetchScroll(rs, SQL_FETCH_FIRST, 0));
        if (toEnd)
            rows += readRows(SQLFetchScroll(rs, SQL_FETCH_ABSOLUTE, Records - ScreenRows + 1));
        SQLFreeHandle(SQL_HANDLE_STMT, rs);
        if (rows != (toEnd ? 2 : 1) * ScreenRows) {
            state.SkipWithError("wrong number of rows");
            break;
        }
    }
}

// The steps of a scroll from the table's middle, three rows each, starting over at the middle
// near the end; each step shows the screen starting at its first row. The slowest step goes
// into the counter worst_ms.
void ScrollSteps(benchmark::State& state, const std::function<void(int first)>& showScreen)
{
    int first = Records / 2;
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        showScreen(first);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
        first += 3;
        if (first + ScreenRows > Records)
            first = Records / 2;
    }
    state.counters["worst_ms"] = worst * 1000;
}

// Wheel scrolling through the second half of the table after a jump to its middle: three rows
// a step, each step showing a screen, a new block read when the screen reaches one. The mean is
// the usual frame's work; worst_ms, the slowest step, is the stutter a user would see.
void ScrollOurs(benchmark::State& state, const Server*, DbConnectionValues v)
{
    CDb db;
    if (!ConnectDb(db, v, true) || !db.LoadSchema()) {
        state.SkipWithError("no connection");
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    DbRecordModel model(db);
    model.query().timeFrom = now.addDays(-1);
    model.query().timeTo = now.addDays(1);
    model.query().orderColumn = QStringLiteral("CID");
    model.requery();
    ScrollSteps(state, [&](int first) { ReadScreen(model, first); });
}

// The same steps over the driver's static cursor: each step positions it and reads a screen.
void ScrollDriver(benchmark::State& state, const Server*, DbConnectionValues v)
{
    RawConnection c(v);
    SQLSMALLINT columns = 0;
    const SQLHSTMT rs = OpenStaticCursor(c, columns);
    ScrollSteps(state, [&](int first) {
        SQLRETURN r = SQLFetchScroll(rs, SQL_FETCH_ABSOLUTE, first + 1);
        for (int row = 0; row < ScreenRows && SQL_SUCCEEDED(r); ++row) {
            for (SQLUSMALLINT col = 1; col <= SQLUSMALLINT(columns); ++col) {
                SQLWCHAR buffer[256];
                SQLLEN ind = 0;
                SQLGetData(rs, col, SQL_C_WCHAR, buffer, sizeof buffer, &ind);
                benchmark::DoNotOptimize(buffer);
            }
            r = SQLFetch(rs);
        }
    });
    SQLFreeHandle(SQL_HANDLE_STMT, rs);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    KeepCNumericLocale();
    DbUiHooks quiet;
    quiet.showMessage = [](const QString& text) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    };
    SetDbUiHooks(quiet);
    static const std::vector<Server> servers = ReadServers();
    for (const Server& s : servers) {
        const DbConnectionValues db = MakeDatabase(s);
        for (const auto& [what, toEnd] : {std::pair{"FirstScreen", 0}, {"JumpToEnd", 1}}) {
            const std::string name = std::string("Browse100k") + what + "/" + s.name;
            benchmark::RegisterBenchmark((name + "/ours").c_str(), BrowseOurs, &s, db)
                ->Arg(toEnd)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((name + "/driver").c_str(), BrowseDriver, &s, db)
                ->Arg(toEnd)
                ->Unit(benchmark::kMillisecond);
        }
        const std::string scroll = "Browse100kScroll/" + s.name;
        benchmark::RegisterBenchmark((scroll + "/ours").c_str(), ScrollOurs, &s, db)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((scroll + "/driver").c_str(), ScrollDriver, &s, db)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
