// The capture library's calls on an open source (camera, video file or stream) by its 64-bit
// handle.
#pragma once

#include <cstdint>

// The capture handle of a live, playback or SER window; 0 is no handle. HRESULTs are
// negative on failure. Until a source is open on a handle every call answers for "nothing
// there": no source, nothing to grab, nothing drawn, E_UNEXPECTED.
using TesvikHandle = uint64_t;

inline constexpr int32_t TesvikUnexpected = int32_t(0x8000FFFFu); // E_UNEXPECTED

// Source state: a source is open, previewing, recording, broadcasting (0 or 1).
int32_t tesvik_fsource(TesvikHandle handle);
int32_t tesvik_fpreviewing(TesvikHandle handle);
int32_t tesvik_fcapturing(TesvikHandle handle);
int32_t tesvik_fbroadcasting(TesvikHandle handle);

// A frame in that capture format, or a still, can be grabbed now.
int32_t tesvik_can_grab(TesvikHandle handle, int32_t format);
int32_t tesvik_can_grab_still(TesvikHandle handle);

// Drawing into the view's window. Direct: 0 when a frame was drawn into the render target
// (a QPainter*) at the destination rectangle (four int32: left, top, right, bottom).
int32_t tesvik_draw_dx(TesvikHandle handle, int32_t reserved, void* target,
                       const int32_t* destination, int32_t liveWidth, int32_t liveHeight);
// Buffered: the record of two destination and one source rectangle pointers, live size and
// zoom; 1 when nothing was drawn.
struct TesvikDrawRecord {
    const int32_t* destination;
    const int32_t* destinationClip;
    const int32_t* source;
    int32_t liveWidth;
    int32_t liveHeight;
    int32_t zoomNumerator;
    int32_t zoomDenominator;
    int32_t flag;
    int32_t reserved;
};
int32_t tesvik_draw_gdi(TesvikHandle handle, void* painter, const TesvikDrawRecord* record);
// Non-zero: the window draws through the buffered path.
int32_t tesvik_draw_buffered(TesvikHandle handle);
// The drawing targets the library may draw into from its own context, till withdrawn.
int32_t tesvik_init_dx(TesvikHandle handle, void* const targets[5]);
int32_t tesvik_fini_dx(TesvikHandle handle, int32_t deep);

// Playback: speed step -4..4 (0 normal), seekable duration, position, one frame, refresh.
int32_t tesvik_get_speed(TesvikHandle handle, int32_t* step);
int32_t tesvik_put_speed(TesvikHandle handle, int32_t step);
int32_t tesvik_get_seek(TesvikHandle handle, int64_t* duration, int32_t reserved);
int64_t tesvik_get_pos(TesvikHandle handle);
int32_t tesvik_step(TesvikHandle handle);
int32_t tasvik_update_state(TesvikHandle handle, int32_t what);

// Watermark and marker moves (pixels, or thousandths of a degree); non-zero when present.
int32_t tesvik_water_can(TesvikHandle handle);
int32_t tesvik_water_move(TesvikHandle handle, int32_t dx, int32_t dy);
int32_t tesvik_water_rotate(TesvikHandle handle, int32_t milliDegrees);
int32_t tesvik_markergeo_can(TesvikHandle handle);
int32_t tesvik_markergeo_move(TesvikHandle handle, int32_t dx, int32_t dy);

// Vendor property sets of UVC devices; HRESULT.
int32_t tesvik_get_fbs(TesvikHandle handle, int32_t id, int32_t* value);
int32_t tesvik_get_his(TesvikHandle handle, int32_t id, int32_t* value);
int32_t tesvik_get_sam(TesvikHandle handle, int32_t id, int32_t* value);
int32_t tesvik_put_fbs(TesvikHandle handle, int32_t id, int32_t value);
int32_t tesvik_put_his(TesvikHandle handle, int32_t id, int32_t value);
int32_t tesvik_put_sam(TesvikHandle handle, int32_t id, int32_t value);

// An interface of the source (the SDK's camera object), or null.
void* tesvik_get_interface(TesvikHandle handle, int32_t interfaceId);

// Dark- and flat-field calibrations of the source exist.
int32_t tesvik_has_dfc(TesvikHandle handle);
int32_t tesvik_has_ffc(TesvikHandle handle);

// 16-bit RGB samples (three per point) at count points (x, y pairs) of the live image; the
// count read, or negative.
int32_t tesvik_get_pixel(TesvikHandle handle, const int32_t* points, int32_t count,
                         uint16_t* samples, uint16_t* maximum);

// Sets (flag non-zero) or removes the frame callback.
using TesvikFrameCallback = void (*)(void* context, const void* frame);
int32_t tesvik_frame_pre(TesvikHandle handle, int32_t flag, TesvikFrameCallback callback,
                         void* context);

// Broadcasting: a chosen stream (false when none); start; stop.
bool tesvik_open_broadcat(uint64_t window, char16_t* url, int32_t capacity);
int32_t tesvik_start_broadcast(TesvikHandle handle);
int32_t tesvik_stop_broadcast(TesvikHandle handle);

// Service settings.
void tesvik_factorymode(int32_t flag);
int32_t tesvik_get_framerate();
void tesvik_set_framerate(int32_t value);
