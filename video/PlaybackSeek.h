// PlaybackSeek: the seek slider of a playback window (0..100 over the file's length) and the
// file positions it stands for.
#pragma once

#include <cstdint>

// The slider position of a playing position (both in the file's units), rounded as MulDiv
// does; 0 when the length is unknown.
int32_t SeekSliderPosition(int64_t position, int64_t duration);
// The file position a slider position stands for.
int64_t SeekFilePosition(int32_t slider, int64_t duration);
