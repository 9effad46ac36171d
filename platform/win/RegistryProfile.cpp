// The application's profile: integer and text values by section and entry under one registry key.
#include "platform/win/RegistryProfile.h"

// Maps a section and an entry to a key path and a value name and passes each read or write
// straight to the store, caching nothing. Only a pointer to the store is held, so the store must
// outlive the profile; that is also why the write methods can be const.
RegistryProfile::RegistryProfile(RegistryStore& store, QString rootKey)
    : m_store(&store), m_root(std::move(rootKey)) {}

QString RegistryProfile::profileKeyPath(const QString& company, const QString& product) {
    // One arg call fills in both names, so a %2 inside the company name stays as it is.
    return QStringLiteral("Software\\%1\\%2\\%2").arg(company, product);
}

QString RegistryProfile::sectionPath(const QString& section) const {
    // An empty section leaves a trailing backslash, which SplitRegistryPath ignores, so the
    // profile key itself is addressed.
    return m_root + u'\\' + section;
}

int32_t RegistryProfile::getInt(const QString& section, const QString& entry,
                                int32_t defaultValue) const {
    const auto v = m_store->queryValue(sectionPath(section), entry);
    const auto d = v ? v->toDword() : std::nullopt;
    // 0xffffffff reads back as -1, the reverse of the cast in writeInt.
    return d ? int32_t(*d) : defaultValue;
}

QString RegistryProfile::getString(const QString& section, const QString& entry,
                                   const QString& defaultValue) const {
    const auto v = m_store->queryValue(sectionPath(section), entry);
    const auto s = v ? v->toString() : std::nullopt;
    return s ? *s : defaultValue;
}

std::optional<QByteArray> RegistryProfile::getBinary(const QString& section,
                                                     const QString& entry) const {
    const auto v = m_store->queryValue(sectionPath(section), entry);
    // A stored empty array is returned as such; nullopt means missing or another type.
    if (!v || v->type != REG_BINARY)
        return std::nullopt;
    return v->data;
}

bool RegistryProfile::writeInt(const QString& section, const QString& entry, int32_t value) const {
    return m_store->setValue(sectionPath(section), entry,
                             RegistryValue::fromDword(uint32_t(value)));
}

bool RegistryProfile::writeString(const QString& section, const QString& entry,
                                  const QString& value) const {
    return m_store->setValue(sectionPath(section), entry, RegistryValue::fromString(value));
}

bool RegistryProfile::writeBinary(const QString& section, const QString& entry,
                                  const QByteArray& value) const {
    return m_store->setValue(sectionPath(section), entry, RegistryValue::fromBinary(value));
}
