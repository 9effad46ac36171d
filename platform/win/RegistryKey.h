// An open key of a RegistryStore: the calls of one key without repeating its path.
#pragma once

#include "platform/win/RegistryStore.h"

#include <optional>

// A handle that names a key; it does not pin it. Another handle may delete the key, after
// which reads find nothing and a write creates the key again, as a setting writer expects.
// The store must outlive its keys.
class RegistryKey {
public:
    // Nothing when the key does not exist or the path is invalid.
    static std::optional<RegistryKey> open(RegistryStore& store, const QString& path);
    // Creates the key (and its parents) when needed.
    static std::optional<RegistryKey> create(RegistryStore& store, const QString& path);

    const QString& path() const { return m_path; }
    RegistryStore& store() const { return *m_store; }

    std::optional<RegistryKey> openSubKey(const QString& name) const;
    std::optional<RegistryKey> createSubKey(const QString& name) const;
    bool deleteSubKeyTree(const QString& name) const;
    QStringList subKeyNames() const;
    QStringList valueNames() const;

    std::optional<RegistryValue> queryValue(const QString& name) const;
    // Typed reads: nothing when the value is missing or of another type.
    std::optional<uint32_t> queryDword(const QString& name) const;
    std::optional<uint64_t> queryQword(const QString& name) const;
    std::optional<QString> queryString(const QString& name) const;
    std::optional<QByteArray> queryBinary(const QString& name) const;

    bool setValue(const QString& name, const RegistryValue& value) const;
    bool setDword(const QString& name, uint32_t v) const;
    bool setQword(const QString& name, uint64_t v) const;
    bool setString(const QString& name, const QString& v) const;
    bool setBinary(const QString& name, const QByteArray& v) const;
    bool deleteValue(const QString& name) const;

private:
    RegistryKey(RegistryStore& store, QString path) : m_store(&store), m_path(std::move(path)) {}
    QString subPath(const QString& name) const;

    RegistryStore* m_store;
    QString m_path;
};
