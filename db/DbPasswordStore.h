// Where the password of the saved connection is kept: the desktop's secret store, never the
// profile. Without a secret service the password is not kept and is asked for at connect.
#pragma once

#include "db/DbConnectionString.h"

#include <QString>

#include <memory>
#include <optional>

class DbPasswordStore {
public:
    virtual ~DbPasswordStore() = default;
    // A secret service answers on the session bus.
    virtual bool available() = 0;
    // Keeps the password under the connection's driver, host, user and database.
    virtual bool store(const DbConnectionValues& key, const QString& password) = 0;
    virtual std::optional<QString> lookup(const DbConnectionValues& key) = 0;
    virtual void erase(const DbConnectionValues& key) = 0;
};

// The freedesktop secret service through libsecret, under the schema name given.
std::unique_ptr<DbPasswordStore> MakeSecretServicePasswordStore(const QString& schemaName);
