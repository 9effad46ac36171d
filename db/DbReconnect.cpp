// Making a lost connection again and running the operation that met it once more.
#include "db/DbReconnect.h"

#include "db/Db.h"
#include "db/DbLog.h"
#include "platform/i18n/I18n.h"

#include <optional>

bool IsDbConnectionLost(const CDb& db, const DbException& e)
{
    // A database file has no connection to lose.
    if (db.kind == DbmsKind::Sqlite)
        return false;
    // Class 08 is the connection's own; a driver that knows no such state still answers
    // whether its connection is dead (some only after a failed statement, some by asking the
    // server).
    for (const QString& state : e.states)
        if (state.startsWith(QLatin1String("08")))
            return true;
    return db.connection().isDead();
}

void RunDbOperation(CDb& db, const std::function<void()>& operation)
{
    std::optional<DbException> lost;
    try {
        db.SettleTransactionState();
        operation();
        return;
    } catch (const DbException& e) {
        if (!IsDbConnectionLost(db, e))
            throw;
        lost = e;
    }
    qCWarning(lcDb) << "the connection was lost:" << lost->what();
    try {
        db.Reopen();
    } catch (const DbException& again) {
        throw DbException::Message(i18n_string(QStringLiteral("ids_dblost")) +
                                   QStringLiteral("\n\n") + FormatDbError(again));
    }
    if (lost->atCommit)
        throw DbException::Message(i18n_string(QStringLiteral("ids_dblostcommit")));
    operation();
}
