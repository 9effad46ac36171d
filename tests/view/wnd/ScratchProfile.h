#pragma once
// The English texts and a profile kept in a registry file of a temporary folder: what a widget
// test needs before it opens a dialog or window that reads and writes its settings.
#include "platform/i18n/I18n.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"

#include <QTemporaryDir>

struct ScratchProfile {
    ScratchProfile()
    {
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
    }

    QTemporaryDir dir;
    RegistryStore store{dir.filePath(QStringLiteral("registry"))};
    RegistryProfile profile{store, QStringLiteral("Software\\T\\T\\T")};
};
