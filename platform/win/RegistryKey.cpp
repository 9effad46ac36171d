// An open key of a RegistryStore: the calls of one key without repeating its path.
#include "platform/win/RegistryKey.h"

// Wraps a store pointer and a path so that callers can work on one key by value name alone. Each
// call goes through to the store with the stored path, and nothing read is cached here, so a
// handle sees what the store holds at that moment. Typed reads and writes pass through queryValue
// and setValue, and subkeys are opened or created by joining their name to this path.
std::optional<RegistryKey> RegistryKey::open(RegistryStore& store, const QString& path) {
    if (!store.keyExists(path))
        return std::nullopt;
    return RegistryKey(store, path);
}

// Hands out a handle only once the store reports success, so a refused path gives nothing.
std::optional<RegistryKey> RegistryKey::create(RegistryStore& store, const QString& path) {
    if (!store.createKey(path))
        return std::nullopt;
    return RegistryKey(store, path);
}

// Joins with a backslash: "A" and "B" give "A\B". An empty path takes the name alone, so no
// leading backslash appears.
QString RegistryKey::subPath(const QString& name) const {
    return m_path.isEmpty() ? name : m_path + u'\\' + name;
}

std::optional<RegistryKey> RegistryKey::openSubKey(const QString& name) const {
    return open(*m_store, subPath(name));
}

std::optional<RegistryKey> RegistryKey::createSubKey(const QString& name) const {
    return create(*m_store, subPath(name));
}

bool RegistryKey::deleteSubKeyTree(const QString& name) const {
    // An empty name would name this key itself.
    return !name.isEmpty() && m_store->deleteKeyTree(subPath(name));
}

QStringList RegistryKey::subKeyNames() const {
    return m_store->subKeyNames(m_path);
}

QStringList RegistryKey::valueNames() const {
    return m_store->valueNames(m_path);
}

std::optional<RegistryValue> RegistryKey::queryValue(const QString& name) const {
    return m_store->queryValue(m_path, name);
}

std::optional<uint32_t> RegistryKey::queryDword(const QString& name) const {
    const auto v = queryValue(name);
    // A missing value and a failed conversion both come out as nothing, so the caller cannot tell
    // them apart.
    return v ? v->toDword() : std::nullopt;
}

std::optional<uint64_t> RegistryKey::queryQword(const QString& name) const {
    const auto v = queryValue(name);
    return v ? v->toQword() : std::nullopt;
}

std::optional<QString> RegistryKey::queryString(const QString& name) const {
    const auto v = queryValue(name);
    return v ? v->toString() : std::nullopt;
}

std::optional<QByteArray> RegistryKey::queryBinary(const QString& name) const {
    const auto v = queryValue(name);
    // The type is checked here because data holds the raw bytes, which would otherwise be returned
    // for a value of another type too.
    if (!v || v->type != REG_BINARY)
        return std::nullopt;
    return v->data;
}

bool RegistryKey::setValue(const QString& name, const RegistryValue& value) const {
    return m_store->setValue(m_path, name, value);
}

bool RegistryKey::setDword(const QString& name, uint32_t v) const {
    return setValue(name, RegistryValue::fromDword(v));
}

bool RegistryKey::setQword(const QString& name, uint64_t v) const {
    return setValue(name, RegistryValue::fromQword(v));
}

bool RegistryKey::setString(const QString& name, const QString& v) const {
    return setValue(name, RegistryValue::fromString(v));
}

bool RegistryKey::setBinary(const QString& name, const QByteArray& v) const {
    return setValue(name, RegistryValue::fromBinary(v));
}

bool RegistryKey::deleteValue(const QString& name) const {
    return m_store->deleteValue(m_path, name);
}
