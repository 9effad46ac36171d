// Start of the processing library: the program's allocator and the live frame feeds.
#include "platform/pixolan/Pixolan.h"
#include "platform/pixolan/ZivaLiveEdf.h"
#include "platform/pixolan/ZivaLiveStitch.h"

#include <atomic>

namespace {

std::atomic<ZivaAlloc> Allocator{nullptr};

} // namespace

void ziva_init(ZivaAlloc alloc, ZivaFeed feeds[2])
{
    Allocator = alloc;
    if (feeds) {
        feeds[0] = &pixolan_stitch_feed;
        feeds[1] = &pixolan_edf_feed;
    }
}

ZivaAlloc ziva_allocator()
{
    return Allocator;
}
