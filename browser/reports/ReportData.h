// What a report is made of: the images in report order, one measurement table per image, the
// column layout that decides which cells are report columns, and the unit texts.
#pragma once

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

inline constexpr int32_t kReportPositions = 128;

// One row of the measurement list: the text of every layout position (0 is the row number).
using ReportRow = std::array<QString, kReportPositions>;

struct ReportTable {
    std::vector<ReportRow> rows;
    bool calibrated = false;
};

// The measurement list's column layout as reports see it: a position is a report column when it
// is visible and has a column kind (position 0 only needs to be visible).
struct ReportColumns {
    std::array<bool, kReportPositions> isReportColumn{};
    std::array<QString, kReportPositions> header;

    // The positions of the report columns, in order (report column c is element c - 1).
    std::vector<int32_t> Positions() const;
};

struct ReportUnits {
    // The length unit of the current calibration and the pixel unit (name, display symbol).
    QString calibratedName, calibratedSymbol;
    QString pixelName, pixelSymbol;
    QString square;                      // appended to a length unit for areas
    int32_t angleUnit = 1;               // 0 radians, 1 degrees, 2 multiples of pi
    std::array<QString, 3> angleNames;   // "ids_angle0".."ids_angle2"
    std::array<QString, 3> angleSymbols; // "ids_anglesym0".."ids_anglesym2"
};

// One picture of a report made on the report's worker, so that converting a large picture
// never holds the window still and Cancel reaches it; stopped() tells that the user cancelled.
// A null image when stopped or when the picture could not be made.
using ReportPictureMaker = std::function<QImage(const std::function<bool()>& stopped)>;

struct ReportData {
    std::vector<QImage> images;
    // Pictures still to be made, in report order after images: MakePictures turns them into
    // images before the report is written.
    std::vector<ReportPictureMaker> pictureMakers;
    std::vector<ReportTable> tables;
    ReportColumns columns;
    ReportUnits units;

    size_t TotalRows() const;
    // Makes the pending pictures; false when stopped or when one could not be made (the
    // pictures made so far are kept).
    bool MakePictures(const std::function<bool()>& stopped);
};
