// Owner of one ODBC handle (environment, connection or statement), freed when it goes.
#pragma once

#include <sql.h>

class OdbcHandle {
public:
    OdbcHandle() = default;
    // Allocates a handle of the type under parent; throws DbException when the driver manager
    // refuses.
    OdbcHandle(SQLSMALLINT type, SQLHANDLE parent);
    ~OdbcHandle();
    OdbcHandle(OdbcHandle&& other) noexcept;
    OdbcHandle& operator=(OdbcHandle&& other) noexcept;
    OdbcHandle(const OdbcHandle&) = delete;
    OdbcHandle& operator=(const OdbcHandle&) = delete;

    SQLHANDLE get() const { return m_handle; }
    SQLSMALLINT type() const { return m_type; }
    explicit operator bool() const { return m_handle != SQL_NULL_HANDLE; }
    void reset();
    SQLHANDLE release();

    // Throws DbException with this handle's records unless ret is a success (SQL_SUCCESS,
    // SQL_SUCCESS_WITH_INFO or SQL_NO_DATA).
    void check(SQLRETURN ret) const;

private:
    SQLSMALLINT m_type = 0;
    SQLHANDLE m_handle = SQL_NULL_HANDLE;
};

// The program's one ODBC 3 environment, made on first use.
SQLHENV OdbcEnvironment();
