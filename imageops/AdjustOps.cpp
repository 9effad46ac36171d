// The adjust dialogs' operations and slider tables.
#include "imageops/AdjustOps.h"

#include "imageops/ColorAdjust.h"
#include "imageops/ToneOps.h"
#include "platform/i18n/NumberText.h"

// Routes a dialog's values to the matching operation on the image, and supplies the colour sliders
// and the gamma conversion. The meaning of slider[] depends on kind, and gamma adjustment reads
// only v.gamma.
int ApplyAdjust(PackedDib* image, AdjustKind kind, const AdjustValues& v)
{
    if (!image)
        return 0;
    switch (kind) {
    case AdjustKind::BrightnessContrast:
        // Contrast works on the pixels that brightness has already changed, so the order matters.
        // The result is 1 even with both sliders at 0.
        AdjustDibBrightness(image, v.slider[0]);
        AdjustDibContrast(image, v.slider[1]);
        return 1;
    case AdjustKind::Color:
        return AdjustDibColor(image, v.model, v.slider[0], v.slider[1], v.slider[2]);
    case AdjustKind::Gamma:
        return AdjustDibGamma(image, v.gamma);
    case AdjustKind::Hms:
        AdjustDibHms(image, v.slider[0], v.slider[1], v.slider[2]);
        return 1;
    }
    return 0;
}

ColorModelSliders ColorSlidersOf(int32_t model)
{
    switch (model) {
    case ColorModelCmyk:
        return {{{{-100, 100, 10, 0}, {-100, 100, 10, 0}, {-100, 100, 10, 0}}}, {"C", "M", "Y"}};
    case ColorModelHsi:
        return {{{{-180, 180, 20, 0}, {-275, 275, 20, 0}, {-442, 442, 20, 0}}}, {"H", "S", "I"}};
    case ColorModelHls:
        // Names and ranges follow the order of slider[]: lightness comes second here, whereas HSI
        // has saturation second.
        return {{{{-180, 180, 20, 0}, {-100, 100, 10, 0}, {-100, 100, 10, 0}}}, {"H", "L", "S"}};
    default:
        return {{{{-100, 100, 10, 0}, {-100, 100, 10, 0}, {-100, 100, 10, 0}}}, {"R", "G", "B"}};
    }
}

QString GammaText(int32_t position)
{
    return FormatDecimal(position / 10.0, 1);
}

double GammaOfPosition(int32_t position)
{
    // The value the label shows, whatever notation the label is written in.
    return position / 10.0;
}
