// The capture library's calls on an open source (camera, video file or stream) by its 64-bit
// handle.
#pragma once

#include "platform/tesvik/TesvikFrame.h"

#include <cstdint>

struct CaptureDevice;
struct TesvikCapability;

// The capture handle of a live, playback or SER window; 0 is no handle. HRESULTs are
// negative on failure. Until a source is open on a handle every call answers for "nothing
// there": no source, nothing to grab, nothing drawn, E_UNEXPECTED.
using TesvikHandle = uint64_t;

inline constexpr int32_t TesvikUnexpected = int32_t(0x8000FFFFu); // E_UNEXPECTED
inline constexpr int32_t TesvikInvalidArg = int32_t(0x80070057u);  // E_INVALIDARG

// Opening: a capture device (SDK camera, network camera, V4L2 device, or a stream or URL of
// kind 5 or 6) or a video file, reporting to the view window; 0 when it cannot be opened. Nothing
// streams before tesvik_start.
TesvikHandle tesvik_device(uint64_t frameWindow, uint64_t viewWindow, const CaptureDevice* device);
TesvikHandle tesvik_file(uint64_t frameWindow, uint64_t viewWindow, const char16_t* path);
// Trigger mode 0..2 and sub-mode before the start (SDK cameras with trigger).
int32_t tesvik_put_trigger(TesvikHandle handle, int32_t mode, int32_t subMode);
// Starts streaming; negative HRESULT when the source does not start.
int32_t tesvik_start(TesvikHandle handle, const void* roiPresets);
// Stops streaming; code is the camera event that ended it (0: asked to).
int32_t tesvik_stop(TesvikHandle handle, int32_t code);
// 0 closed, 1 running, 2 paused, 3 stopped.
int32_t tesvik_get_state(TesvikHandle handle);
// 2 freezes the picture (a file pauses), 1 lets it run again; HRESULT.
int32_t tesvik_put_state(TesvikHandle handle, int32_t state);
// Non-zero when the size is known.
int32_t tesvik_video_size(TesvikHandle handle, int32_t* width, int32_t* height);
int32_t tesvik_still_size(TesvikHandle handle, int32_t* width, int32_t* height);
// Non-zero while an SDK camera's frames come through the camera's own image processor.
int32_t tesvik_en_isp(TesvikHandle handle);
int32_t tesvik_put_size(TesvikHandle handle, int32_t width, int32_t height);
// A video device's ROI in pixels of its current format (HRESULT); putting width and height 0
// returns to the whole picture. Sources without an ROI refuse with E_NOTIMPL.
int32_t tesvik_get_roi(TesvikHandle handle, int32_t* x, int32_t* y, int32_t* width,
                       int32_t* height);
int32_t tesvik_put_roi(TesvikHandle handle, int32_t x, int32_t y, int32_t width, int32_t height);
// How a video device mirrors its picture: bit 0 horizontally, bit 1 vertically (0 for others).
int32_t tesvik_get_flip(TesvikHandle handle);
// Preview (still 0) resolution by index; ROI rectangles per resolution may be null. Non-zero
// when the source runs at that resolution afterwards.
int32_t tesvik_put_esize(TesvikHandle handle, uint32_t index, int32_t still, const void* rects);
// Non-zero when the source takes stills apart from its stream in sizes of its own.
int32_t tesvik_has_still(TesvikHandle handle);
// The sizes the source streams in (or takes stills in): *list gets an array of 80-byte
// entries (width at byte 4, height at byte 8, the format code at byte 16) and the count is
// returned; 0 leaves *list null. The array is freed with tesvik_free_capability.
int32_t tesvik_get_capability(TesvikHandle handle, TesvikCapability** list);
int32_t tesvik_get_still_capability(TesvikHandle handle, TesvikCapability** list);
void tesvik_free_capability(TesvikCapability* list);
// Copies the newest frame (still 0) or the delivered still (still 1) into buffer as a 40-byte
// bitmap header and bottom-up rows (format 0: 24-bit; 2: deep colour, 3 x the camera's bit
// depth; 1: the raw mosaic, packed rows of one sample a site, the bit depth as bit count and the
// mosaic's code for the stored row order as compression; 1 and 2 only while the source streams
// in that capture format, a still then as the camera took it in that format);
// frameInfo (40 bytes, may be null) gets width, height, flag (0x2: time stamp and number valid),
// number and time stamp. Non-zero on success. The whole frame is returned; the caller cuts its
// margins.
int32_t tesvik_grab(TesvikHandle handle, void* buffer, void* frameInfo, uint32_t bufferSize,
                    int32_t format, int32_t still, int32_t left, int32_t top, int32_t right,
                    int32_t bottom);
// Asks for a still; non-zero when accepted. Completion posts the still-done message with mode
// as lParam and wParam 0, or, when the camera signalled a still that could not be taken from it,
// the reason (an HRESULT) as wParam. raw: the still is wanted as the raw mosaic (only while the
// source streams RAW).
int32_t tesvik_grab_still(TesvikHandle handle, int32_t raw, int32_t mode);
// Gives up the still asked for: a still that comes later is dropped and posts nothing, and the
// source takes a new request. Non-zero when a request was on its way.
int32_t tesvik_cancel_still(TesvikHandle handle);
// Releases the source (stops it first).
void tesvik_free(TesvikHandle handle);

// The live road: the newest frame of the source for display (null when none); taking it ends
// the pending frame notice, so at most one is ever queued.
TesvikFramePtr tesvik_take_frame(TesvikHandle handle);
// Frames the source delivered and notices the program took, since it opened.
struct TesvikFrameCounts {
    uint64_t delivered = 0;
    uint64_t taken = 0;
};
TesvikFrameCounts tesvik_frame_counts(TesvikHandle handle);

// Source state: a source is open, previewing, recording, broadcasting (0 or 1).
int32_t tesvik_fsource(TesvikHandle handle);
int32_t tesvik_fpreviewing(TesvikHandle handle);
int32_t tesvik_fcapturing(TesvikHandle handle);
int32_t tesvik_fbroadcasting(TesvikHandle handle);

// The capture format grabs take (0 RGB24, 1 RAW, 2 RGB48); an SDK camera that has raw output
// streams in that format from now on (the stream restarts). HRESULT: E_FAIL when the source
// cannot give frames in it.
int32_t tesvik_put_capture(TesvikHandle handle, int32_t format);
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
int32_t tesvik_put_pos(TesvikHandle handle, int64_t position);
int32_t tesvik_step(TesvikHandle handle);
int32_t tasvik_update_state(TesvikHandle handle, int32_t what);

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
// The source's live frames as their negative: the switch (0 or 1; 0 for an unknown handle)
// and setting it (E_UNEXPECTED for an unknown handle).
int32_t tesvik_get_negative(TesvikHandle handle);
int32_t tesvik_put_negative(TesvikHandle handle, int32_t on);

// Dark-field and flat-field correction of a source's live frames by the library itself:
// whether it is on, whether a correction frame exists, on/off (only with a frame), averaging
// the next frames (1..255) into a new one, and the frame as a 24-bit bitmap file (UTF-8 name;
// import E_INVALIDARG for a file of another kind or size than the live frames, E_FAIL when it
// cannot be read; export E_UNEXPECTED without a frame). 0 (or false) for an unknown handle.
int32_t tesvik_is_dfc(TesvikHandle handle);
int32_t tesvik_has_dfc(TesvikHandle handle);
int32_t tesvik_dfc_enable(TesvikHandle handle, bool on);
int32_t tesvik_dfc_once(TesvikHandle handle, int32_t frames);
int32_t tesvik_dfc_import(TesvikHandle handle, const char* path);
int32_t tesvik_dfc_export(TesvikHandle handle, const char* path);
int32_t tesvik_is_ffc(TesvikHandle handle);
int32_t tesvik_has_ffc(TesvikHandle handle);
int32_t tesvik_ffc_enable(TesvikHandle handle, bool on);
int32_t tesvik_ffc_once(TesvikHandle handle, int32_t frames);
int32_t tesvik_ffc_import(TesvikHandle handle, const char* path);
int32_t tesvik_ffc_export(TesvikHandle handle, const char* path);

// 16-bit RGB samples (three per point) at count points (x, y pairs) of the live image; the
// count read, or negative.
int32_t tesvik_get_pixel(TesvikHandle handle, const int32_t* points, int32_t count,
                         uint16_t* samples, uint16_t* maximum);

// Sets (flag non-zero) or removes the frame callback (TesvikFrame.h). Removing waits for a
// call in progress, so the context may be freed once it returns. 0, or negative when the
// handle names no source.
int32_t tesvik_frame_pre(TesvikHandle handle, int32_t flag, TesvikFrameCallback callback,
                         void* context);

// Hooks frame in/out (TesvikFrame.h): with a callback, each live frame goes to it instead of
// the window, and frameReturn[0] and [1] receive the out function and its context, through
// which the hooker hands back the picture to show; the out function may be called from any
// thread, also after the source is gone (it then does nothing). With a null callback the
// frames go to the window again; this waits for a call in progress, so the context may be
// freed once it returns, and frameReturn (when given) is cleared. 0, or negative when the
// handle names no source.
int32_t tesvik_frame_inout(TesvikHandle handle, TesvikFrameIn callback, void* context,
                           void** frameReturn);

// Broadcasting: the source's live video served as an RTSP stream,
// rtsp://<address>:<port>/live. tesvik_put_broadcast_address sets where later broadcasts
// listen (UTF-16 address, "0.0.0.0" for every network of the machine). A chosen stream to open
// (false when none): the program's chooser asks the user (window: the dialog's owner).
using TesvikBroadcastChooser = bool (*)(uint64_t window, char16_t* url, int32_t capacity);
void tesvik_put_broadcast_chooser(TesvikBroadcastChooser chooser);
void tesvik_put_broadcast_address(const char16_t* address, int32_t port);
bool tesvik_open_broadcat(uint64_t window, char16_t* url, int32_t capacity);
// 0 when the broadcast runs; negative when it could not start (tesvik_broadcast_error says why).
int32_t tesvik_start_broadcast(TesvikHandle handle);
int32_t tesvik_stop_broadcast(TesvikHandle handle);
// The address viewers open (1), or 0 when the source does not broadcast.
int32_t tesvik_broadcast_url(TesvikHandle handle, char16_t* url, int32_t capacity);
// Why the last start failed, in English; its length.
int32_t tesvik_broadcast_error(char16_t* text, int32_t capacity);

// Service settings.
void tesvik_factorymode(int32_t flag);
int32_t tesvik_get_framerate();
void tesvik_set_framerate(int32_t value);
