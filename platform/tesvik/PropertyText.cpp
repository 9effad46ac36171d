// tesvik_get_property: the frame count and the frame rate of a source as texts, the rate
// measured between two calls (the status pane asks once a second).
#include "platform/tesvik/TesvikLibrary.h"
#include "platform/tesvik/TesvikRecording.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>

namespace {

// Reports a source's frame count and rate as text. The rate comes from the difference between the
// current count and a baseline remembered per handle, in a map that all calls share under one
// mutex. A baseline lasts until a call comes at least half a second later, and entries whose
// handle no longer finds a source are dropped along the way.
struct Sample {
    std::chrono::steady_clock::time_point when;
    uint64_t frames = 0;
    double rate = 0;
};

// Writes at most 63 characters and the terminator, so 64 elements of room suffice for out.
void Put(char16_t* out, const char* text)
{
    int i = 0;
    for (; text[i] && i < 63; ++i)
        out[i] = char16_t(uint8_t(text[i]));
    out[i] = 0;
}

} // namespace

int32_t tesvik_get_property(TesvikHandle handle, char16_t* frameCount, char16_t* frameRate)
{
    if (frameCount)
        frameCount[0] = 0;
    if (frameRate)
        frameRate[0] = 0;
    auto source = TesvikFindSource(handle);
    if (!source || !frameCount || !frameRate)
        return 0;
    static std::mutex mutex;
    static std::map<TesvikHandle, Sample> samples;
    const auto now = std::chrono::steady_clock::now();
    const uint64_t frames = source->frames().framesPut();
    double rate = 0;
    {
        std::lock_guard lock(mutex);
        // The first call for a handle only sets the baseline and reports 0.0.
        auto [it, fresh] = samples.try_emplace(handle, Sample{now, frames, 0});
        Sample& s = it->second;
        const double seconds = std::chrono::duration<double>(now - s.when).count();
        // With 60 new frames after 2 s the rate is 30.0; a call 0.2 s later repeats it and leaves
        // the baseline alone. The count check keeps the unsigned subtraction from wrapping.
        if (!fresh && seconds >= 0.5 && frames >= s.frames) {
            s.rate = double(frames - s.frames) / seconds;
            s.when = now;
            s.frames = frames;
        }
        // Copied before the clean-up below, which may erase the entry s refers to.
        rate = s.rate;
        // Handles of closed sources are forgotten.
        for (auto i = samples.begin(); i != samples.end();)
            i = TesvikFindSource(i->first) ? std::next(i) : samples.erase(i);
    }
    char text[64];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(frames));
    Put(frameCount, text);
    std::snprintf(text, sizeof text, "%.1f", rate);
    Put(frameRate, text);
    return 1;
}
