// Connection values: loading, checking and saving them with the profile and the secret store.
#include "db/OdbcSourceImpl.h"

#include "db/DbColumn.h"
#include "db/DbLog.h"
#include "db/DbPasswordStore.h"
#include "db/DbUi.h"
#include "db/OdbcDrivers.h"
#include "platform/win/RegistryProfile.h"

namespace {

// Moves the connection settings between the profile, the secret store and the fields that the
// dialogs edit. LoadFromProfile fills the fields, ReadControls takes them back from the controls,
// and SaveToProfile writes them out. The password goes only to the secret store, filed under the
// other connection values, while the profile records where it can be found. ReadDbProfileValues
// works without the dialog fields: it reads the saved connection directly and asks the user when
// the password is not stored.
const QString Section = QStringLiteral("Db");

QString Entry(const char* name)
{
    return QString::fromLatin1(name);
}

// The key the secret store files the password under (the password itself left out).
DbConnectionValues StoreKey(const DbConnectionValues& v)
{
    // With the password cleared, two sets of values compare equal when they mean the same
    // connection, which is what SaveToProfile tests.
    DbConnectionValues key = v;
    key.password.clear();
    return key;
}

} // namespace

void COdbcSourceImpl::LoadFromProfile(const RegistryProfile& profile, DbPasswordStore* passwords)
{
    LoadFromProfile(profile, passwords, EnumOdbcDrivers());
}

void COdbcSourceImpl::LoadFromProfile(const RegistryProfile& profile, DbPasswordStore* passwords,
                                      std::vector<QString> driverList)
{
    drivers = std::move(driverList);
    selected = -1;
    const QString source = profile.getString(Section, Entry("Source"), QString());
    if (!source.isEmpty()) {
        // The first match wins, ignoring case: a saved "mariadb" with the list "PostgreSQL
        // Unicode", "MariaDB" selects 1. A saved driver that is no longer installed falls back to
        // entry 0, and an empty list leaves -1.
        for (size_t i = 0; i < drivers.size() && selected < 0; ++i)
            if (drivers[i].compare(source, Qt::CaseInsensitive) == 0)
                selected = int32_t(i);
        if (selected < 0 && !drivers.empty())
            selected = 0;
    } else if (!drivers.empty()) {
        selected = 0;
    }
    host = profile.getString(Section, Entry("Host"), QStringLiteral("localhost"));
    user = profile.getString(Section, Entry("User"), QString());
    database = profile.getString(Section, Entry("Db"), QStringLiteral("DIMAGE"));
    autoConnect = profile.getInt(Section, Entry("AutoConnect"), 0) != 0;
    // The object may be loaded again, so a password from before must not stay beside the new
    // values. It remains empty when the place is Ask.
    password.clear();
    const auto place = DbPasswordPlace(
        profile.getInt(Section, Entry("PasswordStore"), int32_t(DbPasswordPlace::None)));
    if (place == DbPasswordPlace::SecretService && passwords) {
        DbConnectionValues key;
        // The key takes the driver name as it was saved, not as the installed list spells it,
        // because SaveToProfile filed the password under the saved name.
        key.driver = source;
        key.host = host;
        key.user = user;
        key.database = database;
        password = passwords->lookup(StoreKey(key)).value_or(QString());
    }
}

// Without a kind the server rule applies: the host is required and the database must be an
// identifier, not a file path.
bool COdbcSourceImpl::IsUsable(int32_t selectedDriver, const QString& hostText,
                               const QString& databaseText)
{
    return IsUsable(selectedDriver, DbmsKind::Unknown, hostText, databaseText);
}

bool COdbcSourceImpl::IsUsable(int32_t selectedDriver, DbmsKind kind, const QString& hostText,
                               const QString& databaseText)
{
    if (selectedDriver < 0)
        return false;
    if (kind == DbmsKind::Sqlite)
        return IsUsableDbFilePath(databaseText.trimmed());
    return !hostText.trimmed().isEmpty() && IsValidDbIdentifier(databaseText.trimmed());
}

// The fields are public and can be changed one at a time, so the index is checked against the list
// before it is used.
bool COdbcSourceImpl::IsUsable() const
{
    if (selected < 0 || size_t(selected) >= drivers.size())
        return false;
    return IsUsable(selected, GetDbmsKind(drivers[size_t(selected)]), host, database);
}

bool COdbcSourceImpl::ReadControls(RegistryProfile& profile, int32_t selectedDriver,
                                   const QString& hostText, const QString& userText,
                                   const QString& passwordText, const QString& databaseText,
                                   bool connectAutomatically)
{
    if (selectedDriver < 0)
        return false;
    // The fields change only after the driver check, so a refused call leaves them as they were.
    // Apart from the automatic connection, nothing reaches the profile until SaveToProfile runs.
    selected = selectedDriver;
    host = hostText.trimmed();
    user = userText.trimmed();
    password = passwordText.trimmed();
    database = databaseText.trimmed();
    autoConnect = connectAutomatically;
    profile.writeInt(Section, Entry("AutoConnect"), autoConnect ? 1 : 0);
    return true;
}

DbConnectionValues COdbcSourceImpl::values() const
{
    DbConnectionValues v;
    // An index outside the list leaves the driver name empty instead of reading past the end.
    if (selected >= 0 && size_t(selected) < drivers.size())
        v.driver = drivers[size_t(selected)];
    v.host = host;
    v.user = user;
    v.password = password;
    v.database = database;
    return v;
}

void COdbcSourceImpl::SaveToProfile(RegistryProfile& profile, DbPasswordStore* passwords) const
{
    const DbConnectionValues v = values();
    // The key the password was filed under before: dropped when the connection changed.
    DbConnectionValues old;
    // These reads must come before the writes below, which replace the only record of the old key.
    old.driver = profile.getString(Section, Entry("Source"), QString());
    old.host = profile.getString(Section, Entry("Host"), QStringLiteral("localhost"));
    old.user = profile.getString(Section, Entry("User"), QString());
    old.database = profile.getString(Section, Entry("Db"), QString());
    const auto oldPlace = DbPasswordPlace(
        profile.getInt(Section, Entry("PasswordStore"), int32_t(DbPasswordPlace::None)));
    // Changing the host from "localhost" to "db1", for example, changes the key, so the entry
    // under "localhost" is erased; otherwise it would stay in the store with nothing pointing to
    // it. With an unchanged key, the code below replaces or erases the entry.
    if (passwords && oldPlace == DbPasswordPlace::SecretService && StoreKey(old) != StoreKey(v))
        passwords->erase(StoreKey(old));

    profile.writeString(Section, Entry("Source"), v.driver);
    profile.writeString(Section, Entry("Host"), v.host);
    profile.writeString(Section, Entry("User"), v.user);
    profile.writeString(Section, Entry("Db"), v.database);
    // No form of the password is ever written to the profile.
    profile.store().deleteValue(profile.sectionPath(Section), Entry("Password"));

    // An empty password gives None, one the secret store accepted gives SecretService, and one it
    // refused, or that had no store to go to, gives Ask.
    DbPasswordPlace place = DbPasswordPlace::None;
    if (!v.password.isEmpty()) {
        place = DbPasswordPlace::Ask;
        if (passwords && passwords->store(StoreKey(v), v.password))
            place = DbPasswordPlace::SecretService;
    } else if (passwords) {
        // The user cleared the password, so one stored earlier for this same connection must go
        // too.
        passwords->erase(StoreKey(v));
    }
    // Written last, because the place is known only once the store has answered.
    profile.writeInt(Section, Entry("PasswordStore"), int32_t(place));
}

std::optional<DbConnectionValues> ReadDbProfileValues(const RegistryProfile& profile,
                                                      DbPasswordStore* passwords)
{
    DbConnectionValues v;
    v.driver = profile.getString(Section, Entry("Source"), QString());
    v.host = profile.getString(Section, Entry("Host"), QStringLiteral("localhost"));
    v.user = profile.getString(Section, Entry("User"), QString());
    v.database = profile.getString(Section, Entry("Db"), QString());
    const auto place = DbPasswordPlace(
        profile.getInt(Section, Entry("PasswordStore"), int32_t(DbPasswordPlace::None)));
    // A connection saved without a password is returned as it is, and the user is not asked.
    if (place == DbPasswordPlace::None)
        return v;
    if (v.driver.isEmpty() || v.database.isEmpty() ||
        (v.host.isEmpty() && GetDbmsKind(v.driver) != DbmsKind::Sqlite))
        return v; // nothing will be connected: no reason to ask
    if (place == DbPasswordPlace::SecretService && passwords) {
        // If the entry is gone from the store, control falls through to the question below.
        if (std::optional<QString> stored = passwords->lookup(StoreKey(v))) {
            v.password = *stored;
            return v;
        }
    }
    if (!DbUi().askPassword) {
        qCWarning(lcDb) << "the saved connection needs a password and nothing can ask for it";
        return std::nullopt;
    }
    std::optional<QString> typed = DbUi().askPassword(v);
    // Cancelling gives no values at all, while an empty password that was confirmed is accepted
    // and used. What is typed here is not saved.
    if (!typed)
        return std::nullopt;
    v.password = *typed;
    return v;
}
