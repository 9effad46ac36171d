// The long-exposure countdown of the status bar: its time text and percent.
#pragma once

#include <QString>

#include <cstdint>

// "elapsed / length" in tenths of a second, the form growing with the length; with several
// frames the length is followed by mul and the frame count in parentheses.
QString ExposureProgressText(uint32_t elapsedTenths, uint32_t lengthTenths, int32_t frames,
                             const QString& mul);
// Percent of the whole countdown (the length times the frames) that has passed.
int32_t ExposureProgressPercent(uint32_t elapsedTenths, uint32_t lengthTenths, int32_t frames);
