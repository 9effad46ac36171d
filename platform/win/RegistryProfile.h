// The application's profile: integer and text values by section and entry under one registry key.
#pragma once

#include "platform/win/RegistryStore.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// Integers are REG_DWORD and texts REG_SZ; a value that is missing or stored with another
// type reads as the default, so a damaged entry never reads as garbage.
class RegistryProfile {
public:
    // rootKey is the profile's own key, e.g. "Software\Corvane\Orbelund\Orbelund".
    RegistryProfile(RegistryStore& store, QString rootKey);

    // "Software\<company>\<product>\<product>": the registry key is company and product,
    // and the profile is named after the product again.
    static QString profileKeyPath(const QString& company, const QString& product);

    RegistryStore& store() const { return *m_store; }
    const QString& rootKey() const { return m_root; }
    QString sectionPath(const QString& section) const;

    // The stored 32 bits as a signed number; callers that compare unsigned cast them back.
    int32_t getInt(const QString& section, const QString& entry, int32_t defaultValue) const;
    QString getString(const QString& section, const QString& entry,
                      const QString& defaultValue) const;
    std::optional<QByteArray> getBinary(const QString& section, const QString& entry) const;

    bool writeInt(const QString& section, const QString& entry, int32_t value) const;
    bool writeString(const QString& section, const QString& entry, const QString& value) const;
    bool writeBinary(const QString& section, const QString& entry, const QByteArray& value) const;

private:
    RegistryStore* m_store;
    QString m_root;
};
