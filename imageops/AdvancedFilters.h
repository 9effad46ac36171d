// The processing library's filters as the advanced filter dialogs drive them: the sliders of
// each dialog and the library call their positions make.
#pragma once

#include "image/PackedDib.h"

#include <cstdint>
#include <vector>

enum class AdvancedFilter {
    Nlm,
    Bm3d,
    Bilateral,
    Clahe,
    UnsharpMask,
    Llc,
    EdgePreservingSmooth,
    DetailEnhance,
};

struct AdvancedSlider {
    int32_t id;      // the slider's control id
    int32_t labelId; // the value label beside it
    const char* caption;
    int32_t min;
    int32_t max;
    int32_t start;
};

struct AdvancedFilterSpec {
    const char* layoutKey; // the dialog layout's localisation key
    const char* caption;   // its caption
    std::vector<AdvancedSlider> sliders;
    // The denoisers wait for a timer before their first preview and have a "Defaults" button;
    // a strength of 1 means no filtering for them.
    bool denoiser;
    // The edge-preserving smoothing's mode radios ("Recursive", "Normalized Convolution").
    bool hasModes;
};

const AdvancedFilterSpec& AdvancedFilterSpecOf(AdvancedFilter filter);

// The arguments the slider positions make.
struct NlmArguments {
    float strength;
    int32_t templateWindow;
    int32_t searchWindow;
};
// Windows below 1 become 1; an even window is raised by 1.
NlmArguments NlmArgumentsOf(int32_t strength, int32_t templateWindow, int32_t searchWindow);

struct Bm3dArguments {
    float strength;
    int32_t block;
    int32_t search;
};
// Block: the smallest power of two above the template value (2 below 2); search: the search
// value when it exceeds the block, else block + 1.
Bm3dArguments Bm3dArgumentsOf(int32_t strength, int32_t templateWindow, int32_t searchWindow);

// The local colour correction's argument: 101 - strength.
int32_t LlcArgumentOf(int32_t strength);

// Values of a dialog: its slider positions in table order and, for the smoothing, whether
// "Recursive" is checked.
struct AdvancedValues {
    std::vector<int32_t> sliders;
    bool recursive = true;
    bool operator==(const AdvancedValues& o) const
    {
        return sliders == o.sliders && recursive == o.recursive;
    }
};
AdvancedValues DefaultAdvancedValues(AdvancedFilter filter);

// True when the values ask for no filtering (a denoiser at strength 1).
bool AdvancedFilterSkips(AdvancedFilter filter, const AdvancedValues& values);
// Makes the library call of the values on the image, in place; the library's result (0 or more
// done, -2 out of memory, other negative values failed; the image is unchanged then). A
// skipping denoiser makes no call and gives 0.
int RunAdvancedFilter(PackedDib* image, AdvancedFilter filter, const AdvancedValues& values);
