// What an image view asks of its open automatic counting dialog (the dialog lives above the
// view's library and installs itself through ViewServices::createCountAutoDialog).
#pragma once

#include <cstdint>

class CountDialogLink {
public:
    // The open tool window: none, the colour cube, or the histogram (RGB or HSV).
    enum class Tool { None, ColorCube, HistogramRgb, HistogramHsv };
    virtual Tool OpenTool() const = 0;
    // The colour under the mouse for the tool window's read-out (c0 < 0: outside the image).
    virtual void ShowPixelColor(int32_t c0, int32_t c1, int32_t c2) = 0;
    // A click on the image with the colour cube open: one more sample.
    virtual void AddColorSample(const int32_t reading[3]) = 0;

protected:
    ~CountDialogLink() = default;
};
