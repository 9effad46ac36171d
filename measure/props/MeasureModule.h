// Start and end of the measurement module: settings, units and prefixes in, settings and units out.
#pragma once

#include "measure/layers/UnitFile.h"

#include <QString>

class RegistryStore;

struct MeasureModulePaths {
    QString company;
    QString product;
    QString unitFile; // the per-user ".unit" file; empty: units keep their defaults
};

// Microscope edition only, once at start-up: opens (creates) the module key, sets the built-in
// defaults and the screen-scaled sizes, loads the label-item captions, the unit table, the
// settings and the name prefixes. The answer is how the unit file read.
UnitFileRead InitMeasureModule(RegistryStore& store, const MeasureModulePaths& paths);
// At exit: writes the unit file, then the settings, and lets go of the module key (nothing when
// the module never started).
void ExitMeasureModule(const MeasureModulePaths& paths);
// True after InitMeasureModule.
bool MeasureModuleStarted();
