// The processing library's live stacker: it aligns the frames of a running camera onto the
// first one and stacks the newest few, on a thread of its own, handing each stacked picture
// back through its status callback.
#pragma once

#include <cstdint>

// Stacking modes and targets.
namespace ZivaLiveStack {
inline constexpr int32_t Additive = 1;
inline constexpr int32_t Average = 2;
inline constexpr int32_t Planet = 1;
inline constexpr int32_t DeepSky = 2;
// Status codes: 0 a stacked picture, 1 a frame that could not be registered, 2 a deep-sky
// frame with too few stars, 3 stars that match none of the reference's.
inline constexpr int32_t Normal = 0;
inline constexpr int32_t ValidationFailed = 1;
inline constexpr int32_t NoStars = 2;
inline constexpr int32_t NoMatches = 3;
} // namespace ZivaLiveStack

// Told on the stacker's thread after each frame: the frame's three arguments as they were
// added (the pixels now the stacker's own copy), the status code and, for code 0, the stacked
// picture in the frame's layout (null otherwise). Both pointers are valid during the call only.
using ZivaLiveStackStatus = void (*)(void* context, const void* pixels, int32_t width,
                                     int32_t height, int32_t code, const void* result);

// A new stacker (mode and type as above; other values are taken as additive and planet).
// Null on no memory.
void* ziva_livestack_new(int32_t mode, int32_t type, ZivaLiveStackStatus status, void* context);
// Frame alignment on or off; may change while stacking runs.
void ziva_livestack_setalign(void* stacker, int32_t align);
// The number of newest frames stacked, 1..99 (others are clamped); may change while it runs.
void ziva_livestack_setnum(void* stacker, int32_t number);
// Starts the stacking thread; frames added before are ignored.
int32_t ziva_livestack_start(void* stacker);
// One live frame: rows of 24-bit pixels, top row first, each padded to 4 bytes. Copied; the
// newest frame waits while the thread is busy and older waiting frames are dropped. Never
// blocks on the stacking.
void ziva_livestack_add(void* stacker, const void* pixels, int32_t width, int32_t height);
// Stops the thread and waits for it; no callback runs afterwards.
void ziva_livestack_stop(void* stacker);
// Frees a stopped (or never started) stacker.
void ziva_livestack_delete(void* stacker);
