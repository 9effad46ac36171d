// The capture library's playback calls: speed, length, position, single steps and refresh of a
// video file source by its handle.
#include "platform/tesvik/TesvikLibrary.h"
#include "platform/tesvik/TesvikSource.h"

namespace {

// Looks up a source by its handle, asks it for its playback control and turns the answer into a
// result code. An unknown handle and a source without playback end the same way, with
// TesvikUnexpected, except in the position query, which has no room for a code. Nothing is stored
// here; the state lives in the source.
constexpr int32_t InvalidArgument = int32_t(0x80070057u); // E_INVALIDARG
constexpr int32_t False = 1;                              // S_FALSE

// The pointer is borrowed from the source, so callers keep their shared_ptr in a local until the
// playback call has returned.
PlaybackControl* PlaybackOf(const std::shared_ptr<CaptureSource>& source)
{
    return source ? source->Playback() : nullptr;
}

} // namespace

int32_t tesvik_get_speed(TesvikHandle handle, int32_t* step)
{
    const auto source = TesvikFindSource(handle);
    PlaybackControl* playback = PlaybackOf(source);
    // The output is written on failure too, so 0 can mean either normal speed or no playback; the
    // result code tells them apart.
    if (step)
        *step = playback ? playback->Speed() : 0;
    return playback ? 0 : TesvikUnexpected;
}

int32_t tesvik_put_speed(TesvikHandle handle, int32_t step)
{
    const auto source = TesvikFindSource(handle);
    PlaybackControl* playback = PlaybackOf(source);
    if (!playback)
        return TesvikUnexpected;
    return playback->SetSpeed(step) ? 0 : InvalidArgument;
}

int32_t tesvik_get_seek(TesvikHandle handle, int64_t* duration, int32_t)
{
    const auto source = TesvikFindSource(handle);
    PlaybackControl* playback = PlaybackOf(source);
    int64_t length = 0;
    // Duration is asked only when there is a playback control, and its value counts only if it
    // returns true.
    const bool known = playback && playback->Duration(length);
    if (duration)
        *duration = known ? length : 0;
    return known ? 0 : TesvikUnexpected;
}

int64_t tesvik_get_pos(TesvikHandle handle)
{
    const auto source = TesvikFindSource(handle);
    PlaybackControl* playback = PlaybackOf(source);
    return playback ? playback->Position() : 0;
}

int32_t tesvik_put_pos(TesvikHandle handle, int64_t position)
{
    const auto source = TesvikFindSource(handle);
    PlaybackControl* playback = PlaybackOf(source);
    if (!playback)
        return TesvikUnexpected;
    // False is 1, not a negative error code, so a caller has to compare with 0 to notice that the
    // seek was refused.
    return playback->Seek(position) ? 0 : False;
}

int32_t tesvik_step(TesvikHandle handle)
{
    const auto source = TesvikFindSource(handle);
    PlaybackControl* playback = PlaybackOf(source);
    if (!playback)
        return TesvikUnexpected;
    return playback->Step() ? 0 : False;
}

int32_t tasvik_update_state(TesvikHandle handle, int32_t)
{
    const auto source = TesvikFindSource(handle);
    PlaybackControl* playback = PlaybackOf(source);
    if (!playback)
        return TesvikUnexpected;
    return playback->Refresh() ? 0 : False;
}
