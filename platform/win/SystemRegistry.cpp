// The machine-wide read-only registry of hidden switches, read once from a system file.
#include "platform/win/SystemRegistry.h"

#include "platform/win/PlatformWinLog.h"
#include "platform/win/RegistryFile.h"

#include <QtGlobal>

// Loads a registry file into an in-memory tree at construction and answers every lookup from that
// tree. A lookup splits the key text into a path, then finds its node; when either step fails the
// answer is false, an empty list or nothing, so a malformed key looks like an absent one. Later
// changes to the file show only in a new object.
QString SystemRegistry::defaultPath() {
    const QString fromEnv = qEnvironmentVariable("ORB_SYSTEM_SETTINGS");
    // A variable that is set but empty counts as unset.
    return fromEnv.isEmpty() ? QStringLiteral("/etc/Corvane/system") : fromEnv;
}

SystemRegistry::SystemRegistry(const QString& path) : m_path(path) {
    RegistryFileRead r = ReadRegistryFile(m_path);
    if (r.status == RegistryFileRead::Ok) {
        m_root = std::move(r.root);
    } else if (r.status != RegistryFileRead::Missing) {
        // A missing file stays silent. Any other failure leaves m_root empty and keeps the message
        // for problem() as well as the log.
        m_problem = QStringLiteral("system settings %1 ignored: %2").arg(m_path, r.error);
        qCWarning(lcPlatformWin).noquote() << m_problem;
    }
}

bool SystemRegistry::keyExists(const QString& key) const {
    const auto path = SplitRegistryPath(key);
    return path && m_root.find(*path);
}

QStringList SystemRegistry::subKeyNames(const QString& key) const {
    QStringList names;
    const auto path = SplitRegistryPath(key);
    if (const RegistryNode* n = path ? m_root.find(*path) : nullptr)
        for (const RegistryNode& c : n->children())
            names << c.name();
    return names;
}

QStringList SystemRegistry::valueNames(const QString& key) const {
    QStringList names;
    const auto path = SplitRegistryPath(key);
    if (const RegistryNode* n = path ? m_root.find(*path) : nullptr)
        for (const RegistryNamedValue& v : n->values())
            names << v.name;
    return names;
}

std::optional<RegistryValue> SystemRegistry::queryValue(const QString& key,
                                                        const QString& name) const {
    const auto path = SplitRegistryPath(key);
    const RegistryNode* n = path ? m_root.find(*path) : nullptr;
    const RegistryValue* v = n ? n->value(name) : nullptr;
    if (!v)
        return std::nullopt;
    // Returned as a copy, so the caller holds no pointer into the tree.
    return *v;
}

std::optional<uint32_t> SystemRegistry::queryDword(const QString& key, const QString& name) const {
    const auto v = queryValue(key, name);
    // The type and size check is left to toDword, so a value of another type reads the same as a
    // missing one.
    return v ? v->toDword() : std::nullopt;
}
