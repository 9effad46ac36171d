// Loading and saving the measurement settings in the module key
// "Software\<company>\<product>\layerdll".
#pragma once

#include "measure/props/MeasureStyleDefaults.h"
#include "platform/win/RegistryKey.h"

#include <QString>

#include <optional>

// The module key path of a company and product.
QString MeasureModuleKeyPath(const QString& company, const QString& product);

// The module key, opened (created) once at start-up and kept; absent until then, and for the
// whole run in the astronomy edition.
std::optional<RegistryKey>& MeasureModuleKey();

// Reads every persisted field of d from the key with its default and clamp, then rebuilds the
// label fonts. Values of another type or size give the default.
void LoadMeasureSettings(const RegistryKey& key, MeasureStyleDefaults& d = MeasureDefaults);
// Writes the style groups and the global switches but "HideMoving", "ShowSubobj" and the six
// statistic switches (their pages write those at once). Nothing without an open key.
void SaveMeasureSettings(const RegistryKey* key, const MeasureStyleDefaults& d = MeasureDefaults);
// Writes one switch at once (0 or 1), as the options pages do.
void WriteMeasureSwitch(const RegistryKey* key, const QString& name, bool on);

// The reading rules of single values: each gives the default when the value is missing or
// of another type or size.
uint32_t ReadRegDword(const RegistryKey& key, const QString& name, uint32_t def);
uint8_t ReadRegBool(const RegistryKey& key, const QString& name, uint8_t def);
uint8_t ReadRegByte(const RegistryKey& key, const QString& name, uint8_t def);
uint32_t ReadRegPenStyle(const RegistryKey& key, const QString& name, uint32_t def);
int32_t ReadRegPenWidth(const RegistryKey& key, const QString& name);
uint8_t ReadRegLabelPos(const RegistryKey& key, const QString& name);
// Takes an 8-byte QWORD (else keeps current), then the label-set rule of the mask type.
uint64_t ReadRegLabelMix(const RegistryKey& key, const QString& name, uint64_t current,
                         ShapeGeometryType maskType);
// The label-set rule alone: 2 becomes item 14 for types 17 and 19, 4 becomes item 21 for types
// 25 and 28, zero stays zero, anything else is masked to the items the type offers.
uint64_t ApplyLabelSetRule(uint64_t set, ShapeGeometryType maskType);
