// Start of the processing library: the program's allocator and the live frame feeds.
#include "platform/pixolan/Pixolan.h"
#include "platform/pixolan/ZivaLiveEdf.h"

#include <atomic>

namespace {

std::atomic<ZivaAlloc> Allocator{nullptr};

} // namespace

void ziva_init(ZivaAlloc alloc, ZivaFeed feeds[2])
{
    Allocator = alloc;
    if (feeds) {
        // The live stitcher is not offered; the live EDF object takes frames through its feed.
        feeds[0] = nullptr;
        feeds[1] = &pixolan_edf_feed;
    }
}

ZivaAlloc ziva_allocator()
{
    return Allocator;
}
