// The adjustments of the adjust dialogs (brightness/contrast, colour, gamma, highlight/midtone/
// shadow) as one call with all of a dialog's values, and the sliders those dialogs show.
#pragma once

#include "image/PackedDib.h"

#include <QString>

#include <array>
#include <cstdint>

enum class AdjustKind { BrightnessContrast, Color, Gamma, Hms };

// The values of one dialog: up to three slider positions, the colour model of the colour
// dialog and the gamma of the gamma dialog.
struct AdjustValues {
    std::array<int32_t, 3> slider{0, 0, 0};
    int32_t model = 0;
    double gamma = 1.0;
    bool operator==(const AdjustValues& o) const
    {
        return slider == o.slider && model == o.model && gamma == o.gamma;
    }
};

// Applies the adjustment with all values to the image: brightness then contrast; the colour
// shift in the model; gamma; highlight, midtone and shadow. 1 when the image was changed,
// 0 when the operation made no change (gamma 1.0) or refused the image.
int ApplyAdjust(PackedDib* image, AdjustKind kind, const AdjustValues& values);

// A slider: its range, tick step and start position.
struct AdjustSlider {
    int32_t min;
    int32_t max;
    int32_t tick;
    int32_t start;
};

// The three sliders of the colour dialog and their name labels by model (0 RGB, 1 CMYK,
// 2 HSI, 3 HLS); an unknown model gives RGB's.
struct ColorModelSliders {
    std::array<AdjustSlider, 3> sliders;
    std::array<const char*, 3> names;
};
ColorModelSliders ColorSlidersOf(int32_t model);

// Gamma positions 0..30: the text "p / 10" with one decimal, and the gamma it stands for.
inline constexpr int32_t GammaPositions = 30;
inline constexpr int32_t GammaStartPosition = 10;
QString GammaText(int32_t position);
double GammaOfPosition(int32_t position);
