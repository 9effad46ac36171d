// The connection values shared by the connection dialog and the new-database wizard, with
// their profile section "Db". The dialogs bind their controls to these fields.
#pragma once

#include "db/DbConnectionString.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class DbPasswordStore;
class RegistryProfile;

// Profile entry "PasswordStore": where the saved connection's password is.
enum class DbPasswordPlace : int32_t {
    None = 0,          // no password
    SecretService = 1, // in the desktop's secret store
    Ask = 2,           // not kept: asked for at connect
};

class COdbcSourceImpl {
public:
    // Fills the driver list and the values the dialog shows: the saved driver (else the first),
    // host ("localhost"), user, the password when the secret store holds it, the database
    // ("DIMAGE") and the automatic connection.
    void LoadFromProfile(const RegistryProfile& profile, DbPasswordStore* passwords);
    // The same with a driver list given instead of the installed one.
    void LoadFromProfile(const RegistryProfile& profile, DbPasswordStore* passwords,
                         std::vector<QString> driverList);

    // The input can be used: a driver chosen, a server, and a database name that passes the
    // identifier rule (blanks at the ends do not count). For a database file (SQLite) the
    // database is the file's path (IsUsableDbFilePath) and no server is needed.
    bool IsUsable() const;
    static bool IsUsable(int32_t selectedDriver, const QString& host, const QString& database);
    static bool IsUsable(int32_t selectedDriver, DbmsKind kind, const QString& host,
                         const QString& database);

    // Takes the controls' values (trimmed) and writes "AutoConnect" at once; false, changing
    // nothing, when no driver is selected.
    bool ReadControls(RegistryProfile& profile, int32_t selectedDriver, const QString& hostText,
                      const QString& userText, const QString& passwordText,
                      const QString& databaseText, bool connectAutomatically);

    // Writes "Source", "Host", "User", "Db" and where the password is; the password itself goes
    // to the secret store, or nowhere when none runs.
    void SaveToProfile(RegistryProfile& profile, DbPasswordStore* passwords) const;

    // The values to connect with.
    DbConnectionValues values() const;

    std::vector<QString> drivers;
    int32_t selected = -1;
    QString host;
    QString user;
    QString password;
    QString database;
    bool autoConnect = false;
};

// The saved connection of the profile, with its password from the secret store or asked for
// through the hook; empty when the password was needed and the user cancelled.
std::optional<DbConnectionValues> ReadDbProfileValues(const RegistryProfile& profile,
                                                      DbPasswordStore* passwords);
