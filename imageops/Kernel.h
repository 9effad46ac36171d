// KERNAL, the kernel record of convolution and morphology, and the built-in kernel library.
#pragma once

#include <cstdint>

// Offset of a kernel sample from the anchor: dx to the right, dy upward
// (towards the top of the displayed image, that is towards higher stored rows).
struct KernelPoint {
    int32_t dx;
    int32_t dy;
};
static_assert(sizeof(KernelPoint) == 8);

// A kernel or structuring element. The arrays are not owned: built-in records
// point into constant library data, kernels from files into their list's storage.
struct KERNAL {
    int32_t width;
    int32_t height;
    int32_t anchorX; // column of the anchor from the left
    int32_t anchorY; // row of the anchor from the top
    int32_t pointCount;
    int32_t bias; // added after the strength blend
    const KernelPoint* points;
    const char16_t* name;
    const int32_t* weights; // all 0 for structuring elements
};

// Number of indexed records of the built-in library.
constexpr int PredefinedKernelCount = 45;

// The built-in record of index 0..44, null for any other index.
const KERNAL* GetPredefinedKernel(int index);
// "gauss 3x3", "gauss 5x5", "gauss 7x7" by size index 0..2 (the Enhance page's own kernels).
const KERNAL* GetGaussKernel(int sizeIndex);
// The indexed record whose name is name, null when there is none.
const KERNAL* FindPredefinedKernel(const char16_t* name);

// Indexes of the built-in records the dispatchers use.
enum PredefinedKernelIndex : int {
    KernelCircle3 = 0,
    KernelCircle5 = 1,
    KernelCircle7 = 2,
    KernelCircle11 = 3,
    KernelColumn1x3 = 4,
    KernelCross3 = 5,
    KernelHipass3 = 6,
    KernelHigauss5 = 9,
    KernelHorzedge3 = 12,
    KernelLaplace3 = 15,
    KernelLopass3 = 18,
    KernelRing3 = 21,
    KernelRow3x1 = 24,
    KernelSculpt = 27,
    KernelSquare2 = 28,
    KernelSquare3 = 29,
    KernelTophat3 = 32,
    KernelUnsharp3 = 35,
    KernelVariance3 = 38,
    KernelVertedge3 = 39,
    KernelWell3 = 42,
};

// Sum of the weights (the normalisation divisor when not 0).
int64_t KernelWeightSum(const KERNAL& kernel);
