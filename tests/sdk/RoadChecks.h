/* RoadChecks.h: what the SDK's plain C roads share besides their clock: a check that reports and
 * counts without stopping the road, a pull that waits for its frame, the process's threads,
 * events counted by id with waits that give up only when the events stopped coming, and the
 * camera picked from the list by its name. */
#pragma once

#include "sdk/api/PelmoraExports.h"
#include "tests/sdk/RoadWaits.h"

#include <dirent.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

static int g_failures;

#define CHECK(cond, ...)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            fprintf(stderr, "%s:%d: check failed: %s: ", __FILE__, __LINE__, #cond);               \
            fprintf(stderr, __VA_ARGS__);                                                          \
            fputc('\n', stderr);                                                                   \
            ++g_failures;                                                                          \
        }                                                                                          \
    } while (0)

/* Pulls one video frame of 24 bits into frame, waiting while none is there; 0 (with a failed
   check for an error other than "none yet") when none came. */
static inline int RoadPullOne(IPelmora* h, uint8_t* frame, PelmoraFrameInfo* info)
{
    const HRESULT ok = 0, pending = (HRESULT)0x8000000Au;
    const double end = RoadNowMs() + ROAD_FRAME_MS;
    for (;;) {
        const HRESULT hr = Pelmora_PullImageV3(h, frame, 0, 24, 0, info);
        if (hr == ok)
            return 1;
        if (hr != pending) {
            CHECK(0, "pull failed with 0x%08x", (unsigned)hr);
            return 0;
        }
        if (RoadNowMs() > end)
            return 0;
        RoadSleepMs(2);
    }
}

/* Entries of a folder, -1 when it cannot be read. */
static inline int RoadCountEntries(const char* folder)
{
    DIR* d = opendir(folder);
    if (d == NULL)
        return -1;
    int n = 0;
    struct dirent* e;
    while ((e = readdir(d)) != NULL)
        if (e->d_name[0] != '.')
            ++n;
    closedir(d);
    return n;
}

/* Threads of this process. */
static inline int RoadThreadCount(void)
{
    return RoadCountEntries("/proc/self/task");
}

/* Events of one camera, counted by id under a mutex. */
struct RoadEvents {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    unsigned counts[0x100];
};

static inline void RoadEventsInit(struct RoadEvents* e)
{
    pthread_mutex_init(&e->mutex, NULL);
    pthread_cond_init(&e->cond, NULL);
    memset(e->counts, 0, sizeof e->counts);
}

static inline void RoadEventsFree(struct RoadEvents* e)
{
    pthread_cond_destroy(&e->cond);
    pthread_mutex_destroy(&e->mutex);
}

static inline void RoadEventsAdd(struct RoadEvents* e, uint32_t id)
{
    pthread_mutex_lock(&e->mutex);
    if (id < 0x100)
        ++e->counts[id];
    pthread_cond_broadcast(&e->cond);
    pthread_mutex_unlock(&e->mutex);
}

/* The event callback of a camera whose context is its RoadEvents. */
static inline void RoadEventsCallback(uint32_t id, void* ctx)
{
    RoadEventsAdd((struct RoadEvents*)ctx, id);
}

static inline unsigned RoadEventsCount(struct RoadEvents* e, uint32_t id)
{
    pthread_mutex_lock(&e->mutex);
    const unsigned n = e->counts[id];
    pthread_mutex_unlock(&e->mutex);
    return n;
}

/* Waits until event id has been seen at least n times; 0 when the events stopped coming first. */
static inline int RoadEventsWait(struct RoadEvents* e, uint32_t id, unsigned n)
{
    struct RoadProgress progress = RoadProgressStart(RoadEventsCount(e, id));
    pthread_mutex_lock(&e->mutex);
    while (e->counts[id] < n && RoadProgressAlive(&progress, e->counts[id])) {
        struct timespec until;
        clock_gettime(CLOCK_REALTIME, &until);
        until.tv_nsec += 50 * 1000000L;
        until.tv_sec += until.tv_nsec / 1000000000L;
        until.tv_nsec %= 1000000000L;
        pthread_cond_timedwait(&e->cond, &e->mutex, &until);
    }
    const int ok = e->counts[id] >= n;
    pthread_mutex_unlock(&e->mutex);
    return ok;
}

/* Whether a listed name begins with text (the emulated models' names, "Zeplo-D #1" among them). */
static inline int RoadNameStarts(const char16_t* name, const char* text)
{
    for (size_t i = 0; text[i] != 0; ++i)
        if (name[i] != (char16_t)(unsigned char)text[i])
            return 0;
    return 1;
}

/* The id of the first listed camera whose name begins with name; GigE cameras are listed once
   their discovery answered, which is waited for. 0 when none is listed. */
static inline int RoadFindCamera(const char* name, char16_t id[64])
{
    static PelmoraDeviceRecord records[kPelmoraMaxDevices];
    const double end = RoadNowMs() + ROAD_ONCE_MS;
    do {
        const uint32_t n = Pelmora_EnumV2(records);
        for (uint32_t i = 0; i < n; ++i) {
            if (RoadNameStarts(records[i].displayName, name)) {
                memcpy(id, records[i].id, sizeof records[i].id);
                return 1;
            }
        }
        RoadSleepMs(50);
    } while (RoadNowMs() < end);
    return 0;
}
