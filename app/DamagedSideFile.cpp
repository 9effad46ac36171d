// Setting aside a damaged per-user side file with the notice that names both paths.
#include "app/DamagedSideFile.h"

#include "platform/i18n/I18n.h"
#include "platform/win/RegistryFile.h"

#include <QDir>

DamagedSideFile SetAsideDamagedSideFile(const QString& path, const QString& setAsideKey,
                                        const QString& stuckKey)
{
    DamagedSideFile result;
    if (const std::optional<QString> aside = SetAsideCorruptFile(path)) {
        result.setAside = true;
        result.notice = i18n_string(setAsideKey).arg(QDir::toNativeSeparators(path),
                                                     QDir::toNativeSeparators(*aside));
    } else {
        result.notice = i18n_string(stuckKey).arg(QDir::toNativeSeparators(path));
    }
    return result;
}
