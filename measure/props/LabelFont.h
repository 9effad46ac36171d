// The label fonts of the two drawing roads, rebuilt from the label font size.
#pragma once

#include "measure/props/MeasureStyleDefaults.h"

// Rebuilds labelFont (device road: height -MulDiv(Label_FontSize, dpiY, 72), weight 400) and
// labelTextFormat (screen road: Label_FontSize in points, as a float pixel size) with the face
// of the program's interface font. Returns the new text format (may be empty).
const std::optional<D2DTextFormat>& RecreateLabelFont(MeasureStyleDefaults& d = MeasureDefaults);
