// PlaybackSeek: the seek slider of a playback window (0..100 over the file's length) and how
// its scroll actions move it.
#pragma once

#include <cstdint>
#include <optional>

// Scroll actions of the seek slider.
enum class SeekAction { LineLeft, LineRight, PageLeft, PageRight, Thumb, Track, LeftEnd, RightEnd };

// The slider position an action leads to from the current position (thumb: the given one);
// none when the action only tracks a drag or leaves the position as it is. Steps stop at the
// slider's ends, so the file is never asked for a place before its start or past its end.
std::optional<int32_t> SeekSliderTarget(SeekAction action, int32_t current, int32_t thumb);

// The slider position of a playing position (both in the file's units), rounded as MulDiv
// does; 0 when the length is unknown.
int32_t SeekSliderPosition(int64_t position, int64_t duration);
// The file position a slider position stands for.
int64_t SeekFilePosition(int32_t slider, int64_t duration);
