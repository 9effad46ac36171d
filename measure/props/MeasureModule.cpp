// The measurement module's start-up and exit.
#include "measure/props/MeasureModule.h"

#include "measure/layers/UnitFile.h"
#include "measure/props/MeasureSettingsStore.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/props/NamePrefixes.h"
#include "measure/shapes/LabelFlags.h"
#include "platform/i18n/I18n.h"
#include "platform/win/RegistryKey.h"
#include "platform/win/ScreenDpi.h"

namespace {
// Set at the end of the start-up and cleared at the end of the exit, so a second exit writes
// nothing.
bool gStarted = false;
}

// The order matters: the built-in defaults come before LoadMeasureSettings, because flags and
// label sets missing from the registry keep whatever the record already holds.
UnitFileRead InitMeasureModule(RegistryStore& store, const MeasureModulePaths& paths)
{
    MeasureModuleKey() =
        RegistryKey::create(store, MeasureModuleKeyPath(paths.company, paths.product));
    InitMeasureDefaults(MeasureDefaults);
    InitScreenDpi();
    // Sizes are given for 96 dpi and scaled: at 192 dpi the tolerance is 6.4 and the marker offset
    // 26.
    MeasureDefaults.hitTolerance = 3.2 * ScreenDpi.horizontalDpi / 96.0;
    MeasureDefaults.angleMarkerOffset = MulDiv(13, ScreenDpi.horizontalDpi, 96);
    MeasureDefaults.handleHalfSize = ScaleDpiX(3);
    for (int i = 0; i < kLabelItemCount; ++i)
        MeasureDefaults.labelItemNames[size_t(i)] =
            i18n_string(QString::fromLatin1(LabelItemCaptionKey(i)));
    const UnitFileRead units = LoadUnitTable(paths.unitFile);
    // Without a key the built-in defaults remain, and the module still counts as started.
    if (const std::optional<RegistryKey>& key = MeasureModuleKey()) {
        LoadMeasureSettings(*key, MeasureDefaults);
        LoadNamePrefixes(&*key);
    }
    gStarted = true;
    return units;
}

void ExitMeasureModule(const MeasureModulePaths& paths)
{
    if (!gStarted)
        return;
    SaveUnitTable(paths.unitFile);
    // A reference to the shared key, so the reset below empties it for all users.
    std::optional<RegistryKey>& key = MeasureModuleKey();
    SaveMeasureSettings(key ? &*key : nullptr, MeasureDefaults);
    // The key names the application's store, which ends with the application.
    key.reset();
    gStarted = false;
}

bool MeasureModuleStarted()
{
    return gStarted;
}
