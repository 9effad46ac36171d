// Shared by the database benchmarks: the private servers of the run and a plain ODBC
// connection, the peer the layer is set beside.
#pragma once

#include "db/DbConnectionString.h"
#include "db/DbmsKind.h"

#include <QString>

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string>
#include <vector>

// Pairs a server's connection values with a bare ODBC connection for statements that must not pass
// through the database layer. The connection is made in the constructor and `open` tells whether
// it succeeded. Each query then runs on a statement handle of its own, freed before the call
// returns, so calls leave no cursor behind.
struct Server {
    std::string name;
    DbConnectionValues values;
    DbmsKind kind = DbmsKind::Unknown;
};

SQLWCHAR* W(const QString& s);
bool Ok(SQLRETURN r);

class RawConnection {
public:
    explicit RawConnection(const DbConnectionValues& v)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        // The ODBC version must be set before a connection handle is allocated from this
        // environment, or that allocation fails.
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        // The host value carries the port: "db:5432" gives SERVER=db and PORT=5432, and without a
        // colon PORT stays empty.
        const QString cs = QStringLiteral("DRIVER={%1};SERVER=%2;PORT=%3;UID=%4;DATABASE=%5")
                               .arg(v.driver, v.host.section(QLatin1Char(':'), 0, 0),
                                    v.host.section(QLatin1Char(':'), 1, 1), v.user, v.database);
        open = Ok(SQLDriverConnectW(dbc, nullptr, W(cs), SQL_NTS, nullptr, 0, nullptr,
                                    SQL_DRIVER_NOPROMPT));
    }
    ~RawConnection()
    {
        // Handles go in the reverse order of their making: a connection must be closed before its
        // handle is freed, and that handle before its environment.
        if (open)
            SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    bool exec(const QString& sql) const
    {
        SQLHSTMT s;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s);
        const bool ok = Ok(SQLExecDirectW(s, W(sql), SQL_NTS));
        SQLFreeHandle(SQL_HANDLE_STMT, s);
        return ok;
    }
    // Reads the first column of the first row as a number; -1 means that the statement failed or
    // gave no row, which no real count can be.
    int64_t count(const QString& sql) const
    {
        SQLHSTMT s;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s);
        SQLBIGINT v = -1;
        SQLLEN ind = 0;
        // The fetch is tested with SQL_SUCCEEDED, not Ok, because SQL_NO_DATA here means there is
        // no row to read.
        if (Ok(SQLExecDirectW(s, W(sql), SQL_NTS)) && SQL_SUCCEEDED(SQLFetch(s)))
            SQLGetData(s, 1, SQL_C_SBIGINT, &v, 0, &ind);
        SQLFreeHandle(SQL_HANDLE_STMT, s);
        return v;
    }
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool open = false;
};

// Both servers of the run's env file (ORB_DB_SERVERS_ENV); exits when there is none.
std::vector<Server> ReadServers();
