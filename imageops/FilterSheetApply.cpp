// The filter sheet's page filters over the dispatchers of the enhance, edge and morphology
// filters and the user's kernels.
#include "imageops/FilterSheetApply.h"

#include "imageops/Convolution.h"
#include "imageops/Enhance.h"
#include "imageops/Morphology.h"

namespace {

// Runs one page's filter on an image by checking the bit count, clamping the settings and passing
// them to the matching dispatcher. Kernel pages first look up the chosen kernel through
// SelectedKernel, then convolve with it or use it as a structuring element. The clamp is repeated
// here, so settings that did not come from the readers are held too.
bool Serves(const PackedDib* image)
{
    return image && (image->header.biBitCount == 8 || image->header.biBitCount == 24);
}

} // namespace

int ApplyEnhancePage(PackedDib* image, const EnhanceSettings& settings)
{
    if (!Serves(image))
        return 0;
    const EnhanceSettings s = Clamped(settings);
    // The arguments are nearly all plain integers, so a swapped pair would compile without
    // complaint; keep them in the declared order.
    return ApplyEnhanceFilter(image, s.structType, s.passes, s.strength, s.windowSize, s.medianRank,
                              s.filterType, s.localEqualize, s.equalizeSelection);
}

int ApplyEdgePage(PackedDib* image, const EdgeSettings& settings)
{
    if (!Serves(image))
        return 0;
    const EdgeSettings s = Clamped(settings);
    return ApplyEdgeFilter(image, s.structType, s.passes, s.strength, s.filterType);
}

int ApplyMorphPage(PackedDib* image, const MorphSettings& settings)
{
    if (!Serves(image))
        return 0;
    const MorphSettings s = Clamped(settings);
    return ApplyMorphFilter(image, image->header.biBitCount, s.passes, s.strength, s.structOne,
                            s.structTwo, s.filterType, s.threshold);
}

const OwnedKernel* SelectedKernel(const KernelPageSettings& s, const KernelList& convolution,
                                  const KernelList& elements)
{
    const KernelList& list = s.listType == 0 ? convolution : elements;
    const int32_t at = s.listType == 0 ? s.convolution : s.morphological;
    // The sign is tested before the cast to an unsigned size. An empty list gives null even for
    // position 0.
    if (at < 0 || size_t(at) >= list.size())
        return nullptr;
    return &list[size_t(at)];
}

int ApplyKernelPage(PackedDib* image, const KernelPageSettings& settings,
                    const KernelList& convolution, const KernelList& elements)
{
    if (!Serves(image))
        return 0;
    const KernelPageSettings s = Clamped(settings);
    const OwnedKernel* selected = SelectedKernel(s, convolution, elements);
    if (!selected)
        return 0;
    const KERNAL k = selected->kernel();
    // Strength only matters for convolution; the element operations below take the passes alone.
    if (s.listType == 0)
        return ConvolveDib(image, k, s.passes, s.strength);
    // Serves has let through 8 and 24 bits only, so not grey means 24.
    const bool grey = image->header.biBitCount == 8;
    switch (s.operation) {
    case 0:
        return grey ? ErodeDib8(image, k.points, k.pointCount, s.passes)
                    : ErodeDib24(image, k.points, k.pointCount, s.passes);
    case 1:
        return grey ? DilateDib8(image, k.points, k.pointCount, s.passes)
                    : DilateDib24(image, k.points, k.pointCount, s.passes);
    case 2:
        return grey ? OpenDib8(image, k, s.passes) : OpenDib24(image, k, s.passes);
    case 3:
        return grey ? CloseDib8(image, k, s.passes) : CloseDib24(image, k, s.passes);
    // Clamped has held the operation to 0..3, so the cases above cover it.
    default:
        return 0;
    }
}
