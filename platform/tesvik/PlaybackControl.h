// PlaybackControl: what a source that plays a file answers besides streaming (speed, length,
// position, single steps).
#pragma once

#include <cstdint>

class PlaybackControl {
public:
    virtual ~PlaybackControl() = default;
    // Speed step -4..4; 0 plays at the file's rate, each step doubles or halves it.
    virtual int32_t Speed() const = 0;
    virtual bool SetSpeed(int32_t step) = 0;
    // Length and position in 100-ns units; false when the length is not known.
    virtual bool Duration(int64_t& duration) const = 0;
    virtual int64_t Position() const = 0;
    // Goes to a position (100-ns units, brought into the file's length); false when the file
    // cannot seek.
    virtual bool Seek(int64_t position) = 0;
    // Shows the next frame while not running (the source is then paused); false at the end.
    virtual bool Step() = 0;
    // Posts the frame notice again for the frame shown last.
    virtual bool Refresh() = 0;
};
