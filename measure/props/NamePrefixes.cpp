// The automatic-name prefixes.
#include "measure/props/NamePrefixes.h"

#include "measure/props/MeasureSettingsStore.h"
#include "platform/win/RegistryKey.h"

#include <array>
#include <mutex>

namespace {

// Automatic-name prefixes live in an in-memory table that the first get or set fills from the
// module key, with this list as fallback. Indices start at 1; slot 0 stays empty. Setting a prefix
// changes the table first and then the registry, where only departures from this list are kept.
constexpr std::array<const char*, kNamePrefixCount + 1> kBuiltIn = {
    "",   "Pt", "A",  "L",  "R", "E", "Py", "P", "V",  "C",  "Ar", "An", "Tc", "Cv",
    "Pd", "Ch", "Ph", "Fr", "L", "P", "P",  "A", "Cv", "Py", "L",  "P",  "V"};

std::array<QString, kNamePrefixCount + 1>& Table()
{
    static std::array<QString, kNamePrefixCount + 1> table;
    return table;
}

std::once_flag gLoaded;

QString ValueName(int32_t index)
{
    return QStringLiteral("NamePrefix%1").arg(index);
}

void EnsureLoaded()
{
    // Runs once, so the module key must be open before the first get or set; otherwise the
    // built-in prefixes are loaded and stored ones stay unread.
    std::call_once(gLoaded, [] {
        const std::optional<RegistryKey>& key = MeasureModuleKey();
        LoadNamePrefixes(key ? &*key : nullptr);
    });
}

} // namespace

QString BuiltInNamePrefix(int32_t index)
{
    return index >= 1 && index <= kNamePrefixCount ? QString::fromLatin1(kBuiltIn[size_t(index)])
                                                   : QString();
}

bool LoadNamePrefixes(const RegistryKey* key)
{
    auto& table = Table();
    table[0].clear();
    for (int32_t i = 1; i <= kNamePrefixCount; ++i) {
        std::optional<QString> stored;
        if (key)
            stored = key->queryString(ValueName(i));
        table[size_t(i)] =
            stored && !stored->isEmpty() && stored->size() <= 8 ? *stored : BuiltInNamePrefix(i);
    }
    return true;
}

QString GetNamePrefix(int32_t index)
{
    EnsureLoaded();
    return index >= 1 && index <= kNamePrefixCount ? Table()[size_t(index)] : QString();
}

bool SetNamePrefix(int32_t index, const QString& prefix)
{
    EnsureLoaded();
    if (index < 1 || index > kNamePrefixCount)
        return false;
    QString& current = Table()[size_t(index)];
    // False also means unchanged, so true tells the caller that names may differ now.
    if (current == prefix)
        return false;
    current = prefix;
    if (const std::optional<RegistryKey>& key = MeasureModuleKey()) {
        // Returning index 1 to "Pt" deletes NamePrefix1 instead of storing it.
        if (prefix == BuiltInNamePrefix(index))
            key->deleteValue(ValueName(index));
        else
            key->setString(ValueName(index), prefix);
    }
    return true;
}
