// The capture library's per-source calls that no source answers yet (drawing into a window,
// vendor property sets, broadcasting).
#include "platform/tesvik/TesvikSource.h"

#include <atomic>

namespace {

std::atomic<int32_t> FrameRate{0};
std::atomic<int32_t> FactoryMode{0};

} // namespace

int32_t tesvik_fbroadcasting(TesvikHandle)
{
    return 0;
}

int32_t tesvik_draw_dx(TesvikHandle, int32_t, void*, const int32_t*, int32_t, int32_t)
{
    return TesvikUnexpected;
}

int32_t tesvik_draw_gdi(TesvikHandle, void*, const TesvikDrawRecord*)
{
    return 1;
}
int32_t tesvik_draw_buffered(TesvikHandle)
{
    return 0;
}
int32_t tesvik_init_dx(TesvikHandle, void* const[5])
{
    return TesvikUnexpected;
}
int32_t tesvik_fini_dx(TesvikHandle, int32_t)
{
    return 0;
}

int32_t tesvik_get_fbs(TesvikHandle, int32_t, int32_t*)
{
    return TesvikUnexpected;
}
int32_t tesvik_get_his(TesvikHandle, int32_t, int32_t*)
{
    return TesvikUnexpected;
}
int32_t tesvik_get_sam(TesvikHandle, int32_t, int32_t*)
{
    return TesvikUnexpected;
}
int32_t tesvik_put_fbs(TesvikHandle, int32_t, int32_t)
{
    return TesvikUnexpected;
}
int32_t tesvik_put_his(TesvikHandle, int32_t, int32_t)
{
    return TesvikUnexpected;
}
int32_t tesvik_put_sam(TesvikHandle, int32_t, int32_t)
{
    return TesvikUnexpected;
}
int32_t tesvik_has_dfc(TesvikHandle)
{
    return 0;
}
int32_t tesvik_has_ffc(TesvikHandle)
{
    return 0;
}

int32_t tesvik_get_pixel(TesvikHandle, const int32_t*, int32_t, uint16_t*, uint16_t*)
{
    return -1;
}

int32_t tesvik_frame_pre(TesvikHandle, int32_t, TesvikFrameCallback, void*)
{
    return TesvikUnexpected;
}

bool tesvik_open_broadcat(uint64_t, char16_t* url, int32_t capacity)
{
    if (url && capacity > 0)
        url[0] = 0;
    return false;
}

int32_t tesvik_start_broadcast(TesvikHandle)
{
    return TesvikUnexpected;
}
int32_t tesvik_stop_broadcast(TesvikHandle)
{
    return TesvikUnexpected;
}
void tesvik_factorymode(int32_t flag)
{
    FactoryMode = flag;
}
int32_t tesvik_get_framerate()
{
    return FrameRate;
}
void tesvik_set_framerate(int32_t value)
{
    FrameRate = value;
}
