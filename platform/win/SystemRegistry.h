// The machine-wide read-only registry of hidden switches, read once from a system file.
#pragma once

#include "platform/win/RegistryNode.h"
#include "platform/win/RegistryValue.h"

#include <QString>

#include <optional>

// Same file format as the user's store. The file is read once when the object is made and
// never written; a missing file means every value is missing. A damaged file is reported
// and read as empty, but left where it is: it belongs to the administrator.
class SystemRegistry {
public:
    // The file named by ORB_SYSTEM_SETTINGS, else /etc/Corvane/system.
    static QString defaultPath();

    explicit SystemRegistry(const QString& path = defaultPath());

    const QString& filePath() const { return m_path; }
    QString problem() const { return m_problem; }

    bool keyExists(const QString& key) const;
    QStringList subKeyNames(const QString& key) const;
    QStringList valueNames(const QString& key) const;
    std::optional<RegistryValue> queryValue(const QString& key, const QString& name) const;
    // Nothing unless the value exists with type REG_DWORD.
    std::optional<uint32_t> queryDword(const QString& key, const QString& name) const;

private:
    QString m_path;
    RegistryNode m_root;
    QString m_problem;
};
