// The DPI of the Capture preferences page as a header resolution.
#include "image/CaptureDpi.h"

#include "image/ImageServices.h"
#include "image/PrintResolution.h"

int32_t CapturePixelsPerMetre()
{
    const int32_t dpi =
        ImageProfileInt(QStringLiteral("Settings"), QStringLiteral("CaptureDPI"), 0);
    return dpi > 0 ? PixelsPerMetreOfDpi(dpi) : 0;
}

void ApplyCaptureDpi(PackedDib* image)
{
    if (!image)
        return;
    const int32_t ppm = CapturePixelsPerMetre();
    image->header.biXPelsPerMeter = ppm;
    image->header.biYPelsPerMeter = ppm;
}
