// Connection passwords in the desktop's secret store (libsecret).
// glib's headers name a struct member "signals", which Qt defines as a keyword macro: the macro
// is lifted around them, whichever headers came first.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include "db/DbPasswordStore.h"

#include "db/DbLog.h"
#include "platform/win/FileNameText.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {

// Keeps one password per driver, host, user and database in the desktop's secret service through
// libsecret's blocking calls. Storing, looking up and erasing first ask available(), which probes
// the session bus once and remembers the answer. Past that gate they turn the key into UTF-8
// attributes and pass the same four attribute names, so what one call stores the others find.
// Results and errors from the C libraries are handed to small owning wrappers or released by hand.
struct GErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GObjectUnref {
    void operator()(void* o) const { g_object_unref(o); }
};

// Passwords from libsecret go back through its own free function, which wipes the memory before
// releasing it; g_free would leave the text behind.
struct SecretFree {
    void operator()(gchar* s) const { secret_password_free(s); }
};

// A session bus is there without starting one: an address in the environment, or the
// per-user bus socket.
bool SessionBusPresent()
{
    // A non-empty address is enough here; whether a bus answers there shows when available()
    // connects.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    // With XDG_RUNTIME_DIR=/run/user/1000 this looks for /run/user/1000/bus. An empty variable is
    // ruled out first, or the test would be for /bus at the root.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && PathExists(DecodeFileNameQt(runtime) + QStringLiteral("/bus"));
}

// Asks the bus itself one question. With a name the reply is a single yes or no about that name;
// with a null name the reply is a list of names, searched for the secret service. A failed call or
// one that takes over 2000 ms counts as not reachable.
bool BusNameReachable(GDBusConnection* bus, const char* method, const char* name)
{
    GError* raw = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
        name ? g_variant_new("(s)", name) : nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
        &raw);
    ErrorPtr error(raw);
    if (!reply)
        return false;
    bool found = false;
    if (name) {
        // GVariant writes a gboolean, which is int-sized, so a bool cannot be passed here.
        gboolean has = FALSE;
        g_variant_get(reply, "(b)", &has);
        found = has;
    } else {
        GVariantIter* iter = nullptr;
        g_variant_get(reply, "(as)", &iter);
        const gchar* entry = nullptr;
        // "&s" lends the string from the reply instead of copying it: entries are not freed, and
        // the reply must outlive the loop.
        while (g_variant_iter_next(iter, "&s", &entry))
            if (g_strcmp0(entry, "org.freedesktop.secrets") == 0)
                found = true;
        g_variant_iter_free(iter);
    }
    g_variant_unref(reply);
    return found;
}

class SecretServicePasswordStore final : public DbPasswordStore {
public:
    explicit SecretServicePasswordStore(const QString& schemaName)
        : m_schemaName(schemaName.toUtf8())
    {
        // The attribute names here must match those in the calls below, and the list ends with a
        // null pointer. With SECRET_SCHEMA_NONE the schema name takes part in matching, so items
        // kept under another schema name are not found.
        m_schema = secret_schema_new(
            m_schemaName.constData(), SECRET_SCHEMA_NONE, "driver", SECRET_SCHEMA_ATTRIBUTE_STRING,
            "host", SECRET_SCHEMA_ATTRIBUTE_STRING, "user", SECRET_SCHEMA_ATTRIBUTE_STRING,
            "database", SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
    }
    ~SecretServicePasswordStore() override { secret_schema_unref(m_schema); }

    bool available() override
    {
        if (m_available)
            return *m_available;
        // Set before the probes so that the early returns are remembered too. The first answer
        // holds for the life of this object.
        m_available = false;
        if (!SessionBusPresent())
            return false;
        GError* raw = nullptr;
        std::unique_ptr<GDBusConnection, GObjectUnref> bus(
            g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
        ErrorPtr error(raw);
        if (!bus)
            return false;
        // A service that is not running still counts when the bus can start it on demand, hence
        // the second question.
        m_available = BusNameReachable(bus.get(), "NameHasOwner", "org.freedesktop.secrets") ||
                      BusNameReachable(bus.get(), "ListActivatableNames", nullptr);
        return *m_available;
    }

    bool store(const DbConnectionValues& key, const QString& password) override
    {
        if (!available())
            return false;
        const Attributes a(key);
        // The label is what a keyring program shows to the user; lookups go by the attributes.
        // Storing again with equal attributes replaces the earlier password.
        const QByteArray label =
            QStringLiteral("Image database %1 on %2").arg(key.database, key.host).toUtf8();
        const QByteArray secret = password.toUtf8();
        GError* raw = nullptr;
        const gboolean ok = secret_password_store_sync(
            m_schema, SECRET_COLLECTION_DEFAULT, label.constData(), secret.constData(), nullptr,
            &raw, "driver", a.driver.constData(), "host", a.host.constData(), "user",
            a.user.constData(), "database", a.database.constData(), nullptr);
        ErrorPtr error(raw);
        if (!ok)
            qCWarning(lcDb) << "secret store refused the password:"
                            << (error ? error->message : "");
        return ok;
    }

    std::optional<QString> lookup(const DbConnectionValues& key) override
    {
        if (!available())
            return std::nullopt;
        const Attributes a(key);
        GError* raw = nullptr;
        std::unique_ptr<gchar, SecretFree> secret(secret_password_lookup_sync(
            m_schema, nullptr, &raw, "driver", a.driver.constData(), "host", a.host.constData(),
            "user", a.user.constData(), "database", a.database.constData(), nullptr));
        ErrorPtr error(raw);
        // No match and a failed call both end here as an empty result. A stored empty password is
        // a non-null string and comes back as an empty QString.
        if (!secret)
            return std::nullopt;
        return QString::fromUtf8(secret.get());
    }

    void erase(const DbConnectionValues& key) override
    {
        if (!available())
            return;
        const Attributes a(key);
        GError* raw = nullptr;
        secret_password_clear_sync(m_schema, nullptr, &raw, "driver", a.driver.constData(), "host",
                                   a.host.constData(), "user", a.user.constData(), "database",
                                   a.database.constData(), nullptr);
        // Erasing reports nothing to the caller; the error is taken over just to be freed.
        ErrorPtr error(raw);
    }

private:
    // Owns the UTF-8 text behind the pointers given to libsecret, so it must be a named local that
    // lives until the call returns.
    struct Attributes {
        explicit Attributes(const DbConnectionValues& v)
            : driver(v.driver.toUtf8()), host(v.host.toUtf8()), user(v.user.toUtf8()),
              database(v.database.toUtf8())
        {
        }
        QByteArray driver, host, user, database;
    };

    QByteArray m_schemaName;
    SecretSchema* m_schema = nullptr;
    std::optional<bool> m_available;
};

} // namespace

std::unique_ptr<DbPasswordStore> MakeSecretServicePasswordStore(const QString& schemaName)
{
    return std::make_unique<SecretServicePasswordStore>(schemaName);
}
