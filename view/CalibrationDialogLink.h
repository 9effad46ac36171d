// What an image view asks of its open calibration dialog.
#pragma once

#include <QString>

class CalibrationDialogLink {
public:
    virtual ~CalibrationDialogLink() = default;
    // The line changed (end points in image pixels).
    virtual void SetMeasuredLine(double x1, double y1, double x2, double y2) = 0;
    // The label drawn beside the line: pixel distance and typed length; empty without a unit.
    virtual QString FormatCalibration() const = 0;
    // 0 square handles at the ends, 1 guides across the view through both ends.
    virtual int EndPointStyle() const = 0;
};
