// Start of the processing library: the program's allocator and the live frame feeds.
#include "platform/pixolan/Pixolan.h"

#include <atomic>

namespace {

std::atomic<ZivaAlloc> Allocator{nullptr};

} // namespace

void ziva_init(ZivaAlloc alloc, ZivaFeed feeds[2])
{
    Allocator = alloc;
    if (feeds) {
        // The live stitcher and the live EDF object join with multi-image processing.
        feeds[0] = nullptr;
        feeds[1] = nullptr;
    }
}

ZivaAlloc ziva_allocator()
{
    return Allocator;
}
