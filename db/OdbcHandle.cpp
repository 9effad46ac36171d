// ODBC handle ownership and the program's environment handle.
#include "db/OdbcHandle.h"

#include "db/DbException.h"

#include <sqlext.h>

#include <utility>

// Gives each ODBC handle a single owner that frees it, and turns failed return codes into
// DbException. Ownership moves but is never copied, and the source of a move is left null so the
// handle is freed once. The shared environment is built through the same class and then released
// from it, so that no destructor ends it.
OdbcHandle::OdbcHandle(SQLSMALLINT type, SQLHANDLE parent) : m_type(type)
{
    const SQLRETURN ret = SQLAllocHandle(type, parent, &m_handle);
    if (!SQL_SUCCEEDED(ret)) {
        m_handle = SQL_NULL_HANDLE;
        // A handle that was not allocated has no records of its own; the driver manager leaves
        // them on the parent.
        const SQLSMALLINT parentType = type == SQL_HANDLE_STMT  ? SQL_HANDLE_DBC
                                       : type == SQL_HANDLE_DBC ? SQL_HANDLE_ENV
                                                                : 0;
        throw parentType ? DbException::FromHandle(parentType, parent, ret)
                         : DbException::FromHandle(type, SQL_NULL_HANDLE, ret);
    }
}

OdbcHandle::~OdbcHandle()
{
    reset();
}

OdbcHandle::OdbcHandle(OdbcHandle&& other) noexcept
    : m_type(other.m_type), m_handle(std::exchange(other.m_handle, nullptr))
{
}

OdbcHandle& OdbcHandle::operator=(OdbcHandle&& other) noexcept
{
    if (this != &other) {
        // The handle held so far is freed first, or it would leak.
        reset();
        m_type = other.m_type;
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

void OdbcHandle::reset()
{
    if (m_handle != SQL_NULL_HANDLE)
        SQLFreeHandle(m_type, m_handle);
    m_handle = SQL_NULL_HANDLE;
}

SQLHANDLE OdbcHandle::release()
{
    return std::exchange(m_handle, nullptr);
}

void OdbcHandle::check(SQLRETURN ret) const
{
    if (SQL_SUCCEEDED(ret) || ret == SQL_NO_DATA)
        return;
    throw DbException::FromHandle(m_type, m_handle, ret);
}

SQLHENV OdbcEnvironment()
{
    // Never freed: connections held by program-wide objects may outlive any static owner, and
    // an environment cannot be freed while they exist. The process end releases it.
    static const SQLHENV env = [] {
        OdbcHandle h(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
        // The version must be set before any connection handle is allocated. If this throws, h
        // frees the environment and the next call tries again.
        h.check(SQLSetEnvAttr(h.get(), SQL_ATTR_ODBC_VERSION,
                              reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0));
        return h.release();
    }();
    return env;
}
