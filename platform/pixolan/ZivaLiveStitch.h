// The processing library's live stitcher: it places the frames of a running camera on a canvas
// that grows with the field the user moves over, on a thread of its own.
#pragma once

#include "image/PackedDib.h"

#include <cstdint>

// Placement states handed to the data callback.
namespace StitchState {
inline constexpr int32_t Placed = 1;    // the frame matched its neighbour and was placed
inline constexpr int32_t Searching = 2; // the last frames matched nothing; still looking
inline constexpr int32_t Lost = 3;      // many frames in a row matched nothing
inline constexpr int32_t Weak = 4;      // placed on a weak match (or found again on the canvas)
} // namespace StitchState

// Codes of the status callback: 1 failure, 2 no memory, 4 the canvas reached its size limit
// (all three end the stitcher's thread); 3 the canvas is being expanded, 0 it is done.
namespace StitchStatus {
inline constexpr int32_t Failed = 1;
inline constexpr int32_t NoMemory = 2;
inline constexpr int32_t Expanding = 3;
inline constexpr int32_t TooLarge = 4;
} // namespace StitchStatus

// Told after every frame, on the stitcher's thread: the canvas size, the frame's lower-left
// corner (x from the left, y from the canvas bottom), its state, the match quality 0..1, and
// whether the canvas content changed or the canvas was resized. Arguments 2, 3, 6, 7 and 8
// carry the frame size and the number of frames placed (informational).
using PixolanStitchData = void (*)(void* context, int32_t frameWidth, int32_t frameHeight,
                                   int32_t canvasWidth, int32_t canvasHeight, int32_t placed,
                                   int32_t reserved, int32_t reserved2, int32_t x, int32_t y,
                                   int32_t state, float fraction, uint8_t changed, uint8_t resized);
using PixolanStitchStatus = void (*)(void* context, int32_t code);

// A new stitcher for frames of w x h pixels. flag asks for finer matching (cameras whose
// pictures carry little noise); background 0 checker pattern, 1 white, 2 black for the canvas
// not yet covered. Null on bad arguments or no memory.
void* pixolan_stitch_new(int32_t flag, int32_t w, int32_t h, int32_t background,
                         PixolanStitchData data, PixolanStitchStatus status, void* context);
// Starts the stitching thread; frames fed before are ignored.
int32_t pixolan_stitch_start(void* object);
// The frame feed (also handed out by ziva_init): rows of 24- or 32-bit pixels, each row padded
// to 4 bytes, top row first when flags bit 0 is set. Frames of another size than the
// stitcher's are ignored. The newest frame waits while the thread is busy; older waiting
// frames are dropped. Never blocks on the stitching.
void pixolan_stitch_feed(void* object, const void* data, int32_t width, int32_t height,
                         int32_t bitCount, int32_t flags);
// Fills width x height bottom-up 24-bit rows (padded to 4 bytes) with the canvas rectangle
// (sx, sy counted from the canvas bottom, sw x sh) scaled to that size; the part outside the
// canvas is black. -1 on bad arguments, 0 otherwise.
int32_t pixolan_stitch_readdata(void* object, void* pixels, int32_t width, int32_t height,
                                int32_t sx, int32_t sy, int32_t sw, int32_t sh);
// Stops the thread and waits for it; no callback runs afterwards. With keepResult the canvas
// as a 24-bit block (cropped to the covered part with autoCrop), null when nothing was placed
// or without keepResult. The caller frees the block.
PackedDib* pixolan_stitch_stop(void* object, int32_t keepResult, int32_t autoCrop);
// Frees the object (stopping it first when it still runs).
void pixolan_stitch_delete(void* object);
