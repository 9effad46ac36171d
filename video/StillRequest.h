// A still the live window asked a camera for: how long it waits, and what it tells the user when
// the request ends without a picture.
#pragma once

#include <QString>

#include <cstdint>

// How a still request ended without a picture.
enum class StillFailure {
    Refused,     // the camera did not take the request
    TimedOut,    // nothing came within the wait
    NotHanded,   // the camera signalled a still it could not hand over (reason: its HRESULT)
    Unreadable,  // the still came but not in the capture format asked for
    Undecodable, // a network camera's still that is no picture this program reads
};

// The longest wait for a still: ten seconds beyond twice the time its exposures take (fields
// times the exposure, one field when the count is unknown), so a long exposure is never given up
// while it runs. At most the longest a timer can be armed for.
uint32_t StillWaitMilliseconds(uint64_t exposureMicroseconds, int32_t fields);

// The message the user reads: waitMs is the wait that ran out, reason the camera's HRESULT.
QString StillFailureText(StillFailure failure, uint32_t waitMs = 0, uint32_t reason = 0);
