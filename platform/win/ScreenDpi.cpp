// Reads the screen DPI once from Qt and scales sizes with Windows-style MulDiv rounding.
#include "platform/win/ScreenDpi.h"

#include <QGuiApplication>
#include <QScreen>

#include <climits>
#include <cmath>

// Sizes are converted between 96-DPI units, points and pixels by ratios of the DPI values in this
// shared record. Each function that uses the record calls InitScreenDpi first, so callers need no
// set-up step, and conversions go through MulDiv so that they round alike.
ScreenDpiRecord ScreenDpi;

void InitScreenDpi()
{
    if (ScreenDpi.initialised)
        return;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            ScreenDpi.horizontalDpi = int32_t(std::lround(screen->logicalDotsPerInchX()));
            ScreenDpi.verticalDpi = int32_t(std::lround(screen->logicalDotsPerInchY()));
        }
    }
    ScreenDpi.initialised = true;
}

int MulDiv(int n, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const int64_t product = int64_t(n) * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    // Rounding works on magnitudes and the sign goes back last: -5 * 1 / 2 becomes (5 + 1) / 2 =
    // 3, then -3.
    const uint64_t p = product < 0 ? uint64_t(-product) : uint64_t(product);
    // Widened before negating, because -INT_MIN does not fit an int.
    const uint64_t d = denominator < 0 ? uint64_t(-int64_t(denominator)) : uint64_t(denominator);
    const uint64_t q = (p + d / 2) / d; // halves round away from zero
    if (q > uint64_t(INT_MAX))
        return -1;
    return negative ? -int(q) : int(q);
}

int ScaleDpiX(int n)
{
    InitScreenDpi();
    return MulDiv(n, ScreenDpi.horizontalDpi, 96);
}

int ScaleDpiY(int n)
{
    InitScreenDpi();
    return MulDiv(n, ScreenDpi.verticalDpi, 96);
}

int PointsToPixelsY(int n)
{
    InitScreenDpi();
    // At 96 DPI, 9 points give 9 * 96 / 72 = 12 pixels.
    return MulDiv(n, ScreenDpi.verticalDpi, 72);
}

int PixelsToDpiUnitsX(int n)
{
    InitScreenDpi();
    return MulDiv(n, 96, ScreenDpi.horizontalDpi);
}

int PixelsToPointsY(int n)
{
    InitScreenDpi();
    return MulDiv(n, 72, ScreenDpi.verticalDpi);
}

bool IsHighDpi()
{
    InitScreenDpi();
    return ScreenDpi.horizontalDpi >= 144;
}
