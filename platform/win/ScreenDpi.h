// The screen's DPI, read once, and the scaling of 96-DPI sizes to screen pixels.
#pragma once

#include <cstdint>

// One program-wide record. The DPI members start at 96 so every scale is the
// identity until the screen has been asked, and stays so if it cannot be.
struct ScreenDpiRecord {
    int32_t horizontalDpi = 96;
    int32_t verticalDpi = 96;
    bool initialised = false;
};

extern ScreenDpiRecord ScreenDpi;

// Asks the screen on the first call only; later calls do nothing. Without a
// GUI application or a screen the values stay 96 and the screen is not asked
// again.
void InitScreenDpi();

// n * numerator / denominator with a 64-bit product, rounded to the nearest
// integer with halves away from zero; -1 for a zero denominator or a result
// outside the int range.
int MulDiv(int n, int numerator, int denominator);

int ScaleDpiX(int n);       // 96-DPI size to screen pixels, horizontal DPI
int ScaleDpiY(int n);       // 96-DPI size to screen pixels, vertical DPI
int PointsToPixelsY(int n); // points (1/72 inch) to screen pixels
int PixelsToDpiUnitsX(int n);
int PixelsToPointsY(int n);

// 150 % scaling and above.
bool IsHighDpi();
