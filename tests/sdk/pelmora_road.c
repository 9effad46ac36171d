/* pelmora_road: the camera SDK's main road as a C program sees it, through the exported
 * functions and the camera interface alone, on emulated cameras (PELMORA_EMULATE=B,G or "all").
 *
 *   pelmora_road [--cycles N] [--long]
 *
 * Enumerates, then on model G: pull mode (100 frames, sizes and sequence numbers), exposure
 * against frame brightness, a still from the stream and one at another resolution, a preset
 * saved and loaded again; push mode; window-message mode through a posting hook; the bit depth
 * chosen while stopped with a deep frame pulled, refused row pitches and a closed handle; N cycles, each
 * opening the next listed camera (the GigE ones too when the setting names any), starting it,
 * pulling a frame, stopping and closing it, while descriptors, threads and resident memory are
 * held to those of the first cycles; and a camera that leaves the bus while streaming. With
 * --long only the cycles run, and only when PELMORA_LONG_TESTS=1 (else it exits 77: skipped). */
#include "sdk/api/PelmoraExports.h"
#include "tests/sdk/RoadChecks.h"

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* Result codes as the interface defines them. */
#define PEL_R_OK ((HRESULT)0)
#define R_PENDING ((HRESULT)0x8000000A)
#define R_INVALIDARG ((HRESULT)0x80070057)
#define R_OUTOFMEMORY ((HRESULT)0x8007000E)
#define EV_ERROR 0x80u

/* The preset companion's identifier. */
static const PelmoraGuid kPresetIid = {
    0x6462E923, 0x5FB3, 0x449B, {0xBA, 0x1B, 0x48, 0xA7, 0x9F, 0xB8, 0x0A, 0x8A}};

/* ---- Events: counted by id under a mutex; waits have deadlines. ---- */

struct Events {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    unsigned counts[0x100];
    unsigned other;
};

static struct Events g_events = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, {0}, 0};

static void ResetEvents(void)
{
    pthread_mutex_lock(&g_events.mutex);
    memset(g_events.counts, 0, sizeof g_events.counts);
    g_events.other = 0;
    pthread_mutex_unlock(&g_events.mutex);
}

static void CountEvent(uint32_t id)
{
    pthread_mutex_lock(&g_events.mutex);
    if (id < 0x100)
        ++g_events.counts[id];
    else
        ++g_events.other;
    pthread_cond_broadcast(&g_events.cond);
    pthread_mutex_unlock(&g_events.mutex);
}

static void OnEvent(uint32_t id, void* ctx)
{
    (void)ctx;
    CountEvent(id);
}

static unsigned EventCount(uint32_t id)
{
    pthread_mutex_lock(&g_events.mutex);
    const unsigned n = g_events.counts[id];
    pthread_mutex_unlock(&g_events.mutex);
    return n;
}

/* Waits until event id has been seen at least n times; 0 when the events stopped coming first. */
static int WaitEvent(uint32_t id, unsigned n)
{
    struct RoadProgress progress = RoadProgressStart(EventCount(id));
    pthread_mutex_lock(&g_events.mutex);
    while (g_events.counts[id] < n && RoadProgressAlive(&progress, g_events.counts[id])) {
        struct timespec until;
        clock_gettime(CLOCK_REALTIME, &until);
        until.tv_nsec += 50 * 1000000L;
        until.tv_sec += until.tv_nsec / 1000000000L;
        until.tv_nsec %= 1000000000L;
        pthread_cond_timedwait(&g_events.cond, &g_events.mutex, &until);
    }
    const int ok = g_events.counts[id] >= n;
    pthread_mutex_unlock(&g_events.mutex);
    return ok;
}

/* ---- Frames ---- */

static uint8_t* g_frame;
static size_t g_frameBytes;

/* Pulls one video frame (24 bits); 0 when none came. */
static int PullOne(IPelmora* h, PelmoraFrameInfo* info)
{
    return RoadPullOne(h, g_frame, info);
}

/* Waits for a still event while pulling the video frames that arrive meanwhile: a pull-mode
   stream holds each video frame until it is pulled and waits for a free record, so a still asked
   for while unpulled frames fill the queue comes only once they are taken. */
static int WaitStill(IPelmora* h, unsigned n)
{
    const double end = RoadNowMs() + ROAD_FRAME_MS;
    PelmoraFrameInfo info;
    while (EventCount(5) < n && RoadNowMs() < end) {
        if (Pelmora_PullImageV3(h, g_frame, 0, 24, 0, &info) != PEL_R_OK)
            RoadSleepMs(2);
    }
    return EventCount(5) >= n;
}

/* Mean of the samples of a 24-bit bitmap (rows padded to 4 bytes). */
static double MeanOf(const uint8_t* image, uint32_t w, uint32_t h)
{
    const size_t stride = ((size_t)w * 24 + 31) / 32 * 4;
    double sum = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w * 3; ++x)
            sum += image[y * stride + x];
    return sum / ((double)w * h * 3);
}

/* Mean brightness of `frames` frames pulled after `skip` frames are let go by. */
static double MeanBrightness(IPelmora* h, int skip, int frames)
{
    PelmoraFrameInfo info;
    double sum = 0;
    int got = 0;
    for (int i = 0; i < skip + frames; ++i) {
        if (!PullOne(h, &info))
            break;
        if (i >= skip) {
            sum += MeanOf(g_frame, info.width, info.height);
            ++got;
        }
    }
    CHECK(got == frames, "only %d of %d frames", got, frames);
    return got ? sum / got : 0;
}

static void IdOf(const PelmoraDeviceRecord* r, char16_t* out)
{
    memcpy(out, r->id, sizeof r->id);
}

static int NameIs(const char16_t* name, const char* text)
{
    size_t i = 0;
    for (; text[i]; ++i)
        if (name[i] != (char16_t)(unsigned char)text[i])
            return 0;
    return name[i] == 0;
}

/* ---- The parts of the road ---- */

static int Enumerate(char16_t* idG, char16_t* idB)
{
    static PelmoraDeviceRecord records[kPelmoraMaxDevices];
    const uint32_t n = Pelmora_EnumV2(records);
    CHECK(n >= 2, "%u cameras listed", n);
    int foundG = 0, foundB = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (NameIs(records[i].displayName, "Zeplo-G")) {
            IdOf(&records[i], idG);
            foundG = 1;
        } else if (NameIs(records[i].displayName, "Zeplo-B")) {
            IdOf(&records[i], idB);
            foundB = 1;
        }
        CHECK(records[i].model != NULL, "record %u has no model", i);
    }
    CHECK(foundG && foundB, "models G and B must be listed");
    return foundG && foundB;
}

static void PullRoad(const char16_t* id)
{
    IPelmora* h = Pelmora_Open(id);
    CHECK(h != NULL, "open");
    if (h == NULL)
        return;
    /* The smaller preview resolution of model G, exposure by hand. */
    CHECK(Pelmora_put_eSize(h, 1) == PEL_R_OK, "put_eSize");
    int32_t w = 0, ht = 0;
    CHECK(Pelmora_get_Size(h, &w, &ht) == PEL_R_OK && w == 1920 && ht == 1080, "size %dx%d", w, ht);
    CHECK(Pelmora_put_AutoExpoEnable(h, 0) == PEL_R_OK, "auto exposure off");
    CHECK(Pelmora_put_ExpoTime(h, 5000) == PEL_R_OK, "exposure");
    ResetEvents();
    CHECK(Pelmora_StartPullModeWithCallback(h, OnEvent, NULL) == PEL_R_OK, "start pull");
    CHECK(Pelmora_StartPullModeWithCallback(h, OnEvent, NULL) != PEL_R_OK, "a second start refused");

    /* 100 frames of the preview size with rising sequence numbers. */
    PelmoraFrameInfo info;
    uint32_t last = 0;
    int pulled = 0, inOrder = 1;
    for (int i = 0; i < 100; ++i) {
        if (!PullOne(h, &info))
            break;
        ++pulled;
        CHECK(info.width == 1920 && info.height == 1080, "frame %d is %ux%u", i, info.width,
              info.height);
        CHECK(info.flag & 1, "frame %d has no sequence number", i);
        if (i > 0 && info.sequence <= last)
            inOrder = 0;
        last = info.sequence;
    }
    CHECK(pulled == 100, "pulled %d frames", pulled);
    CHECK(inOrder, "sequence numbers rise");
    CHECK(EventCount(4) >= 100, "%u image events", EventCount(4));
    CHECK(Pelmora_PullImageV3(h, g_frame, 0, 16, 0, &info) == R_INVALIDARG ||
              Pelmora_PullImageV3(h, g_frame, 0, 16, 0, &info) == R_PENDING,
          "16 bits of a 24-bit stream are refused");

    /* Brightness follows the exposure. */
    const double dark = MeanBrightness(h, 12, 4);
    CHECK(Pelmora_put_ExpoTime(h, 20000) == PEL_R_OK, "longer exposure");
    const double bright = MeanBrightness(h, 12, 4);
    uint32_t real = 0;
    Pelmora_get_ExpoTime(h, &real);
    CHECK(real == 20000, "exposure reads back %u", real);
    CHECK(bright > dark * 1.3 && bright < 250, "brightness %.1f at 5 ms, %.1f at 20 ms", dark,
          bright);

    /* A still from the stream, then one at the full resolution on the still path. */
    CHECK(Pelmora_Snap(h, 0xFFFFFFFFu) == PEL_R_OK, "snap");
    CHECK(WaitStill(h, 1), "still event");
    CHECK(Pelmora_PullImageV3(h, g_frame, 1, 24, 0, &info) == PEL_R_OK, "pull still");
    CHECK((info.flag & 0x8000) && info.width == 1920, "still flag 0x%x, %ux%u", info.flag,
          info.width, info.height);
    static uint8_t* big;
    big = malloc((size_t)3840 * 2160 * 3);
    CHECK(Pelmora_Snap(h, 0) == PEL_R_OK, "snap at the full resolution");
    CHECK(WaitStill(h, 2), "second still event");
    CHECK(Pelmora_PullImageV3(h, big, 1, 24, 0, &info) == PEL_R_OK, "pull full still");
    CHECK(info.width == 3840 && info.height == 2160, "full still %ux%u", info.width, info.height);
    free(big);
    CHECK(PullOne(h, &info) && info.width == 1920, "the stream goes on after the still");

    /* A preset saved at 20 ms, the exposure changed, the preset loaded: 20 ms again. */
    void* out = NULL;
    CHECK(h->vtbl->QueryInterface(h, &kPresetIid, &out) == PEL_R_OK && out, "preset interface");
    if (out) {
        IPelmoraPreset* presets = (IPelmoraPreset*)out;
        const char16_t name[] = u"road";
        const HRESULT before = presets->vtbl->get_PresetCount(presets);
        CHECK(presets->vtbl->SavePreset(presets, name) == 0, "save preset");
        CHECK(presets->vtbl->SavePreset(presets, name) == -3, "same name refused");
        CHECK(presets->vtbl->get_PresetCount(presets) == before + 1, "one more preset");
        CHECK(Pelmora_put_ExpoTime(h, 8000) == PEL_R_OK, "exposure changed");
        CHECK(presets->vtbl->LoadPreset(presets, before) == PEL_R_OK, "load preset");
        uint32_t t = 0;
        Pelmora_get_ExpoTime(h, &t);
        CHECK(t == 20000, "preset brought back %u us", t);
        CHECK(PullOne(h, &info), "frames after the preset");
        presets->vtbl->put_Presets(presets, NULL, 0);
    }
    CHECK(Pelmora_Stop(h) == PEL_R_OK, "stop");
    CHECK(Pelmora_PullImageV3(h, g_frame, 0, 24, 0, &info) == R_PENDING, "nothing after stop");
    Pelmora_Close(h);
}

static struct {
    pthread_mutex_t mutex;
    unsigned frames;
    unsigned bad;
} g_push = {PTHREAD_MUTEX_INITIALIZER, 0, 0};

static void OnPushFrame(const void* data, const PelmoraFrameInfo* info, int32_t snap, void* ctx)
{
    (void)snap;
    (void)ctx;
    pthread_mutex_lock(&g_push.mutex);
    if (data == NULL || info == NULL || info->width != 1920 || info->height != 1080)
        ++g_push.bad;
    else
        ++g_push.frames;
    pthread_mutex_unlock(&g_push.mutex);
    CountEvent(0xF0); /* a frame arrived */
}

static void PushRoad(const char16_t* id)
{
    IPelmora* h = Pelmora_Open(id);
    CHECK(h != NULL, "open");
    if (h == NULL)
        return;
    Pelmora_put_eSize(h, 1);
    Pelmora_put_AutoExpoEnable(h, 0);
    Pelmora_put_ExpoTime(h, 10000);
    ResetEvents();
    CHECK(Pelmora_StartPushModeV4(h, OnPushFrame, NULL, OnEvent, NULL) == PEL_R_OK, "start push");
    CHECK(WaitEvent(0xF0, 30), "30 pushed frames");
    CHECK(Pelmora_Stop(h) == PEL_R_OK, "stop");
    pthread_mutex_lock(&g_push.mutex);
    CHECK(g_push.frames >= 30 && g_push.bad == 0, "%u frames, %u bad", g_push.frames, g_push.bad);
    pthread_mutex_unlock(&g_push.mutex);
    Pelmora_Close(h);
}

/* Window-message mode: the hook queues (message, id) as an event loop's queue would. */
#define kMessage 0x8001u
static struct {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    uint32_t ids[256];
    unsigned head, tail;
    unsigned wrongMessage;
} g_queue = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, {0}, 0, 0, 0};

static void PostHook(void* ctx, uint32_t message, uint64_t wParam, int64_t lParam)
{
    (void)ctx;
    pthread_mutex_lock(&g_queue.mutex);
    if (message != kMessage || lParam != 0)
        ++g_queue.wrongMessage;
    if (g_queue.tail - g_queue.head < 256)
        g_queue.ids[g_queue.tail++ % 256] = (uint32_t)wParam;
    pthread_cond_signal(&g_queue.cond);
    pthread_mutex_unlock(&g_queue.mutex);
}

static int NextMessage(uint32_t* id)
{
    const double end = RoadNowMs() + ROAD_FRAME_MS;
    pthread_mutex_lock(&g_queue.mutex);
    while (g_queue.head == g_queue.tail && RoadNowMs() < end) {
        struct timespec until;
        clock_gettime(CLOCK_REALTIME, &until);
        until.tv_nsec += 20000000L;
        until.tv_sec += until.tv_nsec / 1000000000L;
        until.tv_nsec %= 1000000000L;
        pthread_cond_timedwait(&g_queue.cond, &g_queue.mutex, &until);
    }
    const int got = g_queue.head != g_queue.tail;
    if (got)
        *id = g_queue.ids[g_queue.head++ % 256];
    pthread_mutex_unlock(&g_queue.mutex);
    return got;
}

static void MessageRoad(const char16_t* id)
{
    IPelmora* h = Pelmora_Open(id);
    CHECK(h != NULL, "open");
    if (h == NULL)
        return;
    Pelmora_put_eSize(h, 1);
    Pelmora_put_AutoExpoEnable(h, 0);
    Pelmora_put_ExpoTime(h, 10000);
    PelmoraMessagePoster poster = {PostHook, NULL};
    CHECK(Pelmora_StartPullModeWithWndMsg(h, NULL, kMessage) == R_INVALIDARG, "no window");
    CHECK(Pelmora_StartPullModeWithWndMsg(h, &poster, kMessage) == PEL_R_OK, "start messages");
    int pulled = 0;
    uint32_t ev;
    while (pulled < 20 && NextMessage(&ev)) {
        if (ev != 4)
            continue;
        PelmoraFrameInfo info;
        if (Pelmora_PullImageV3(h, g_frame, 0, 24, 0, &info) == PEL_R_OK && info.width == 1920)
            ++pulled;
    }
    CHECK(pulled == 20, "pulled %d frames on messages", pulled);
    CHECK(g_queue.wrongMessage == 0, "messages carry the number and lParam 0");
    CHECK(Pelmora_Stop(h) == PEL_R_OK, "stop");
    Pelmora_Close(h);
}

/* ---- Cycles: every camera in turn, and what the process holds against its first cycles ---- */

/* What the process holds: open descriptors, threads and resident memory. */
struct Usage {
    int fds;
    int threads;
    long rssKb;
};

static int CountEntries(const char* folder)
{
    const int n = RoadCountEntries(folder);
    return n < 0 ? n : n - (strcmp(folder, "/proc/self/fd") == 0); /* the one counting */
}

static struct Usage MeasureUsage(void)
{
    struct Usage u = {CountEntries("/proc/self/fd"), CountEntries("/proc/self/task"), -1};
    FILE* f = fopen("/proc/self/statm", "r");
    if (f != NULL) {
        long size = 0, resident = 0;
        if (fscanf(f, "%ld %ld", &size, &resident) == 2)
            u.rssKb = resident * (sysconf(_SC_PAGESIZE) / 1024);
        fclose(f);
    }
    return u;
}

/* Every listed camera; the GigE ones (ids starting with '~') show once discovery answered. */
static char16_t g_ids[kPelmoraMaxDevices][64];
static int g_gige[kPelmoraMaxDevices];
static int g_cameraCount;

static void ListCameras(int waitForGige)
{
    static PelmoraDeviceRecord records[kPelmoraMaxDevices];
    const double end = RoadNowMs() + ROAD_ONCE_MS;
    uint32_t n = 0;
    int gige = 0;
    do {
        n = Pelmora_EnumV2(records);
        gige = 0;
        for (uint32_t i = 0; i < n; ++i)
            gige += records[i].id[0] == u'~';
        if (gige > 0 || !waitForGige)
            break;
        RoadSleepMs(50);
    } while (RoadNowMs() < end);
    g_cameraCount = (int)n;
    for (uint32_t i = 0; i < n; ++i) {
        IdOf(&records[i], g_ids[i]);
        g_gige[i] = records[i].id[0] == u'~';
    }
    CHECK(!waitForGige || gige > 0, "no GigE camera listed");
}

/* Opens camera index, starts it at its smallest resolution, pulls one frame, stops and closes
   it; 0 with a message when a step failed. */
static int Cycle(int index, int cycle)
{
    IPelmora* h = Pelmora_Open(g_ids[index]);
    if (h == NULL) {
        CHECK(0, "open of camera %d in cycle %d", index, cycle);
        return 0;
    }
    const HRESULT sizes = Pelmora_get_ResolutionNumber(h);
    if (sizes > 1)
        Pelmora_put_eSize(h, (uint32_t)sizes - 1);
    int ok = Pelmora_StartPullModeWithCallback(h, NULL, NULL) == PEL_R_OK;
    CHECK(ok, "start of camera %d in cycle %d", index, cycle);
    PelmoraFrameInfo info;
    memset(&info, 0, sizeof info);
    if (ok) {
        ok = PullOne(h, &info) && info.width > 0 && info.height > 0;
        CHECK(ok, "no frame from camera %d in cycle %d", index, cycle);
        if (Pelmora_Stop(h) != PEL_R_OK)
            CHECK(0, "stop of camera %d in cycle %d", index, cycle);
    }
    Pelmora_Close(h);
    return ok;
}

/* count cycles, each on the next camera of the list, each pulling a frame. Descriptors,
   threads and resident memory after each cycle are held to the highest of the first cycles
   (the first tenth, and at least two rounds of every camera, so that whatever a camera makes
   once is made by then), memory with a margin of 64 MB: a leak of a frame, a thread or a
   socket per cycle shows long before the end. */
static void Cycles(int count, int needGige)
{
    const int n = g_cameraCount;
    CHECK(n >= 2, "%d cameras to cycle over", n);
    if (n < 2)
        return;
    const int first = count / 10 > 2 * n ? count / 10 : 2 * n;
    const long marginKb = 64 * 1024;
    struct Usage base = {0, 0, 0}, last = {0, 0, 0}, most = {0, 0, 0};
    int usb = 0, gige = 0, pulled = 0, reported = 0;
    const struct Usage start = MeasureUsage();
    const double t0 = RoadNowMs();
    for (int i = 0; i < count; ++i) {
        const int index = i % n;
        if (Cycle(index, i)) {
            ++pulled;
            usb += !g_gige[index];
            gige += g_gige[index];
        }
        last = MeasureUsage();
        if (i < first) {
            base.fds = last.fds > base.fds ? last.fds : base.fds;
            base.threads = last.threads > base.threads ? last.threads : base.threads;
            base.rssKb = last.rssKb > base.rssKb ? last.rssKb : base.rssKb;
            continue;
        }
        most.fds = last.fds > most.fds ? last.fds : most.fds;
        most.threads = last.threads > most.threads ? last.threads : most.threads;
        most.rssKb = last.rssKb > most.rssKb ? last.rssKb : most.rssKb;
        /* A worker of the camera just closed may still be winding down: what a cycle holds is
           measured again for up to a few seconds (a loaded machine may leave an ending thread
           unscheduled that long) before it counts, so only what stays is reported. */
        const double settled = RoadNowMs() + 5000.0 * ORB_REAL_TIME_SLACK;
        while (reported < 5 &&
               (last.fds > base.fds || last.threads > base.threads ||
                last.rssKb > base.rssKb + marginKb) &&
               RoadNowMs() < settled) {
            usleep(50000);
            last = MeasureUsage();
        }
        if (reported < 5 && (last.fds > base.fds || last.threads > base.threads ||
                             last.rssKb > base.rssKb + marginKb)) {
            ++reported;
            CHECK(0,
                  "cycle %d holds %d descriptors, %d threads, %ld kB; the first %d cycles at most "
                  "%d, %d, %ld kB",
                  i, last.fds, last.threads, last.rssKb, first, base.fds, base.threads, base.rssKb);
        }
    }
    CHECK(pulled == count, "frames pulled in %d of %d cycles", pulled, count);
    CHECK(!needGige || (usb > 0 && gige > 0), "USB cycles %d, GigE cycles %d", usb, gige);
    printf("%d open/start/pull/stop/close cycles over %d cameras (%d USB, %d GigE cycles) in "
           "%.1f s\n",
           count, n, usb, gige, (RoadNowMs() - t0) / 1000.0);
    printf("before: %d descriptors, %d threads, %ld kB; first %d cycles at most: %d, %d, %ld kB; "
           "later at most: %d, %d, %ld kB; at the end: %d, %d, %ld kB\n",
           start.fds, start.threads, start.rssKb, first, base.fds, base.threads, base.rssKb,
           most.fds, most.threads, most.rssKb, last.fds, last.threads, last.rssKb);
}

static void Unplug(const char16_t* id)
{
    IPelmora* h = Pelmora_Open(id);
    CHECK(h != NULL, "open");
    if (h == NULL)
        return;
    Pelmora_put_eSize(h, 1);
    ResetEvents();
    CHECK(Pelmora_StartPullModeWithCallback(h, OnEvent, NULL) == PEL_R_OK, "start");
    PelmoraFrameInfo info;
    CHECK(PullOne(h, &info), "frames before the camera leaves");
    /* The camera leaves the bus and comes back as a new device. */
    CHECK(Pelmora_Replug(id) == 1, "replug");
    const int reported = WaitEvent(0x81, 1) || EventCount(0x80) > 0;
    CHECK(reported, "streaming ended with an error event (0x80: %u, 0x81: %u)", EventCount(0x80),
          EventCount(0x81));
    CHECK(Pelmora_Stop(h) == PEL_R_OK, "stop after the loss");
    Pelmora_Close(h);
    /* The camera that came back opens and streams again. */
    h = Pelmora_Open(id);
    CHECK(h != NULL, "open after replug");
    if (h) {
        Pelmora_put_eSize(h, 1);
        CHECK(Pelmora_StartPullModeWithCallback(h, OnEvent, NULL) == PEL_R_OK, "start again");
        CHECK(PullOne(h, &info), "frames after replug");
        Pelmora_Stop(h);
        Pelmora_Close(h);
    }
}


/* The deep road: bit depth chosen while stopped, a 48-bit frame pulled, row pitches the
   interface refuses, and the handle used after its close. */
static void DeepRoad(const char16_t* id)
{
    IPelmora* h = Pelmora_Open(id);
    CHECK(h != NULL, "open");
    if (h == NULL)
        return;
    CHECK(Pelmora_put_eSize(h, 1) == PEL_R_OK, "put_eSize");
    CHECK(Pelmora_put_Option(h, 6, 1) == PEL_R_OK, "BITDEPTH while stopped");
    CHECK(Pelmora_put_Option(h, 12, 1) == PEL_R_OK, "RGB48 output");
    int32_t w = 0, ht = 0;
    CHECK(Pelmora_get_Size(h, &w, &ht) == PEL_R_OK && w == 1920 && ht == 1080, "size %dx%d", w,
          ht);
    const size_t row = (size_t)w * 6;
    /* A guard page's worth of bytes either side of the frame shows any stray write. */
    const size_t guard = 4096;
    uint8_t* block = malloc(guard + row * (size_t)ht + guard);
    memset(block, 0xA5, guard + row * (size_t)ht + guard);
    uint8_t* frame = block + guard;
    ResetEvents();
    CHECK(Pelmora_StartPullModeWithCallback(h, OnEvent, NULL) == PEL_R_OK, "start");
    CHECK(WaitEvent(4, 2), "deep frames arrive");
    PelmoraFrameInfoV2 info;
    HRESULT hr = Pelmora_PullImageWithRowPitchV2(h, frame, 48, 0, &info);
    CHECK(hr == PEL_R_OK && info.width == (uint32_t)w && info.height == (uint32_t)ht,
          "48-bit pull 0x%08x, %ux%u", (unsigned)hr, info.width, info.height);
    /* Deep samples: values beyond 8 bits with their own low bits. */
    size_t fine = 0, beyond = 0;
    for (size_t i = 0; i < row * (size_t)ht; i += 2) {
        const unsigned v = (unsigned)frame[i] | (unsigned)frame[i + 1] << 8;
        fine += (v & 0xFF) != 0;
        beyond += v > 255;
    }
    CHECK(beyond > 0 && fine > row * (size_t)ht / 8, "deep samples: %zu beyond 8 bits, %zu fine",
          beyond, fine);
    /* Pitches no buffer can have: refused, nothing written. Each pull, refused or not, takes
       a frame off the queue: each waits until one more frame came than were taken. (Waiting
       for a frame after those already counted could wait for ever: on a loaded machine the
       queue may be full by then, and a full queue holds the stream.) */
    unsigned taken = 1;
    memset(frame, 0x5A, row * (size_t)ht);
    const int32_t pitches[] = {-(int32_t)row, -2, (int32_t)0x80000000, 7};
    for (size_t k = 0; k < sizeof pitches / sizeof pitches[0]; ++k) {
        CHECK(WaitEvent(4, ++taken), "a frame to pull");
        hr = Pelmora_PullImageWithRowPitchV2(h, frame, 48, pitches[k], &info);
        CHECK(hr == R_OUTOFMEMORY, "pitch %d gives 0x%08x", pitches[k], (unsigned)hr);
    }
    size_t touched = 0;
    for (size_t i = 0; i < guard; ++i)
        touched += block[i] != 0xA5 || frame[row * (size_t)ht + i] != 0xA5;
    for (size_t i = 0; i < row * (size_t)ht; ++i)
        touched += frame[i] != 0x5A;
    CHECK(touched == 0, "%zu bytes written by refused pulls", touched);
    /* -1 is the packed pitch. */
    CHECK(WaitEvent(4, ++taken), "a frame to pull");
    CHECK(Pelmora_PullImageWithRowPitchV2(h, frame, 48, -1, &info) == PEL_R_OK, "packed pull");
    CHECK(EventCount(EV_ERROR) == 0, "%u error events", EventCount(EV_ERROR));
    CHECK(Pelmora_Stop(h) == PEL_R_OK, "stop");
    /* Back to what the other roads expect of this camera's stored settings. */
    Pelmora_put_Option(h, 12, 0);
    Pelmora_put_Option(h, 6, 0);
    Pelmora_Close(h);
    /* The handle is gone: calls are refused without touching it, a second close does nothing. */
    uint32_t t = 0;
    CHECK(Pelmora_get_ExpoTime(h, &t) == R_INVALIDARG, "a closed handle is refused");
    CHECK(Pelmora_PullImageWithRowPitchV2(h, frame, 48, 0, &info) == R_INVALIDARG,
          "a pull on a closed handle is refused");
    Pelmora_Close(h);
    free(block);
}

int main(int argc, char** argv)
{
    int cycles = 50;
    int longRun = 0;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--cycles") == 0 && i + 1 < argc)
            cycles = atoi(argv[++i]);
        else if (strcmp(argv[i], "--long") == 0)
            longRun = 1;
    }
    if (longRun) {
        const char* on = getenv("PELMORA_LONG_TESTS");
        if (on == NULL || strcmp(on, "1") != 0)
            return 77;
    }
    g_frameBytes = (size_t)3840 * 2160 * 3;
    g_frame = malloc(g_frameBytes);
    char16_t idG[64] = {0}, idB[64] = {0};
    if (!Enumerate(idG, idB)) {
        free(g_frame);
        return 1;
    }
    double t = RoadNowMs();
    if (!longRun) {
        PullRoad(idG);
        printf("pull road: %.1f s\n", (RoadNowMs() - t) / 1000.0);
        t = RoadNowMs();
        PushRoad(idG);
        printf("push road: %.1f s\n", (RoadNowMs() - t) / 1000.0);
        t = RoadNowMs();
        MessageRoad(idG);
        printf("message road: %.1f s\n", (RoadNowMs() - t) / 1000.0);
        t = RoadNowMs();
        DeepRoad(idG);
        printf("deep road: %.1f s\n", (RoadNowMs() - t) / 1000.0);
    }
    /* The cycles go over every camera listed: with GigE cameras in the setting, those too. */
    const char* emulate = getenv("PELMORA_EMULATE");
    const int withGige = emulate != NULL && strstr(emulate, "gige") != NULL;
    if (withGige)
        CHECK(DllGigeEnable(NULL, NULL) == PEL_R_OK, "GigE enabled");
    ListCameras(withGige);
    Cycles(cycles, withGige);
    if (!longRun) {
        t = RoadNowMs();
        Unplug(idG);
        printf("unplug: %.1f s\n", (RoadNowMs() - t) / 1000.0);
    }
    free(g_frame);
    if (g_failures != 0) {
        fprintf(stderr, "%d check(s) failed\n", g_failures);
        return 1;
    }
    printf("pelmora_road: all checks passed\n");
    return 0;
}
