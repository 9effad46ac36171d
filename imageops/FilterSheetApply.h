// What the filter sheet runs on an image: the filter of one page with that page's settings.
#pragma once

#include "image/PackedDib.h"
#include "imageops/FilterSettings.h"
#include "imageops/KernelList.h"

// The page filters, in place on 8- and 24-bit images. 1 when the filter ran and changed the
// image, 0 when it did nothing (another bit count, a choice without an operation, a kernel
// position outside its list); the image is left as it was then.
int ApplyEnhancePage(PackedDib* image, const EnhanceSettings& s);
int ApplyEdgePage(PackedDib* image, const EdgeSettings& s);
int ApplyMorphPage(PackedDib* image, const MorphSettings& s);
// With the convolution list, ConvolveDib with the kernel at the convolution position; with the
// element list, erosion, dilation, opening or closing with the element at its position.
int ApplyKernelPage(PackedDib* image, const KernelPageSettings& s, const KernelList& convolution,
                    const KernelList& elements);

// The kernel a kernel page's settings select; null when its position is outside its list.
const OwnedKernel* SelectedKernel(const KernelPageSettings& s, const KernelList& convolution,
                                  const KernelList& elements);
