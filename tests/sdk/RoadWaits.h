/* RoadWaits.h: the clock and the bounds of the SDK's plain C roads. Every wait ends as soon as
 * what it waits for has come; its bound only says when to give up, so it is set for the slowest
 * machine the suite runs on (a loaded one, a sanitized build), never for a quiet one. A wait for
 * a run of frames gives up only when the camera has stopped delivering, not after a fixed time. */
#pragma once

#include "tests/RealTimeSlack.h"

#include <time.h>

/* One frame, still or event of a streaming camera. The bound is far above a frame's time: on a
 * machine with a load of 20 the 18 MP model's frames came more than 5 s apart even optimised. */
#define ROAD_FRAME_MS (30000.0 * ORB_REAL_TIME_SLACK)
/* What a camera does once, unpaced by its frames: GigE discovery answering, the four silent
 * seconds after which a GigE camera is taken for gone, a closed camera's threads ending. */
#define ROAD_ONCE_MS (30000.0 * ORB_REAL_TIME_SLACK)

static inline double RoadNowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

static inline void RoadSleepMs(long ms)
{
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, NULL);
}

/* Progress of a run of frames: the deadline moves on with every frame that comes, so a wait
 * for many frames fails only when ROAD_FRAME_MS pass without one. */
struct RoadProgress {
    unsigned seen;
    double deadline;
};

static inline struct RoadProgress RoadProgressStart(unsigned seen)
{
    struct RoadProgress p = {seen, RoadNowMs() + ROAD_FRAME_MS};
    return p;
}

/* 1 while the run may go on: count is what has come so far. */
static inline int RoadProgressAlive(struct RoadProgress* p, unsigned count)
{
    const double now = RoadNowMs();
    if (count != p->seen) {
        p->seen = count;
        p->deadline = now + ROAD_FRAME_MS;
    }
    return now < p->deadline;
}
