// The live window's status texts for its picture size and its active calibration.
#pragma once

#include <QString>

#include <cstdint>

// "<width> <mul> <height>"; empty without a picture.
QString FormatLiveSizeStatus(int32_t width, int32_t height, const QString& mul);

struct LiveCalibrationText {
    bool active = false; // an active entry with a name
    QString name;
    double resolution = 0; // pixels per metre
    double unitRatio = 0;  // units per metre of the current length unit; 0 or less: metres
    QString unitAbbreviation;
    uint32_t decimals = 2;
};

// "<pixel>: <n/a>" without an entry; else the entry's name and its pixels per unit.
QString FormatCalibrationStatus(const LiveCalibrationText& c, const QString& pixelLabel,
                                const QString& naLabel);

// "<t>.<t><unit>": tenths of a degree Celsius shown in Celsius, or in Fahrenheit.
QString FormatTemperatureStatus(int16_t tenths, bool celsius, const QString& celsiusUnit,
                                const QString& fahrenheitUnit);

// The offsets pane: marker offset, watermark offset and the watermark's angle (thousandths of a
// degree) filled into the translated pattern ("ids_videomarker": %1 the marker's pair, %2 the
// watermark's, %3 the angle).
QString FormatOverlayOffsetsStatus(const QString& pattern, int32_t markerX, int32_t markerY,
                                   int32_t waterX, int32_t waterY, int32_t milliDegrees);
