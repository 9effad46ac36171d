// Database operations that outlive a lost connection: the connection is made again once and
// what is safe to run again runs again.
#pragma once

#include <functional>

class CDb;
class DbException;

// The failure says the connection to the server is gone (a server restarted or stopped, a
// network cut), not that the server refused the statement.
bool IsDbConnectionLost(const CDb& db, const DbException& e);

// Runs one operation. When it fails because the connection was lost, the connection is made
// again with the values (and the password) it was first made with, and the operation runs once
// more from its start: its transaction went with the old connection, so nothing of the first
// run was kept. An operation lost while its transaction was committing is not run again,
// because the server may have kept it. Throws DbException like the operation; when the
// connection cannot be made again, or the commit was lost, the exception's text says so.
void RunDbOperation(CDb& db, const std::function<void()>& operation);
