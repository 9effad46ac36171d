// The processing library's live EDF object: it fuses the frames of a running camera into one
// extended-depth-of-field picture on a thread of its own while the user turns the focus.
#pragma once

#include <cstdint>

// Told on the object's thread that a new fused picture can be read.
using PixolanEdfData = void (*)(void* context);
// Told on the object's thread that fusion failed: 2 no memory, 1 any other failure.
using PixolanEdfError = void (*)(void* context, int32_t code);

// A new object; method 0..2 (other values are clamped). Null on no memory.
void* pixolan_edf_new(int32_t method, PixolanEdfData data, PixolanEdfError error, void* context);
// Starts the fusion thread; frames fed before are ignored.
int32_t pixolan_edf_start(void* object);
// The frame feed (also handed out by ziva_init): rows of 24-bit pixels, each row padded to 4
// bytes, top row first when flags bit 0 is set. A frame of another depth is refused; one of
// another size starts the fusion afresh at that size. The newest frame waits while the
// thread is busy; older waiting frames are dropped. Never blocks on the fusion.
void pixolan_edf_feed(void* object, const void* data, int32_t width, int32_t height,
                      int32_t bitCount, int32_t flags);
// Copies the fused picture into bottom-up rows of the caller, width x height pixels of
// bitCount 24 or 32 (the fourth byte 0) with the given stride. -1, and nothing written, when
// the picture has another size, nothing is fused yet, or the depth or stride does not fit;
// 0 otherwise.
int32_t pixolan_edf_readdata(void* object, void* pixels, int32_t width, int32_t height,
                             int32_t stride, int32_t bitCount);
// Stops the thread and waits for it; no callback runs afterwards.
void pixolan_edf_stop(void* object);
// Frees a stopped (or never started) object.
void pixolan_edf_delete(void* object);
// Frames fed and frames fused since the start (for the rate check).
void pixolan_edf_counts(void* object, uint64_t* fed, uint64_t* fused);
