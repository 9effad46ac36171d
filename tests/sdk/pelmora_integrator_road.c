/* pelmora_integrator_road: the camera SDK as an integrator's plain C program drives it, through the
 * exported functions, the camera interface and its interface identifiers alone, where the main
 * roads do not go:
 *
 *   pelmora_integrator_road threads     several threads change one streaming camera at once
 *   pelmora_integrator_road pipes       pipe reads on cameras that do not stream; stop and close
 *                                       while a read waits
 *   pelmora_integrator_road callbacks   stop and close inside the camera's own callbacks
 *   pelmora_integrator_road presets     damaged preset records and values outside the camera's
 *   pelmora_integrator_road results     results that name a failure's cause: missing files, a
 *                                       correction asked for and not yet taken, a camera gone
 *   pelmora_integrator_road interfaces  the interface identifiers as a C program links them
 *   pelmora_integrator_road settings    every option the SDK stores comes back when the camera is
 *                                       opened again, in the same process and in a fresh one
 *   pelmora_integrator_road streams     pause and resume, a still asked on a paused stream and a
 *                                       flush after it, a second open of a streaming camera
 *   pelmora_integrator_road regions     a region shows the part of the whole picture it names;
 *                                       auto exposure measures where its rectangle is put, and
 *                                       over a region in either row order; its rectangle comes
 *                                       back once the region is cleared
 *   pelmora_integrator_road exposures   triggered frames taken with the trigger-mode time after
 *                                       every restart; auto exposure of a picture binned by sums
 *   pelmora_integrator_road limits      the lower auto-exposure limits within the camera's ranges;
 *                                       an upper limit below them brings them down
 *   pelmora_integrator_road floors      a raised lower gain limit set back to the minimum is the
 *                                       floor auto exposure keeps to, on every model
 *   pelmora_integrator_road colours     saturation 0 turns the colour bars grey and a hue turns
 *                                       them as the colour matrix says, on every colour model
 *   pelmora_integrator_road sizes       after a small change of a GigE camera's region only
 *                                       frames of the new size come, none of the old one cut
 *
 * Each part names the emulated cameras it drives; PELMORA_EMULATE lists them (CMakeLists.txt).
 * Waits are for frames, events and threads, each with a bound that only catches a hang. */
#define _GNU_SOURCE
#include "tests/sdk/RoadChecks.h"

#include <math.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#define HR_OK ((HRESULT)0)
#define HR_FALSE ((HRESULT)1)
#define HR_PENDING ((HRESULT)0x8000000Au)
#define HR_UNEXPECTED ((HRESULT)0x8000FFFFu)
#define HR_NOTIMPL ((HRESULT)0x80004001u)
#define HR_INVALIDARG ((HRESULT)0x80070057u)
/* HRESULT_FROM_WIN32 of ERROR_FILE_NOT_FOUND, ERROR_GEN_FAILURE and ERROR_SEM_TIMEOUT. */
#define HR_NOTFOUND ((HRESULT)0x80070002u)
#define HR_DEVICELOST ((HRESULT)0x8007001Fu)
#define HR_TIMEOUT ((HRESULT)0x80070079u)

#define EV_EXPOSURE 0x1u
#define EV_IMAGE 0x4u
#define EV_STILL 0x5u
#define EV_FFC_DONE 0x9u
#define EV_DFC_DONE 0xAu
#define EV_ERROR 0x80u
#define EV_DISCONNECTED 0x81u

/* Room for the largest emulated frame at 48 bits. */
#define FRAME_BYTES ((size_t)3840 * 2160 * 6)

/* Waits until the process runs at most n threads: the camera's own threads have ended. */
static int WaitThreadsAtMost(int n)
{
    const double end = RoadNowMs() + ROAD_ONCE_MS;
    while (RoadThreadCount() > n && RoadNowMs() < end)
        RoadSleepMs(10);
    return RoadThreadCount() <= n;
}

static IPelmora* OpenCamera(const char* name, char16_t id[64])
{
    if (!RoadFindCamera(name, id)) {
        CHECK(0, "%s is not listed", name);
        return NULL;
    }
    IPelmora* h = Pelmora_Open(id);
    CHECK(h != NULL, "open of %s", name);
    return h;
}

/* Opens the camera and starts it in pull mode, its events counted in events, which the caller
   frees after closing the camera; NULL (events freed) when either step failed. */
static IPelmora* OpenStarted(const char* camera, char16_t id[64], struct RoadEvents* events)
{
    RoadEventsInit(events);
    IPelmora* h = OpenCamera(camera, id);
    if (h != NULL && Pelmora_StartPullModeWithCallback(h, RoadEventsCallback, events) != HR_OK) {
        CHECK(0, "%s: start", camera);
        Pelmora_Close(h);
        h = NULL;
    }
    if (h == NULL)
        RoadEventsFree(events);
    return h;
}

/* OpenStarted, and the first frame pulled: a camera that streams. */
static IPelmora* OpenStreaming(const char* camera, char16_t id[64], struct RoadEvents* events,
                               uint8_t* frame)
{
    IPelmora* h = OpenStarted(camera, id, events);
    PelmoraFrameInfo info;
    if (h != NULL)
        CHECK(RoadPullOne(h, frame, &info), "%s: a first frame", camera);
    return h;
}

/* The end of a road on a started camera: stopped, closed, its events freed. */
static void StopAndClose(IPelmora* h, struct RoadEvents* events, const char* camera)
{
    CHECK(Pelmora_Stop(h) == HR_OK, "%s: stop", camera);
    Pelmora_Close(h);
    RoadEventsFree(events);
}

/* Flush, stop and close made on a thread of their own, so that one that never returns is told
   instead of hanging the road. */
enum BoundedWhat { CALL_FLUSH, CALL_STOP, CALL_CLOSE };

struct BoundedCall {
    IPelmora* h;
    enum BoundedWhat what;
    HRESULT result;
    int done;
};

static void* BoundedCallThread(void* arg)
{
    struct BoundedCall* c = (struct BoundedCall*)arg;
    HRESULT hr = HR_OK;
    switch (c->what) {
    case CALL_FLUSH:
        hr = Pelmora_Flush(c->h);
        break;
    case CALL_STOP:
        hr = Pelmora_Stop(c->h);
        break;
    case CALL_CLOSE:
        Pelmora_Close(c->h);
        break;
    }
    c->result = hr;
    __atomic_store_n(&c->done, 1, __ATOMIC_SEQ_CST);
    return NULL;
}

/* The call's result once it returned. A call that does not return within the bound leaves the
   camera held by a thread that cannot be ended: the road reports and ends at once. */
static HRESULT CallReturns(IPelmora* h, enum BoundedWhat what, const char* camera,
                           const char* when)
{
    static const char* const names[] = {"flush", "stop", "close"};
    struct BoundedCall* c = malloc(sizeof *c);
    *c = (struct BoundedCall){h, what, HR_OK, 0};
    pthread_t thread;
    pthread_create(&thread, NULL, BoundedCallThread, c);
    const double end = RoadNowMs() + ROAD_ONCE_MS;
    while (!__atomic_load_n(&c->done, __ATOMIC_SEQ_CST) && RoadNowMs() < end)
        RoadSleepMs(5);
    if (!__atomic_load_n(&c->done, __ATOMIC_SEQ_CST)) {
        fprintf(stderr, "%s: %s %s never returned\n", camera, names[what], when);
        fprintf(stderr, "%d check(s) failed\n", g_failures + 1);
        fflush(stderr);
        _exit(1);
    }
    pthread_join(thread, NULL);
    const HRESULT hr = c->result;
    free(c);
    return hr;
}

/* ---- threads: calls that restart a streaming camera's threads, from several threads ---- */

enum StormRole {
    ROLE_ROI,
    ROLE_BINNING,
    ROLE_ROTATE,
    ROLE_FLIP,
    ROLE_PULL,
    ROLE_STOP_START,
    ROLE_SNAP_SIZE
};

struct Storm {
    IPelmora* h;
    struct RoadEvents* events;
    enum StormRole role;
    int calls;
    HRESULT odd; /* an answer the call may not give, 0 when none came */
    int oddCall;
    uint8_t* frame;
};

/* Whether hr is an answer the role's call may give while other threads change the camera. */
static int Allowed(enum StormRole role, int i, HRESULT hr)
{
    switch (role) {
    case ROLE_ROI:
    case ROLE_ROTATE:
    case ROLE_FLIP:
        return hr == HR_OK;
    case ROLE_BINNING:
        return hr == HR_OK || hr == HR_FALSE;
    case ROLE_PULL:
        return hr == HR_OK || hr == HR_PENDING;
    case ROLE_STOP_START:
        /* Stop always works; a start finds the camera started or not. */
        return (i & 1) == 0 ? hr == HR_OK : hr == HR_OK || hr == HR_UNEXPECTED;
    case ROLE_SNAP_SIZE:
        /* A snap needs a started camera, a new resolution a stopped one. */
        return hr == HR_OK || hr == HR_UNEXPECTED;
    }
    return 0;
}

static void* StormThread(void* arg)
{
    struct Storm* s = (struct Storm*)arg;
    PelmoraFrameInfo info;
    for (int i = 0; i < s->calls; ++i) {
        HRESULT hr = HR_OK;
        switch (s->role) {
        case ROLE_ROI:
            hr = Pelmora_put_Roi(s->h, (uint32_t)(i & 1) * 16, (uint32_t)(i & 1) * 16, 320, 240);
            break;
        case ROLE_BINNING:
            hr = Pelmora_put_Option(s->h, 23, 1 + (i & 1));
            break;
        case ROLE_ROTATE:
            hr = Pelmora_put_Option(s->h, 24, (i % 4) * 90);
            break;
        case ROLE_FLIP:
            hr = Pelmora_put_HFlip(s->h, i & 1);
            break;
        case ROLE_PULL:
            hr = Pelmora_PullImageV3(s->h, s->frame, 0, 24, 0, &info);
            break;
        case ROLE_STOP_START:
            hr = (i & 1) == 0
                     ? Pelmora_Stop(s->h)
                     : Pelmora_StartPullModeWithCallback(s->h, RoadEventsCallback, s->events);
            break;
        case ROLE_SNAP_SIZE:
            hr = (i & 1) == 0 ? Pelmora_Snap(s->h, 0xFFFFFFFFu)
                              : Pelmora_put_eSize(s->h, (uint32_t)(i / 2) % 2);
            break;
        }
        if (!Allowed(s->role, i, hr) && s->odd == 0) {
            s->odd = hr;
            s->oddCall = i;
        }
    }
    return NULL;
}

static const char* RoleName(enum StormRole role)
{
    static const char* const names[] = {"put_Roi", "binning",    "rotate",    "put_HFlip",
                                        "pull",    "stop/start", "snap/eSize"};
    return names[role];
}

/* Runs the roles at once on the camera, each thread its calls, and reports odd answers. */
static void RunStorm(IPelmora* h, struct RoadEvents* events, const enum StormRole* roles, int n,
                     int calls, const char* camera)
{
    struct Storm storms[8];
    pthread_t threads[8];
    for (int i = 0; i < n; ++i) {
        storms[i] = (struct Storm){h, events, roles[i], calls, 0, 0, NULL};
        if (roles[i] == ROLE_PULL)
            storms[i].frame = malloc(FRAME_BYTES);
        pthread_create(&threads[i], NULL, StormThread, &storms[i]);
    }
    for (int i = 0; i < n; ++i) {
        pthread_join(threads[i], NULL);
        CHECK(storms[i].odd == 0, "%s: %s call %d answered 0x%08x", camera,
              RoleName(storms[i].role), storms[i].oddCall, (unsigned)storms[i].odd);
        free(storms[i].frame);
    }
}

/* The frame size the camera's settings give: the region (or the resolution), binned, turned. */
static void ExpectedSize(IPelmora* h, uint32_t* w, uint32_t* ht)
{
    uint32_t x = 0, y = 0;
    Pelmora_get_Roi(h, &x, &y, w, ht);
    int32_t binning = 1, rotate = 0;
    Pelmora_get_Option(h, 23, &binning);
    Pelmora_get_Option(h, 24, &rotate);
    /* A binned side is rounded down to an even number of pixels (1922 rows by 2: 960). */
    const uint32_t factor = (uint32_t)binning & 0x0F;
    *w = *w / factor & ~1u;
    *ht = *ht / factor & ~1u;
    if (rotate == 90 || rotate == 270) {
        const uint32_t t = *w;
        *w = *ht;
        *ht = t;
    }
}

static void CheckStreamGoesOn(IPelmora* h, uint8_t* frame, const char* camera, const char* after)
{
    PelmoraFrameInfo info;
    memset(&info, 0, sizeof info);
    uint32_t w = 0, ht = 0;
    ExpectedSize(h, &w, &ht);
    CHECK(RoadPullOne(h, frame, &info), "%s: no frame after %s", camera, after);
    uint32_t x = 0, y = 0, rw = 0, rh = 0, index = 0;
    Pelmora_get_Roi(h, &x, &y, &rw, &rh);
    Pelmora_get_eSize(h, &index);
    CHECK(info.width == w && info.height == ht,
          "%s: frame %ux%u after %s, the settings say %ux%u (resolution %u, region %u,%u %ux%u)",
          camera, info.width, info.height, after, w, ht, index, x, y, rw, rh);
}

static void ThreadsOn(const char* camera, uint8_t* frame)
{
    char16_t id[64];
    struct RoadEvents events;
    IPelmora* h = OpenStreaming(camera, id, &events, frame);
    if (h == NULL)
        return;

    /* Two threads set the same region again and again (each call restarts the threads). */
    const enum StormRole roi[] = {ROLE_ROI, ROLE_ROI};
    RunStorm(h, &events, roi, 2, 100, camera);
    CheckStreamGoesOn(h, frame, camera, "the region storm");

    /* Binning, rotation, flip and pulls at once. */
    const enum StormRole mix[] = {ROLE_BINNING, ROLE_ROTATE, ROLE_FLIP, ROLE_PULL};
    RunStorm(h, &events, mix, 4, 100, camera);
    CheckStreamGoesOn(h, frame, camera, "binning, rotation and flips");

    /* Eight threads: stop, start, snap and resolution among the others. */
    const enum StormRole life[] = {ROLE_STOP_START, ROLE_SNAP_SIZE, ROLE_BINNING, ROLE_ROTATE,
                                   ROLE_FLIP,       ROLE_PULL,      ROLE_PULL,    ROLE_ROI};
    RunStorm(h, &events, life, 8, 60, camera);
    const HRESULT again = Pelmora_StartPullModeWithCallback(h, RoadEventsCallback, &events);
    CHECK(again == HR_OK || again == HR_UNEXPECTED, "%s: start after the storm: 0x%08x", camera,
          (unsigned)again);
    CheckStreamGoesOn(h, frame, camera, "eight threads");
    CHECK(Pelmora_Stop(h) == HR_OK, "%s: stop", camera);

    /* Back to what a fresh camera has, for the roads after this one. */
    CHECK(Pelmora_put_Roi(h, 0, 0, 0, 0) == HR_OK, "%s: region reset", camera);
    Pelmora_put_Option(h, 23, 1);
    Pelmora_put_Option(h, 24, 0);
    Pelmora_put_HFlip(h, 0);
    Pelmora_put_eSize(h, 0);
    Pelmora_Close(h);
    RoadEventsFree(&events);
}

static void Threads(void)
{
    uint8_t* frame = malloc(FRAME_BYTES);
    ThreadsOn("Zeplo-D", frame);
    ThreadsOn("GigE M", frame);
    free(frame);
}

/* ---- pipes: reads that wait for a device that sends nothing ---- */

struct PipeRead {
    IPelmora* h;
    uint32_t pipe;
    HRESULT result;
    double ms;
    pid_t tid;
    volatile int started, done;
};

static void* PipeReader(void* arg)
{
    struct PipeRead* r = (struct PipeRead*)arg;
    uint8_t buffer[64];
    r->tid = (pid_t)syscall(SYS_gettid);
    __atomic_store_n(&r->started, 1, __ATOMIC_SEQ_CST);
    const double t0 = RoadNowMs();
    r->result = Pelmora_read_Pipe(r->h, r->pipe, buffer, sizeof buffer);
    r->ms = RoadNowMs() - t0;
    __atomic_store_n(&r->done, 1, __ATOMIC_SEQ_CST);
    return NULL;
}

/* The scheduler state of a thread of this process ('S': asleep, as in a wait). */
static char ThreadState(pid_t tid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/self/task/%d/stat", (int)tid);
    FILE* f = fopen(path, "r");
    if (f == NULL)
        return '?';
    char line[512] = {0};
    const size_t n = fread(line, 1, sizeof line - 1, f);
    fclose(f);
    line[n] = 0;
    const char* close = strrchr(line, ')');
    return close != NULL && close[1] == ' ' ? close[2] : '?';
}

/* Starts a read on its own thread and returns once it waits in it. */
static int StartWaitingRead(struct PipeRead* r, pthread_t* thread)
{
    r->result = HR_OK;
    r->started = r->done = 0;
    pthread_create(thread, NULL, PipeReader, r);
    const double end = RoadNowMs() + ROAD_ONCE_MS;
    int asleep = 0;
    while (asleep < 5 && !r->done && RoadNowMs() < end) {
        if (__atomic_load_n(&r->started, __ATOMIC_SEQ_CST) && ThreadState(r->tid) == 'S')
            ++asleep;
        else
            asleep = 0;
        RoadSleepMs(10);
    }
    return asleep >= 5;
}

static int WaitReadDone(struct PipeRead* r)
{
    const double end = RoadNowMs() + ROAD_ONCE_MS;
    while (!__atomic_load_n(&r->done, __ATOMIC_SEQ_CST) && RoadNowMs() < end)
        RoadSleepMs(5);
    return r->done;
}

/* A read of each pipe on a camera that is open and not started ends with the time-out. */
static void* BoundedReads(void* arg)
{
    const char* camera = (const char*)arg;
    char16_t id[64];
    IPelmora* h = OpenCamera(camera, id);
    if (h == NULL)
        return NULL;
    for (uint32_t pipe = 1; pipe <= 2; ++pipe) {
        struct PipeRead r = {h, pipe, HR_OK, 0, 0, 0, 0};
        PipeReader(&r);
        CHECK(r.result == HR_TIMEOUT, "%s: read of pipe %u gave 0x%08x after %.0f ms", camera, pipe,
              (unsigned)r.result, r.ms);
    }
    /* A pipe is an endpoint number of four bits: others name no pipe of the camera. */
    static const uint32_t none[] = {16, 99, 0x81, 0xFFFFFFFFu};
    for (size_t i = 0; i < sizeof none / sizeof none[0]; ++i) {
        struct PipeRead r = {h, none[i], HR_OK, 0, 0, 0, 0};
        PipeReader(&r);
        CHECK(r.result == HR_INVALIDARG, "%s: read of pipe %u gave 0x%08x after %.0f ms", camera,
              none[i], (unsigned)r.result, r.ms);
    }
    Pelmora_Close(h);
    return NULL;
}

/* Stop, then close, while a read waits: each ends the read with an error, and nothing touches
   the closed camera. */
static void ReadEndedByStopAndClose(const char* camera)
{
    char16_t id[64];
    IPelmora* h = OpenCamera(camera, id);
    if (h == NULL)
        return;
    struct PipeRead r = {h, 1, HR_OK, 0, 0, 0, 0};
    pthread_t thread;
    CHECK(StartWaitingRead(&r, &thread), "%s: the read waits", camera);
    CHECK(Pelmora_Stop(h) == HR_OK, "%s: stop while a read waits", camera);
    CHECK(WaitReadDone(&r), "%s: stop ended the read", camera);
    pthread_join(thread, NULL);
    CHECK(r.result == HR_UNEXPECTED, "%s: a read ended by stop gives 0x%08x", camera,
          (unsigned)r.result);

    CHECK(StartWaitingRead(&r, &thread), "%s: the second read waits", camera);
    Pelmora_Close(h);
    CHECK(WaitReadDone(&r), "%s: close ended the read", camera);
    pthread_join(thread, NULL);
    CHECK(r.result == HR_UNEXPECTED, "%s: a read ended by close gives 0x%08x", camera,
          (unsigned)r.result);
    uint8_t buffer[8];
    CHECK(Pelmora_read_Pipe(h, 1, buffer, sizeof buffer) == HR_INVALIDARG,
          "%s: a read on the closed handle is refused", camera);
}

static void Pipes(void)
{
    static const char* const usb[] = {"Zeplo-A", "Zeplo-B", "Zeplo-C",
                                      "Zeplo-D", "Zeplo-F", "Zeplo-G"};
    enum { kUsb = sizeof usb / sizeof usb[0] };
    pthread_t threads[kUsb];
    for (int i = 0; i < kUsb; ++i)
        pthread_create(&threads[i], NULL, BoundedReads, (void*)usb[i]);
    for (int i = 0; i < kUsb; ++i)
        pthread_join(threads[i], NULL);

    ReadEndedByStopAndClose("Zeplo-A");
    ReadEndedByStopAndClose("Zeplo-G");

    char16_t id[64];
    IPelmora* h = OpenCamera("GigE M", id);
    if (h != NULL) {
        uint8_t buffer[8];
        CHECK(Pelmora_read_Pipe(h, 1, buffer, sizeof buffer) == HR_NOTIMPL,
              "a GigE camera has no pipes");
        Pelmora_Close(h);
    }
}

/* ---- callbacks: stop and close inside the camera's own callbacks ---- */

#define RUN_MAGIC 0x5EED1234u

/* What the callbacks are handed: freed by the road once the camera is closed. */
struct CallbackRun {
    unsigned magic;
    IPelmora* h;
    int close;
    uint8_t* frame;
};

static struct {
    pthread_mutex_t mutex;
    unsigned frames;
    int acting;       /* a callback is making the stop or close */
    int returned;     /* the stop or close has returned */
    unsigned late;    /* callbacks that began after it returned */
    unsigned foreign; /* callbacks whose context was not the run's */
    HRESULT result;
    HRESULT pullAfter;
} g_cb = {PTHREAD_MUTEX_INITIALIZER, 0, 0, 0, 0, 0, 0, 0};

/* Every callback of the run: counts frames, and the third one stops or closes the camera. */
static void Callback(struct CallbackRun* run, int frame)
{
    if (__atomic_load_n(&g_cb.returned, __ATOMIC_SEQ_CST)) {
        pthread_mutex_lock(&g_cb.mutex);
        ++g_cb.late;
        pthread_mutex_unlock(&g_cb.mutex);
        return;
    }
    if (run->magic != RUN_MAGIC) {
        pthread_mutex_lock(&g_cb.mutex);
        ++g_cb.foreign;
        pthread_mutex_unlock(&g_cb.mutex);
        return;
    }
    pthread_mutex_lock(&g_cb.mutex);
    const int act = frame && ++g_cb.frames >= 3 && !g_cb.acting;
    if (act)
        g_cb.acting = 1;
    pthread_mutex_unlock(&g_cb.mutex);
    if (!act)
        return;
    HRESULT result = HR_OK;
    if (run->close)
        Pelmora_Close(run->h);
    else
        result = Pelmora_Stop(run->h);
    __atomic_store_n(&g_cb.returned, 1, __ATOMIC_SEQ_CST);
    PelmoraFrameInfo info;
    const HRESULT pulled = Pelmora_PullImageV3(run->h, run->frame, 0, 24, 0, &info);
    pthread_mutex_lock(&g_cb.mutex);
    g_cb.result = result;
    g_cb.pullAfter = pulled;
    pthread_mutex_unlock(&g_cb.mutex);
}

static void OnRunEvent(uint32_t id, void* ctx)
{
    struct CallbackRun* run = (struct CallbackRun*)ctx;
    /* Pull mode: an image event is a frame to pull. */
    if (id == EV_IMAGE && !__atomic_load_n(&g_cb.returned, __ATOMIC_SEQ_CST)) {
        PelmoraFrameInfo info;
        Pelmora_PullImageV3(run->h, run->frame, 0, 24, 0, &info);
    }
    Callback(run, id == EV_IMAGE);
}

static void OnRunPushEvent(uint32_t id, void* ctx)
{
    (void)id;
    Callback((struct CallbackRun*)ctx, 0);
}

static void OnRunFrame(const void* data, const PelmoraFrameInfo* info, int32_t snap, void* ctx)
{
    (void)info;
    (void)snap;
    Callback((struct CallbackRun*)ctx, data != NULL);
}

static int StartRun(IPelmora* h, int push, struct CallbackRun* run)
{
    return push ? Pelmora_StartPushModeV4(h, OnRunFrame, run, OnRunPushEvent, run)
                : Pelmora_StartPullModeWithCallback(h, OnRunEvent, run);
}

/* After a stop or close made inside a callback the camera streams again: started again after a
   stop, opened again after a close. Left stopped and closed, at its first resolution. */
static void StreamsAgain(IPelmora* h, const char16_t id[64], int close, const char* camera,
                         const char* what, uint8_t* frame)
{
    if (close) {
        h = Pelmora_Open(id);
        CHECK(h != NULL, "%s: open again after %s", camera, what);
        if (h == NULL)
            return;
    }
    struct RoadEvents events;
    RoadEventsInit(&events);
    const HRESULT again = Pelmora_StartPullModeWithCallback(h, RoadEventsCallback, &events);
    CHECK(again == HR_OK, "%s: start again after %s: 0x%08x", camera, what, (unsigned)again);
    PelmoraFrameInfo info;
    CHECK(again == HR_OK && RoadPullOne(h, frame, &info), "%s: frames again after %s", camera,
          what);
    CHECK(Pelmora_Stop(h) == HR_OK, "%s: stop", camera);
    Pelmora_put_eSize(h, 0);
    Pelmora_Close(h);
    RoadEventsFree(&events);
}

/* One camera, one mode, one of stop and close made inside the third frame's callback. */
static void CallbackRunOn(const char* camera, int push, int close, uint8_t* frame)
{
    const char* what = close ? (push ? "close in a push callback" : "close in a pull callback")
                             : (push ? "stop in a push callback" : "stop in a pull callback");
    pthread_mutex_lock(&g_cb.mutex);
    g_cb.frames = 0;
    g_cb.acting = 0;
    g_cb.returned = 0;
    g_cb.late = g_cb.foreign = 0;
    g_cb.result = g_cb.pullAfter = HR_OK;
    pthread_mutex_unlock(&g_cb.mutex);

    const int beforeOpen = RoadThreadCount();
    char16_t id[64];
    IPelmora* h = OpenCamera(camera, id);
    if (h == NULL)
        return;
    const HRESULT sizes = Pelmora_get_ResolutionNumber(h);
    if (sizes > 1)
        Pelmora_put_eSize(h, (uint32_t)sizes - 1);
    const int beforeStart = RoadThreadCount();
    struct CallbackRun* run = malloc(sizeof *run);
    *run = (struct CallbackRun){RUN_MAGIC, h, close, frame};
    CHECK(StartRun(h, push, run) == HR_OK, "%s: start for %s", camera, what);
    const double end = RoadNowMs() + 3 * ROAD_FRAME_MS;
    while (!__atomic_load_n(&g_cb.returned, __ATOMIC_SEQ_CST) && RoadNowMs() < end)
        RoadSleepMs(5);
    CHECK(g_cb.returned, "%s: %s was made", camera, what);
    /* Once the camera's threads are gone no callback can come: every late one was counted. */
    CHECK(WaitThreadsAtMost(close ? beforeOpen : beforeStart), "%s: threads end after %s: %d, %d",
          camera, what, RoadThreadCount(), close ? beforeOpen : beforeStart);
    pthread_mutex_lock(&g_cb.mutex);
    CHECK(g_cb.result == HR_OK, "%s: %s gave 0x%08x", camera, what, (unsigned)g_cb.result);
    CHECK(g_cb.late == 0, "%s: %u callbacks after %s returned", camera, g_cb.late, what);
    CHECK(g_cb.foreign == 0, "%s: %u callbacks with another context", camera, g_cb.foreign);
    if (close)
        CHECK(g_cb.pullAfter == HR_INVALIDARG, "%s: a pull after %s gave 0x%08x", camera, what,
              (unsigned)g_cb.pullAfter);
    pthread_mutex_unlock(&g_cb.mutex);
    run->magic = 0;
    free(run);

    StreamsAgain(h, id, close, camera, what, frame);
}

/* The first event of a start (its exposure notice, which a USB camera gives on the caller's own
   thread before start returns) stops or closes the camera. */
static struct {
    IPelmora* h;
    int close;
    int acted;
    int returned;
    unsigned late;
    HRESULT result;
} g_sn;

static void OnStartNotice(uint32_t id, void* ctx)
{
    (void)id;
    (void)ctx;
    if (__atomic_load_n(&g_sn.returned, __ATOMIC_SEQ_CST)) {
        __atomic_add_fetch(&g_sn.late, 1, __ATOMIC_SEQ_CST);
        return;
    }
    if (__atomic_exchange_n(&g_sn.acted, 1, __ATOMIC_SEQ_CST))
        return;
    HRESULT hr = HR_OK;
    if (g_sn.close)
        Pelmora_Close(g_sn.h);
    else
        hr = Pelmora_Stop(g_sn.h);
    g_sn.result = hr;
    __atomic_store_n(&g_sn.returned, 1, __ATOMIC_SEQ_CST);
}

static void StartNoticeOn(const char* camera, int close, uint8_t* frame)
{
    const char* what = close ? "close in the start's notice" : "stop in the start's notice";
    const int beforeOpen = RoadThreadCount();
    char16_t id[64];
    IPelmora* h = OpenCamera(camera, id);
    if (h == NULL)
        return;
    const int beforeStart = RoadThreadCount();
    g_sn.h = h;
    g_sn.close = close;
    g_sn.acted = g_sn.returned = 0;
    g_sn.late = 0;
    g_sn.result = HR_OK;
    const HRESULT started = Pelmora_StartPullModeWithCallback(h, OnStartNotice, NULL);
    CHECK(started == HR_OK, "%s: start with %s: 0x%08x", camera, what, (unsigned)started);
    const double end = RoadNowMs() + ROAD_FRAME_MS;
    while (!__atomic_load_n(&g_sn.returned, __ATOMIC_SEQ_CST) && RoadNowMs() < end)
        RoadSleepMs(5);
    CHECK(g_sn.returned, "%s: %s was made", camera, what);
    CHECK(g_sn.result == HR_OK, "%s: %s gave 0x%08x", camera, what, (unsigned)g_sn.result);
    /* Once the camera's threads are gone no callback can come: every late one was counted. */
    CHECK(WaitThreadsAtMost(close ? beforeOpen : beforeStart), "%s: threads end after %s: %d, %d",
          camera, what, RoadThreadCount(), close ? beforeOpen : beforeStart);
    CHECK(__atomic_load_n(&g_sn.late, __ATOMIC_SEQ_CST) == 0,
          "%s: %u callbacks began after %s returned", camera, g_sn.late, what);
    if (close)
        CHECK(Pelmora_Stop(h) == HR_INVALIDARG, "%s: the handle is gone after %s", camera, what);
    /* The camera is found stopped (closed): it starts (opens) again and streams. */
    StreamsAgain(h, id, close, camera, what, frame);
}

static void Callbacks(void)
{
    static const char* const cameras[] = {"Zeplo-D", "Zeplo-G", "GigE M"};
    uint8_t* frame = malloc(FRAME_BYTES);
    for (size_t c = 0; c < sizeof cameras / sizeof cameras[0]; ++c) {
        for (int push = 0; push <= 1; ++push)
            for (int close = 0; close <= 1; ++close)
                CallbackRunOn(cameras[c], push, close, frame);
        for (int close = 0; close <= 1; ++close)
            StartNoticeOn(cameras[c], close, frame);
    }
    free(frame);
}

/* ---- presets: damaged records and values beyond the camera ---- */

enum { kRecordBytes = 480, kExposureAt = 264, kGainAt = 258, kMaxAeGainAt = 440 };

static IPelmoraPreset* PresetsOf(IPelmora* h)
{
    void* out = NULL;
    if (h->vtbl->QueryInterface(h, &IID_IPelmoraPreset, &out) != HR_OK)
        return NULL;
    return (IPelmoraPreset*)out;
}

static void PresetsOn(const char* camera)
{
    char16_t id[64];
    IPelmora* h = OpenCamera(camera, id);
    if (h == NULL)
        return;
    IPelmoraPreset* p = PresetsOf(h);
    CHECK(p != NULL, "%s: preset interface", camera);
    if (p == NULL) {
        Pelmora_Close(h);
        return;
    }
    uint32_t timeMin = 0, timeMax = 0, timeDefault = 0;
    uint16_t gainMin = 0, gainMax = 0, gainDefault = 0;
    Pelmora_get_ExpTimeRange(h, &timeMin, &timeMax, &timeDefault);
    Pelmora_get_ExpoAGainRange(h, &gainMin, &gainMax, &gainDefault);
    int32_t ae = 0;
    Pelmora_get_AutoExpoEnable(h, &ae);
    CHECK(Pelmora_put_AutoExpoEnable(h, 0) == HR_OK, "%s: exposure by hand", camera);
    CHECK(Pelmora_put_ExpoTime(h, timeDefault) == HR_OK, "%s: exposure", camera);
    uint32_t time = 0;
    uint16_t gain = 0;
    int32_t w = 0, ht = 0;
    Pelmora_get_ExpoTime(h, &time);
    Pelmora_get_ExpoAGain(h, &gain);
    Pelmora_get_Size(h, &w, &ht);
    const HRESULT count = p->vtbl->get_PresetCount(p);

    /* A record of 0xFF bytes: no name's end, no zero closing bytes. Refused, nothing changes. */
    uint8_t damaged[kRecordBytes];
    memset(damaged, 0xFF, sizeof damaged);
    CHECK(p->vtbl->put_Presets(p, damaged, 1) == HR_INVALIDARG, "%s: damaged record refused",
          camera);
    CHECK(p->vtbl->get_PresetCount(p) == count, "%s: the list stays", camera);
    CHECK(p->vtbl->LoadPreset(p, count) < 0, "%s: nothing to load", camera);
    uint32_t timeNow = 0;
    uint16_t gainNow = 0;
    int32_t wNow = 0, htNow = 0;
    Pelmora_get_ExpoTime(h, &timeNow);
    Pelmora_get_ExpoAGain(h, &gainNow);
    Pelmora_get_Size(h, &wNow, &htNow);
    CHECK(timeNow == time && gainNow == gain && wNow == w && htNow == ht,
          "%s: after the damaged record %u us, gain %u, %dx%d (before %u, %u, %dx%d)", camera,
          timeNow, gainNow, wNow, htNow, time, gain, w, ht);

    /* A sound record saved by the camera, its exposure and gain set beyond the camera's ranges:
       loaded, it brings the camera's longest exposure and highest gain, which it reads back. */
    CHECK(p->vtbl->SavePreset(p, u"integrator") == 0, "%s: save", camera);
    uint8_t record[kRecordBytes];
    CHECK(p->vtbl->get_Preset(p, count, record) == HR_OK, "%s: get the saved record", camera);
    const uint32_t huge = 0xFFFFFFFFu;
    const uint16_t most = 0xFFFF;
    memcpy(record + kExposureAt, &huge, sizeof huge);
    memcpy(record + kGainAt, &most, sizeof most);
    CHECK(p->vtbl->put_Presets(p, record, 1) == 0, "%s: a sound record is taken", camera);
    CHECK(p->vtbl->LoadPreset(p, 0) == HR_OK, "%s: load", camera);
    Pelmora_get_ExpoTime(h, &timeNow);
    Pelmora_get_ExpoAGain(h, &gainNow);
    CHECK(timeNow == timeMax, "%s: exposure %u us, the camera's longest is %u", camera, timeNow,
          timeMax);
    CHECK(gainNow == gainMax, "%s: gain %u, the camera's highest is %u", camera, gainNow, gainMax);

    /* A record whose upper auto-exposure gain lies below the camera's lowest gain: loaded, the
       limit lies within the camera's gains. */
    const uint32_t tooLow = gainMin - 1u;
    memcpy(record + kMaxAeGainAt, &tooLow, sizeof tooLow);
    CHECK(p->vtbl->put_Presets(p, record, 1) == 0, "%s: a record with a low gain limit", camera);
    CHECK(p->vtbl->LoadPreset(p, 0) == HR_OK, "%s: load", camera);
    uint32_t limitTime = 0;
    uint16_t limitGain = 0;
    Pelmora_get_MaxAutoExpoTimeAGain(h, &limitTime, &limitGain);
    CHECK(limitGain >= gainMin && limitGain <= gainMax,
          "%s: upper auto-exposure gain %u from a record's %u, the camera takes %u..%u", camera,
          limitGain, tooLow, gainMin, gainMax);

    /* Back to what the camera had, for the roads after this one. */
    p->vtbl->put_Presets(p, NULL, 0);
    Pelmora_put_ExpoTime(h, time);
    Pelmora_put_ExpoAGain(h, gain);
    Pelmora_put_AutoExpoEnable(h, ae);
    Pelmora_Close(h);
}

static void Presets(void)
{
    PresetsOn("Zeplo-D");
    PresetsOn("Zeplo-G");
}

/* ---- results that name the cause ---- */

/* A correction's state word: present (low byte 1 or 2) with no capture running (bits 8..23). */
static int CorrectionDone(int32_t state)
{
    return (state & 0xFF) != 0 && (state & 0xFFFF00) == 0;
}

/* Correction files: a missing file is not found; an export while the capture still takes its
   frames is pending, and once the capture is done it is written. */
static void CorrectionFilesOn(const char* camera, uint8_t* frame)
{
    char16_t id[64];
    struct RoadEvents events;
    IPelmora* h = OpenStarted(camera, id, &events);
    if (h == NULL)
        return;
    const char16_t missing[] = u"/nonexistent-folder/none.ffc";
    CHECK(Pelmora_FfcImport(h, missing) == HR_NOTFOUND, "%s: flat field of a missing file: 0x%08x",
          camera, (unsigned)Pelmora_FfcImport(h, missing));
    CHECK(Pelmora_DfcImport(h, missing) == HR_NOTFOUND, "%s: dark field of a missing file: 0x%08x",
          camera, (unsigned)Pelmora_DfcImport(h, missing));
    /* Ten frames each; the stream holds its frames until they are pulled, so none of them has
       come through before the exports below. */
    CHECK(Pelmora_put_Option(h, 27, (int32_t)0xFF00000Au) == HR_OK, "%s: ten flat frames", camera);
    CHECK(Pelmora_put_Option(h, 29, (int32_t)0xFF00000Au) == HR_OK, "%s: ten dark frames", camera);
    CHECK(Pelmora_FfcOnce(h) == HR_OK && Pelmora_DfcOnce(h) == HR_OK, "%s: corrections asked",
          camera);
    const char* dir = getenv("HOME");
    char path8[512];
    char16_t ffc[512], dfc[512];
    snprintf(path8, sizeof path8, "%s/integrator-road.ffc", dir != NULL ? dir : "/tmp");
    for (size_t i = 0; i <= strlen(path8); ++i)
        ffc[i] = (char16_t)(unsigned char)path8[i];
    snprintf(path8, sizeof path8, "%s/integrator-road.dfc", dir != NULL ? dir : "/tmp");
    for (size_t i = 0; i <= strlen(path8); ++i)
        dfc[i] = (char16_t)(unsigned char)path8[i];
    HRESULT hr = Pelmora_FfcExport(h, ffc);
    CHECK(hr == HR_PENDING, "%s: flat-field export before its frames: 0x%08x", camera,
          (unsigned)hr);
    hr = Pelmora_DfcExport(h, dfc);
    CHECK(hr == HR_PENDING, "%s: dark-field export before its frames: 0x%08x", camera,
          (unsigned)hr);
    /* Frames pulled until both corrections are done. Events 9 and 10 come with every frame a
       capture takes; the state word says when it is done: present, and no capture running. */
    struct RoadProgress progress = RoadProgressStart(0);
    unsigned pulled = 0;
    PelmoraFrameInfo info;
    int32_t flat = 0, dark = 0;
    for (;;) {
        Pelmora_get_Option(h, 27, &flat);
        Pelmora_get_Option(h, 29, &dark);
        if (CorrectionDone(flat) && CorrectionDone(dark))
            break;
        if (!RoadProgressAlive(&progress, pulled))
            break;
        if (Pelmora_PullImageV3(h, frame, 0, 24, 0, &info) == HR_OK)
            ++pulled;
        else
            RoadSleepMs(2);
    }
    CHECK(CorrectionDone(flat) && CorrectionDone(dark), "%s: states 0x%x, 0x%x after %u frames",
          camera, (unsigned)flat, (unsigned)dark, pulled);
    /* An event for each frame taken (the last may come just after the state said done). */
    CHECK(RoadEventsWait(&events, EV_FFC_DONE, 10) && RoadEventsWait(&events, EV_DFC_DONE, 10),
          "%s: %u flat-field and %u dark-field events for ten frames each", camera,
          RoadEventsCount(&events, EV_FFC_DONE), RoadEventsCount(&events, EV_DFC_DONE));
    hr = Pelmora_FfcExport(h, ffc);
    CHECK(hr == HR_OK, "%s: flat-field export: 0x%08x", camera, (unsigned)hr);
    hr = Pelmora_DfcExport(h, dfc);
    CHECK(hr == HR_OK, "%s: dark-field export: 0x%08x", camera, (unsigned)hr);
    struct stat st;
    CHECK(stat(path8, &st) == 0 && st.st_size > 25, "%s: the dark-field file is written", camera);
    StopAndClose(h, &events, camera);
}

/* A camera that left while streaming: what needs the camera says it is gone. */
static void LostOn(const char* camera, int usb, uint8_t* frame)
{
    char16_t id[64];
    struct RoadEvents events;
    IPelmora* h = OpenStreaming(camera, id, &events, frame);
    if (h == NULL)
        return;
    PelmoraFrameInfo info;
    if (usb)
        CHECK(Pelmora_Replug(id) == 1, "%s: replug", camera);
    /* The GigE camera leaves on its own after its frames; they are pulled meanwhile. */
    struct RoadProgress progress = RoadProgressStart(0);
    unsigned pulled = 0;
    while (RoadEventsCount(&events, EV_DISCONNECTED) == 0 &&
           RoadEventsCount(&events, EV_ERROR) == 0 && RoadProgressAlive(&progress, pulled)) {
        if (Pelmora_PullImageV3(h, frame, 0, 24, 0, &info) == HR_OK)
            ++pulled;
        else
            RoadSleepMs(5);
    }
    CHECK(RoadEventsCount(&events, EV_DISCONNECTED) > 0, "%s: the loss is reported", camera);
    /* A flush finds nothing to wait for. */
    CallReturns(h, CALL_FLUSH, camera, "after the loss");
    /* A correction would wait for frames that never come. */
    HRESULT hr = Pelmora_FfcOnce(h);
    CHECK(hr == HR_DEVICELOST, "%s: flat field after the loss: 0x%08x", camera, (unsigned)hr);
    hr = Pelmora_DfcOnce(h);
    CHECK(hr == HR_DEVICELOST, "%s: dark field after the loss: 0x%08x", camera, (unsigned)hr);
    hr = Pelmora_Snap(h, 0xFFFFFFFFu);
    CHECK(hr == HR_DEVICELOST, "%s: snap after the loss: 0x%08x", camera, (unsigned)hr);
    hr = Pelmora_put_ExpoTime(h, 12000);
    CHECK(hr == HR_DEVICELOST, "%s: exposure after the loss: 0x%08x", camera, (unsigned)hr);
    hr = Pelmora_put_Roi(h, 0, 0, 320, 240);
    CHECK(hr == HR_DEVICELOST, "%s: region after the loss: 0x%08x", camera, (unsigned)hr);
    CHECK(Pelmora_Stop(h) == HR_OK, "%s: stop after the loss", camera);
    /* A start says the camera is gone as the other calls do, rather than that it did not answer
       in time. */
    hr = Pelmora_StartPullModeWithCallback(h, RoadEventsCallback, &events);
    CHECK(hr == HR_DEVICELOST, "%s: start after the loss: 0x%08x", camera, (unsigned)hr);
    Pelmora_Stop(h);
    Pelmora_Close(h);
    RoadEventsFree(&events);
}

/* A camera in software trigger mode that left: a snap says it is gone, as it does out of trigger
   mode (a snap of a camera present in trigger mode is refused as unexpected). */
static void LostInTriggerOn(const char* camera, uint8_t* frame)
{
    char16_t id[64];
    IPelmora* h = OpenCamera(camera, id);
    if (h == NULL)
        return;
    CHECK(Pelmora_put_Option(h, 11, 1) == HR_OK, "%s: software trigger mode", camera);
    struct RoadEvents events;
    RoadEventsInit(&events);
    CHECK(Pelmora_StartPullModeWithCallback(h, RoadEventsCallback, &events) == HR_OK, "%s: start",
          camera);
    HRESULT hr = Pelmora_Snap(h, 0xFFFFFFFFu);
    CHECK(hr == HR_UNEXPECTED, "%s: snap in trigger mode: 0x%08x", camera, (unsigned)hr);
    CHECK(Pelmora_Trigger(h, 1) == HR_OK, "%s: trigger", camera);
    PelmoraFrameInfo info;
    CHECK(RoadPullOne(h, frame, &info), "%s: the triggered frame", camera);
    CHECK(Pelmora_Replug(id) == 1, "%s: replug", camera);
    /* The grab learns of the loss when a trigger makes it read. */
    struct RoadProgress progress = RoadProgressStart(0);
    unsigned triggers = 0;
    while (RoadEventsCount(&events, EV_DISCONNECTED) == 0 && RoadProgressAlive(&progress, 0)) {
        if (Pelmora_Trigger(h, 1) == HR_OK)
            ++triggers;
        RoadSleepMs(20);
    }
    CHECK(RoadEventsCount(&events, EV_DISCONNECTED) > 0, "%s: the loss is reported after %u triggers",
          camera, triggers);
    hr = Pelmora_Snap(h, 0xFFFFFFFFu);
    CHECK(hr == HR_DEVICELOST, "%s: snap in trigger mode after the loss: 0x%08x", camera,
          (unsigned)hr);
    CHECK(Pelmora_Stop(h) == HR_OK, "%s: stop after the loss", camera);
    Pelmora_Close(h);
    RoadEventsFree(&events);
    /* Back out of trigger mode for the roads after this one (the camera came back). */
    h = Pelmora_Open(id);
    if (h != NULL) {
        Pelmora_put_Option(h, 11, 0);
        Pelmora_Close(h);
    }
}

static void Results(void)
{
    uint8_t* frame = malloc(FRAME_BYTES);
    CorrectionFilesOn("Zeplo-D", frame);
    CorrectionFilesOn("Zeplo-G", frame);
    LostOn("GigE M", 0, frame);
    LostOn("Zeplo-D", 1, frame);
    LostInTriggerOn("Zeplo-D", frame);
    free(frame);
}

/* ---- streams: pause, stills on a paused stream, a second open ---- */

/* Drops what the stream holds and waits for frames made after: n pulled. */
static int FreshFrames(IPelmora* h, uint8_t* frame, int n, const char* camera)
{
    CallReturns(h, CALL_FLUSH, camera, "before fresh frames");
    PelmoraFrameInfo info;
    for (int i = 0; i < n; ++i)
        if (!RoadPullOne(h, frame, &info))
            return 0;
    return 1;
}

/* A still at the largest resolution asked while the stream (at a smaller one) is paused: the
   still read waits for the device, which must hold up neither a flush nor stop and close; the
   still comes once the stream goes on. */
static void PausedStillOn(const char* camera)
{
    char16_t id[64];
    IPelmora* h = OpenCamera(camera, id);
    if (h == NULL)
        return;
    if (Pelmora_get_ResolutionNumber(h) < 2 || Pelmora_get_StillResolutionNumber(h) < 1) {
        CHECK(0, "%s: a camera with a still resolution above its smallest preview", camera);
        Pelmora_Close(h);
        return;
    }
    CHECK(Pelmora_put_eSize(h, 1) == HR_OK, "%s: the smaller resolution", camera);
    struct RoadEvents events;
    RoadEventsInit(&events);
    CHECK(Pelmora_StartPullModeWithCallback(h, RoadEventsCallback, &events) == HR_OK, "%s: start",
          camera);
    CHECK(RoadEventsWait(&events, EV_IMAGE, 1), "%s: a frame before the pause", camera);
    /* The preview resolution is chosen on a stopped camera only. */
    uint32_t index = 0;
    CHECK(Pelmora_put_eSize(h, 0) == HR_UNEXPECTED && Pelmora_get_eSize(h, &index) == HR_OK &&
              index == 1,
          "%s: a new resolution while started is refused and changes nothing", camera);
    CHECK(Pelmora_Pause(h, 1) == HR_OK, "%s: pause", camera);
    const HRESULT snap = Pelmora_Snap(h, 0);
    CHECK(snap == HR_OK, "%s: still at resolution 0 while paused: 0x%08x", camera, (unsigned)snap);
    const HRESULT flushed = CallReturns(h, CALL_FLUSH, camera, "with a still asked while paused");
    CHECK(flushed >= 0, "%s: flush while paused: 0x%08x", camera, (unsigned)flushed);
    /* The length of the pause, not a wait for anything: longer than a frame read waits for the
       device (3 s beyond the exposure), so that a still read begun in the pause would give up. */
    RoadSleepMs(4000);
    CHECK(Pelmora_Pause(h, 0) == HR_OK, "%s: resume", camera);
    CHECK(snap != HR_OK || RoadEventsWait(&events, EV_STILL, 1),
          "%s: the still asked while paused comes after the resume", camera);
    /* Paused again with a still asked: stop and close end the waiting still read. */
    CHECK(Pelmora_Pause(h, 1) == HR_OK, "%s: pause again", camera);
    Pelmora_Snap(h, 0);
    CHECK(CallReturns(h, CALL_STOP, camera, "with a still asked while paused") == HR_OK,
          "%s: stop", camera);
    Pelmora_put_eSize(h, 0);
    CallReturns(h, CALL_CLOSE, camera, "after the paused still");
    RoadEventsFree(&events);
}

/* Short pauses: the stream goes on after each, without an error. */
static void PauseResumeOn(const char* camera, uint8_t* frame)
{
    char16_t id[64];
    struct RoadEvents events;
    IPelmora* h = OpenStreaming(camera, id, &events, frame);
    if (h == NULL)
        return;
    static const long pauses[] = {20, 60, 200, 20, 60, 200};
    for (size_t i = 0; i < sizeof pauses / sizeof pauses[0]; ++i) {
        CHECK(Pelmora_Pause(h, 1) == HR_OK, "%s: pause", camera);
        /* The length of the pause, not a wait for anything. */
        RoadSleepMs(pauses[i]);
        CHECK(Pelmora_Pause(h, 0) == HR_OK, "%s: resume", camera);
        if (!FreshFrames(h, frame, 3, camera)) {
            CHECK(0, "%s: no frames after a pause of %ld ms (error events %u)", camera, pauses[i],
                  RoadEventsCount(&events, EV_ERROR));
            break;
        }
    }
    CHECK(RoadEventsCount(&events, EV_ERROR) == 0, "%s: %u error events after pauses", camera,
          RoadEventsCount(&events, EV_ERROR));
    StopAndClose(h, &events, camera);
}

/* A camera streaming on one handle is not opened a second time; closing the refused handle's
   would-be twin cannot end the first handle's stream, and once the first is closed the camera
   opens again. */
static void SecondOpenOn(const char* camera, uint8_t* frame)
{
    char16_t id[64];
    struct RoadEvents events;
    IPelmora* h = OpenStreaming(camera, id, &events, frame);
    if (h == NULL)
        return;
    IPelmora* second = Pelmora_Open(id);
    CHECK(second == NULL, "%s: a second open while the first handle streams", camera);
    if (second != NULL)
        Pelmora_Close(second);
    CHECK(FreshFrames(h, frame, 3, camera), "%s: the first handle streams on", camera);
    CHECK(RoadEventsCount(&events, EV_ERROR) == 0 && RoadEventsCount(&events, EV_DISCONNECTED) == 0,
          "%s: the first handle's stream ended", camera);
    StopAndClose(h, &events, camera);
    h = Pelmora_Open(id);
    CHECK(h != NULL, "%s: open again once closed", camera);
    if (h != NULL)
        Pelmora_Close(h);
}

static void Streams(void)
{
    uint8_t* frame = malloc(FRAME_BYTES);
    static const char* const paused[] = {"Zeplo-A", "Zeplo-C", "Zeplo-D #2", "Zeplo-G"};
    for (size_t i = 0; i < sizeof paused / sizeof paused[0]; ++i)
        PausedStillOn(paused[i]);
    static const char* const pausing[] = {"Zeplo-D #1", "Zeplo-G"};
    for (size_t i = 0; i < sizeof pausing / sizeof pausing[0]; ++i)
        PauseResumeOn(pausing[i], frame);
    SecondOpenOn("GigE M", frame);
    SecondOpenOn("Zeplo-D #1", frame);
    free(frame);
}

/* ---- interfaces: the identifiers a C program links against ---- */

static void Interfaces(void)
{
    char16_t id[64];
    IPelmora* h = OpenCamera("Zeplo-A", id);
    if (h == NULL)
        return;
    const struct {
        const char* name;
        const PelmoraGuid* iid;
    } ids[] = {
        {"IUnknown", &IID_IUnknown},
        {"IPelmora", &IID_IPelmora},
        {"IPelmoraStillImage", &IID_IPelmoraStillImage},
        {"IPelmoraSerialNumber", &IID_IPelmoraSerialNumber},
        {"IPelmoraInternal", &IID_IPelmoraInternal},
        {"IPelmoraPreset", &IID_IPelmoraPreset},
        {"IPelmoraVersion", &IID_IPelmoraVersion},
        {"IPelmoraST4", &IID_IPelmoraST4},
    };
    void* seen[sizeof ids / sizeof ids[0]] = {0};
    for (size_t i = 0; i < sizeof ids / sizeof ids[0]; ++i) {
        void* out = NULL;
        CHECK(h->vtbl->QueryInterface(h, ids[i].iid, &out) == HR_OK && out != NULL, "%s",
              ids[i].name);
        seen[i] = out;
        /* Each companion leads back to the camera. */
        if (out != NULL) {
            /* Every interface begins with its table, and every table with QueryInterface. */
            void* back = NULL;
            IPelmora* unknown = (IPelmora*)out;
            CHECK(unknown->vtbl->QueryInterface(unknown, &IID_IPelmora, &back) == HR_OK &&
                      back == h,
                  "%s leads back to the camera", ids[i].name);
        }
    }
    CHECK(seen[0] == h && seen[1] == h, "IUnknown and IPelmora are the camera itself");
    for (size_t i = 2; i < sizeof ids / sizeof ids[0]; ++i)
        for (size_t j = i + 1; j < sizeof ids / sizeof ids[0]; ++j)
            CHECK(seen[i] != seen[j], "%s and %s are apart", ids[i].name, ids[j].name);
    /* The identifiers are the ones the interface defines. */
    CHECK(IID_IPelmoraPreset.data1 == 0x6462E923u && IID_IPelmoraPreset.data4[7] == 0x8A,
          "the preset interface's identifier");
    Pelmora_Close(h);
}

/* ---- settings: what the SDK stores for a model comes back with the camera ---- */

/* The options each camera's settings store keeps, with a value other than the camera's own
   default. Opened with ";registry", a camera reads them at open and writes them at close. */
static const struct StoredOption {
    const char* camera;
    uint32_t option;
    const char* name;
    int32_t value;
} kStoredOptions[] = {
    {"GigE A", 7, "fan", 1},           {"GigE A", 21, "black level", 5},
    {"GigE A", 67, "light source", 3}, {"GigE A", 23, "binning", 2},
    {"Zeplo-G", 7, "fan", 0},          {"Zeplo-G", 8, "cooler", 0},
    {"Zeplo-G", 15, "cooler target", -55}, {"Zeplo-G", 23, "binning", 3},
};
#define STORED_OPTIONS (sizeof kStoredOptions / sizeof kStoredOptions[0])

static IPelmora* OpenWithStore(const char* camera)
{
    char16_t id[64];
    if (!RoadFindCamera(camera, id)) {
        CHECK(0, "%s is not listed", camera);
        return NULL;
    }
    static const char options[] = ";registry";
    size_t n = 0;
    while (n < 63 && id[n] != 0)
        ++n;
    for (size_t i = 0; options[i] != 0 && n < 63; ++i)
        id[n++] = (char16_t)options[i];
    id[n] = 0;
    IPelmora* h = Pelmora_Open(id);
    CHECK(h != NULL, "open of %s with its settings store", camera);
    return h;
}

/* Every stored option of the camera reads as the table's value; returns how many did not. */
static int CheckStored(const char* camera, const char* when)
{
    IPelmora* h = OpenWithStore(camera);
    if (h == NULL)
        return 1;
    int wrong = 0;
    for (size_t i = 0; i < STORED_OPTIONS; ++i) {
        const struct StoredOption* o = &kStoredOptions[i];
        if (strcmp(o->camera, camera) != 0)
            continue;
        int32_t v = -12345;
        const HRESULT hr = Pelmora_get_Option(h, o->option, &v);
        CHECK(hr == HR_OK && v == o->value, "%s, %s: %s (option %u) reads %d (0x%08x), set %d",
              camera, when, o->name, o->option, v, (unsigned)hr, o->value);
        wrong += hr != HR_OK || v != o->value;
    }
    Pelmora_Close(h);
    return wrong;
}

/* Sets the table's values on a streaming camera and closes it as a program does (stop, close). */
static void SetStored(const char* camera)
{
    struct RoadEvents events;
    RoadEventsInit(&events);
    IPelmora* h = OpenWithStore(camera);
    if (h == NULL) {
        RoadEventsFree(&events);
        return;
    }
    CHECK(Pelmora_StartPullModeWithCallback(h, RoadEventsCallback, &events) == HR_OK, "%s: start",
          camera);
    CHECK(RoadEventsWait(&events, EV_IMAGE, 1), "%s: a frame", camera);
    for (size_t i = 0; i < STORED_OPTIONS; ++i) {
        const struct StoredOption* o = &kStoredOptions[i];
        if (strcmp(o->camera, camera) != 0)
            continue;
        CHECK(Pelmora_put_Option(h, o->option, o->value) >= 0, "%s: %s set to %d", camera,
              o->name, o->value);
        int32_t v = -12345;
        Pelmora_get_Option(h, o->option, &v);
        CHECK(v == o->value, "%s: %s reads %d right after it was set to %d", camera, o->name, v,
              o->value);
    }
    Pelmora_Stop(h);
    Pelmora_Close(h);
    RoadEventsFree(&events);
}

static void Settings(const char* self)
{
    /* A settings folder of this run's own: nothing an earlier run stored can answer for it. */
    char folder[] = "/tmp/pelmora-settings-XXXXXX";
    CHECK(mkdtemp(folder) != NULL, "a settings folder");
    setenv("XDG_CONFIG_HOME", folder, 1);
    const char* cameras[] = {"GigE A", "Zeplo-G"};
    for (size_t c = 0; c < sizeof cameras / sizeof cameras[0]; ++c) {
        SetStored(cameras[c]);
        CheckStored(cameras[c], "opened again");
        /* A fresh process reads what this one stored. */
        char* args[] = {(char*)self, (char*)"settings-check", (char*)cameras[c], NULL};
        extern char** environ;
        pid_t child = 0;
        CHECK(posix_spawn(&child, self, NULL, NULL, args, environ) == 0, "a fresh process");
        int status = 0;
        CHECK(child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                  WEXITSTATUS(status) == 0,
              "%s: the fresh process read what was stored (status %d)", cameras[c], status);
    }
    char command[64];
    snprintf(command, sizeof command, "rm -rf %s", folder);
    CHECK(system(command) == 0, "settings folder removed");
}

/* ---- regions: the part of the whole picture a region shows ---- */

/* Mean absolute difference of the samples of the rows of `part` and those of `whole` from row
   `from` on (both 24-bit, rows padded to four bytes, top row first, of one width), every other
   sample, leaving out the two rows at either edge of `part`, which the demosaic fills from fewer
   neighbours. */
static double RowsApart(const uint8_t* part, const uint8_t* whole, uint32_t width, uint32_t from,
                        uint32_t rows)
{
    const size_t stride = ((size_t)width * 24 + 31) / 32 * 4;
    double sum = 0;
    size_t n = 0;
    for (uint32_t y = 2; y + 2 < rows; ++y)
        for (size_t x = 0; x < (size_t)width * 3; x += 2, ++n)
            sum += fabs((double)part[y * stride + x] - (double)whole[(from + y) * stride + x]);
    return n ? sum / (double)n : 0;
}

/* The region of the picture's top rows, across its whole width, shows the top rows of the whole
   picture (the grey steps of the scene), not its bottom rows (the colour bars). The scene moves
   only below them, and the exposure is fixed. */
static void RegionOn(const char* camera, uint32_t resolution, uint32_t rows, uint8_t* frame)
{
    char16_t id[64];
    IPelmora* h = OpenCamera(camera, id);
    if (h == NULL)
        return;
    int32_t w = 0, ht = 0;
    CHECK(Pelmora_put_eSize(h, resolution) == HR_OK, "%s: resolution %u", camera, resolution);
    CHECK(Pelmora_get_Size(h, &w, &ht) == HR_OK && w > 0 && ht > (int32_t)rows, "%s: size", camera);
    CHECK(Pelmora_put_AutoExpoEnable(h, 0) == HR_OK, "%s: exposure by hand", camera);
    CHECK(Pelmora_put_ExpoTime(h, 60000) == HR_OK, "%s: exposure", camera);
    struct RoadEvents events;
    RoadEventsInit(&events);
    CHECK(Pelmora_StartPullModeWithCallback(h, RoadEventsCallback, &events) == HR_OK, "%s: start",
          camera);
    const size_t bytes = ((size_t)w * 24 + 31) / 32 * 4 * (size_t)ht;
    uint8_t* whole = malloc(bytes);
    PelmoraFrameInfo info;
    int ok = RoadPullOne(h, frame, &info) && RoadPullOne(h, frame, &info);
    CHECK(ok && info.width == (uint32_t)w && info.height == (uint32_t)ht, "%s: a whole picture",
          camera);
    if (ok)
        memcpy(whole, frame, bytes);
    CHECK(Pelmora_put_Roi(h, 0, 0, (uint32_t)w, rows) == HR_OK, "%s: region of the top %u rows",
          camera, rows);
    int seen = 0;
    for (int i = 0; i < 20 && !seen && ok; ++i) {
        ok = RoadPullOne(h, frame, &info);
        seen = ok && info.width == (uint32_t)w && info.height == rows;
    }
    CHECK(seen && ok && info.height == rows, "%s: frames of the region", camera);
    if (seen && ok && info.height == rows) {
        const double top = RowsApart(frame, whole, (uint32_t)w, 0, rows);
        const double bottom = RowsApart(frame, whole, (uint32_t)w, (uint32_t)ht - rows, rows);
        CHECK(top < 3.0,
              "%s: the region's samples differ by %.1f from the picture's top rows "
              "(by %.1f from its bottom rows)",
              camera, top, bottom);
        const double scene = RowsApart(whole, whole, (uint32_t)w, (uint32_t)ht - rows, rows);
        CHECK(scene > 10.0, "%s: the scene's top and bottom rows must differ (%.1f)", camera,
              scene);
    }
    free(whole);
    StopAndClose(h, &events, camera);
}

/* The exposure auto exposure settles on with its rectangle at (left, top, right, bottom) of the
   picture. */
static uint32_t SettledExposure(IPelmora* h, const int32_t rect[4], uint8_t* frame,
                                const char* camera)
{
    CHECK(Pelmora_put_AEAuxRect(h, (const PelmoraRect*)rect) == HR_OK,
          "%s: measuring rectangle %d, %d, %d, %d", camera, rect[0], rect[1], rect[2], rect[3]);
    int32_t back[4] = {0, 0, 0, 0};
    Pelmora_get_AEAuxRect(h, (PelmoraRect*)back);
    CHECK(memcmp(back, rect, sizeof back) == 0, "%s: the rectangle reads back as %d, %d, %d, %d",
          camera, back[0], back[1], back[2], back[3]);
    PelmoraFrameInfo info;
    for (int i = 0; i < 40; ++i)
        if (!RoadPullOne(h, frame, &info))
            break;
    uint32_t time = 0;
    Pelmora_get_ExpoTime(h, &time);
    return time;
}

/* Auto exposure measures the rectangle where the caller put it in the picture: over the dark
   grey steps at the scene's top left it lengthens the exposure, over the white bar at its
   bottom left it shortens it. */
static void MeasuringRectangleOn(const char* camera, uint8_t* frame)
{
    char16_t id[64];
    IPelmora* h = OpenCamera(camera, id);
    if (h == NULL)
        return;
    int32_t w = 0, ht = 0;
    Pelmora_put_eSize(h, 1);
    Pelmora_get_Size(h, &w, &ht);
    CHECK(Pelmora_put_AutoExpoEnable(h, 1) == HR_OK, "%s: auto exposure", camera);
    struct RoadEvents events;
    RoadEventsInit(&events);
    CHECK(Pelmora_StartPullModeWithCallback(h, RoadEventsCallback, &events) == HR_OK, "%s: start",
          camera);
    const int32_t dark[4] = {w / 20, ht / 20, w / 5, ht / 9};
    const int32_t white[4] = {w / 80, ht * 87 / 100, w / 10, ht * 93 / 100};
    const uint32_t onDark = SettledExposure(h, dark, frame, camera);
    const uint32_t onWhite = SettledExposure(h, white, frame, camera);
    CHECK(onDark > 2 * onWhite,
          "%s: %u us over the dark steps at the top, %u us over the white bar at the bottom",
          camera, onDark, onWhite);
    StopAndClose(h, &events, camera);
}

/* The exposure auto exposure settles on: frames are pulled until it has not moved for ten of
   them. */
static uint32_t SettleExposure(IPelmora* h, uint8_t* frame)
{
    PelmoraFrameInfo info;
    uint32_t last = 0, time = 0;
    int still = 0;
    for (int i = 0; i < 120 && still < 10; ++i) {
        if (!RoadPullOne(h, frame, &info))
            break;
        Pelmora_get_ExpoTime(h, &time);
        still = time == last ? still + 1 : 0;
        last = time;
    }
    return time;
}

/* Auto exposure over a region measures the region the picture shows, whichever way its rows
   leave the camera: the same part of the scene (the middle of its grey steps, 640 x 200 at 600,
   700 of the upright 1920 x 1080 picture) is measured through a region in either row order and
   through its rectangle in the whole picture, and each settles on the same exposure, below the
   upper limit. The caller's rows count from the top of the picture delivered, so with
   UPSIDE_DOWN off the part lies at the mirrored rows. */
static void RegionExposureOn(const char* camera, uint8_t* frame)
{
    uint32_t settled[2][2] = {{0, 0}, {0, 0}}; /* [upside down][through a region] */
    uint32_t maxTime = 0;
    for (int upside = 1; upside >= 0; --upside) {
        for (int region = 0; region <= 1; ++region) {
            char16_t id[64];
            IPelmora* h = OpenCamera(camera, id);
            if (h == NULL)
                return;
            int32_t w = 0, ht = 0;
            CHECK(Pelmora_put_eSize(h, 1) == HR_OK, "%s: resolution 1", camera);
            Pelmora_get_Size(h, &w, &ht);
            CHECK(w == 1920 && ht == 1080, "%s: resolution 1 is %d x %d", camera, w, ht);
            const HRESULT order = Pelmora_put_Option(h, 35, upside);
            CHECK(order == HR_OK || order == HR_FALSE, "%s: UPSIDE_DOWN %d: 0x%08x", camera,
                  upside, (unsigned)order);
            CHECK(Pelmora_put_AutoExpoEnable(h, 1) == HR_OK, "%s: auto exposure", camera);
            uint16_t gain = 0;
            Pelmora_get_MaxAutoExpoTimeAGain(h, &maxTime, &gain);
            const int32_t top = upside ? 700 : ht - 700 - 200;
            struct RoadEvents events;
            RoadEventsInit(&events);
            CHECK(Pelmora_StartPullModeWithCallback(h, RoadEventsCallback, &events) == HR_OK,
                  "%s: start", camera);
            if (region)
                CHECK(Pelmora_put_Roi(h, 600, (uint32_t)top, 640, 200) == HR_OK,
                      "%s: region at 600, %d", camera, top);
            /* The middle of the part, in the whole picture's coordinates as the caller gives
               them with a region too. */
            const int32_t rect[4] = {700, top + 40, 1140, top + 160};
            CHECK(Pelmora_put_AEAuxRect(h, (const PelmoraRect*)rect) == HR_OK,
                  "%s: measuring rectangle", camera);
            settled[upside][region] = SettleExposure(h, frame);
            StopAndClose(h, &events, camera);
        }
    }
    const double reference = settled[1][0];
    for (int upside = 1; upside >= 0; --upside) {
        for (int region = 0; region <= 1; ++region) {
            const uint32_t t = settled[upside][region];
            CHECK(t > 0 && t < maxTime && fabs(t - reference) < 0.1 * reference,
                  "%s: UPSIDE_DOWN %d, %s: %u us (%u us in the upright whole picture, limit %u us)",
                  camera, upside, region ? "region" : "whole picture", t, settled[1][0], maxTime);
        }
    }
}

/* Pulls frames until one of width x height comes; 0 when none did. */
static int PullFrameOfSize(IPelmora* h, uint8_t* frame, uint32_t width, uint32_t height)
{
    PelmoraFrameInfo info;
    for (int i = 0; i < 30; ++i) {
        if (!RoadPullOne(h, frame, &info))
            return 0;
        if (info.width == width && info.height == height)
            return 1;
    }
    return 0;
}

static int SameRect(const int32_t a[4], const int32_t b[4])
{
    return memcmp(a, b, 4 * sizeof a[0]) == 0;
}

/* The exposure rectangle a region moved comes back where the caller put it once the region is
   cleared: in the same session, and after the camera was closed with the region in force and
   opened again with the region. Each move reads back at once, before a frame of the new size:
   a program that finds the box outside its region right after setting it would put its own. */
static void RegionClearedOn(const char* camera, uint8_t* frame)
{
    char folder[] = "/tmp/pelmora-regions-XXXXXX";
    CHECK(mkdtemp(folder) != NULL, "a settings folder");
    const char* before = getenv("XDG_CONFIG_HOME");
    char* saved = before ? strdup(before) : NULL;
    setenv("XDG_CONFIG_HOME", folder, 1);
    /* The middle fifth of 3840 x 2160, as a program places it, and a strip of the picture's
       bottom rows that it does not reach. */
    const int32_t box[4] = {1536, 864, 2304, 1296};
    const uint32_t stripTop = 2160 - 306;
    for (int reopen = 0; reopen <= 1; ++reopen) {
        char16_t id[64];
        IPelmora* h = OpenCamera(camera, id);
        if (h == NULL)
            break;
        CHECK(Pelmora_put_eSize(h, 0) == HR_OK, "%s: resolution 0", camera);
        CHECK(Pelmora_put_AEAuxRect(h, (const PelmoraRect*)box) == HR_OK, "%s: exposure box",
              camera);
        struct RoadEvents events;
        RoadEventsInit(&events);
        CHECK(Pelmora_StartPullModeWithCallback(h, RoadEventsCallback, &events) == HR_OK,
              "%s: start", camera);
        CHECK(Pelmora_put_Roi(h, 0, stripTop, 3840, 306) == HR_OK, "%s: region", camera);
        /* Read back at once, as a program does right after the region: the box already lies
           where it will measure, inside the region. */
        int32_t moved[4] = {0, 0, 0, 0};
        Pelmora_get_AEAuxRect(h, (PelmoraRect*)moved);
        CHECK(moved[1] >= (int32_t)stripTop && moved[3] <= 2160,
              "%s: right after the region the box is at %d, %d, %d, %d", camera, moved[0],
              moved[1], moved[2], moved[3]);
        CHECK(PullFrameOfSize(h, frame, 3840, 306), "%s: frames of the region", camera);
        Pelmora_get_AEAuxRect(h, (PelmoraRect*)moved);
        CHECK(moved[1] >= (int32_t)stripTop && moved[3] <= 2160,
              "%s: the box measures inside the region: %d, %d, %d, %d", camera, moved[0],
              moved[1], moved[2], moved[3]);
        if (reopen) {
            StopAndClose(h, &events, camera);
            h = OpenCamera(camera, id);
            if (h == NULL)
                break;
            RoadEventsInit(&events);
            CHECK(Pelmora_StartPullModeWithCallback(h, RoadEventsCallback, &events) == HR_OK,
                  "%s: start again", camera);
            /* The region as a program puts it back (the camera keeps it only with a settings
               tree). */
            CHECK(Pelmora_put_Roi(h, 0, stripTop, 3840, 306) == HR_OK, "%s: region again",
                  camera);
            CHECK(PullFrameOfSize(h, frame, 3840, 306), "%s: frames of the region again",
                  camera);
        }
        CHECK(Pelmora_put_Roi(h, 0, 0, 0, 0) == HR_OK, "%s: region cleared", camera);
        int32_t back[4] = {0, 0, 0, 0};
        Pelmora_get_AEAuxRect(h, (PelmoraRect*)back);
        CHECK(SameRect(back, box), "%s: right after the region is cleared the box is at %d, %d, "
              "%d, %d", camera, back[0], back[1], back[2], back[3]);
        CHECK(PullFrameOfSize(h, frame, 3840, 2160), "%s: whole frames", camera);
        Pelmora_get_AEAuxRect(h, (PelmoraRect*)back);
        CHECK(SameRect(back, box), "%s%s: the box is back at %d, %d, %d, %d", camera,
              reopen ? " opened again" : "", back[0], back[1], back[2], back[3]);
        StopAndClose(h, &events, camera);
        /* And it is what a later open finds. */
        h = OpenCamera(camera, id);
        if (h == NULL)
            break;
        Pelmora_get_AEAuxRect(h, (PelmoraRect*)back);
        CHECK(SameRect(back, box), "%s: a later open finds the box at %d, %d, %d, %d", camera,
              back[0], back[1], back[2], back[3]);
        Pelmora_Close(h);
    }
    if (saved) {
        setenv("XDG_CONFIG_HOME", saved, 1);
        free(saved);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
    char command[64];
    snprintf(command, sizeof command, "rm -rf %s", folder);
    CHECK(system(command) == 0, "settings folder removed");
}

static void Regions(void)
{
    uint8_t* frame = malloc(FRAME_BYTES);
    RegionOn("Zeplo-G", 0, 304, frame); /* 3840 x 2160, as an integrator reported it */
    RegionOn("GigE M", 0, 304, frame);
    MeasuringRectangleOn("Zeplo-G", frame);
    MeasuringRectangleOn("GigE M", frame);
    RegionExposureOn("Zeplo-G", frame);
    RegionExposureOn("GigE M", frame);
    RegionClearedOn("Zeplo-G", frame);
    RegionClearedOn("GigE M", frame);
    free(frame);
}

/* ---- exposures: the exposure a frame is taken with ---- */

/* Mean of the samples of a pulled raw frame of 8- or 16-bit samples. */
static double RawMean(const uint8_t* frame, const PelmoraFrameInfo* info, int deep)
{
    const size_t n = (size_t)info->width * info->height;
    double sum = 0;
    if (deep) {
        const uint16_t* s = (const uint16_t*)frame;
        for (size_t i = 0; i < n; ++i)
            sum += s[i];
    } else {
        for (size_t i = 0; i < n; ++i)
            sum += frame[i];
    }
    return n ? sum / (double)n : 0;
}

/* One triggered raw frame: the queue emptied first, one trigger, its frame pulled. */
static int TriggeredMean(IPelmora* h, uint8_t* frame, int deep, double* mean)
{
    PelmoraFrameInfo info;
    while (Pelmora_PullImageV3(h, frame, 0, deep ? 16 : 8, 0, &info) == HR_OK) {
    }
    if (Pelmora_Trigger(h, 1) != HR_OK)
        return 0;
    const double end = RoadNowMs() + ROAD_FRAME_MS;
    while (RoadNowMs() < end) {
        if (Pelmora_PullImageV3(h, frame, 0, deep ? 16 : 8, 0, &info) == HR_OK) {
            *mean = RawMean(frame, &info, deep);
            return 1;
        }
        RoadSleepMs(2);
    }
    return 0;
}

static IPelmoraInternal* InternalOf(IPelmora* h)
{
    void* out = NULL;
    if (h->vtbl->QueryInterface(h, &IID_IPelmoraInternal, &out) != HR_OK)
        return NULL;
    return (IPelmoraInternal*)out;
}

/* A triggered frame whose raw mean is that of the free-running frame at the same exposure. */
static void ExpectTriggeredLike(IPelmora* h, uint8_t* frame, int deep, double reference,
                                const char* camera, const char* road)
{
    double mean = -1;
    CHECK(TriggeredMean(h, frame, deep, &mean), "%s, %s: a triggered frame", camera, road);
    const double scaled = deep ? mean / 16 : mean; /* 12-bit samples against 8-bit ones */
    CHECK(fabs(scaled - reference) < 0.1 * reference,
          "%s, %s: the triggered frame's raw mean is %.1f, at the trigger-mode time it is %.1f",
          camera, road, scaled, reference);
}

/* Frames triggered after every road that restarts the camera are taken with the trigger-mode
   time the camera keeps, which is also what it reports: a start in trigger mode, a bit depth
   changed while streaming and while stopped, the camera opened again with its settings. */
static void TriggerExposureOn(const char* camera, uint8_t* frame)
{
    const uint32_t time = 60000;
    IPelmora* h = OpenWithStore(camera);
    if (h == NULL)
        return;
    IPelmoraInternal* in = InternalOf(h);
    CHECK(in != NULL, "%s: internal interface", camera);
    CHECK(Pelmora_put_eSize(h, 1) == HR_OK, "%s: 1920 x 1080", camera);
    CHECK(Pelmora_put_Option(h, 4, 1) == HR_OK, "%s: raw frames", camera);
    CHECK(Pelmora_put_AutoExpoEnable(h, 0) == HR_OK, "%s: exposure by hand", camera);
    CHECK(Pelmora_put_ExpoTime(h, time) == HR_OK, "%s: exposure", camera);
    /* The reference: a free-running frame at the same exposure. */
    CHECK(Pelmora_StartPullModeWithCallback(h, NULL, NULL) == HR_OK, "%s: start", camera);
    PelmoraFrameInfo info;
    double reference = 0;
    int ok = 1;
    for (int i = 0; i < 3 && ok; ++i) {
        const double end = RoadNowMs() + ROAD_FRAME_MS;
        ok = 0;
        while (!ok && RoadNowMs() < end) {
            ok = Pelmora_PullImageV3(h, frame, 0, 8, 0, &info) == HR_OK;
            if (!ok)
                RoadSleepMs(2);
        }
    }
    CHECK(ok, "%s: a free-running raw frame", camera);
    reference = RawMean(frame, &info, 0);
    CHECK(reference > 20 && reference < 200, "%s: the scene lies well inside the samples (%.1f)",
          camera, reference);
    CHECK(Pelmora_Stop(h) == HR_OK, "%s: stop", camera);
    if (in == NULL) {
        Pelmora_Close(h);
        return;
    }
    CHECK(Pelmora_put_Option(h, 11, 1) == HR_OK, "%s: software trigger", camera);
    CHECK(in->vtbl->put_ModeExpoTime(in, 1, time) == HR_OK, "%s: trigger-mode time", camera);

    CHECK(Pelmora_StartPullModeWithCallback(h, NULL, NULL) == HR_OK, "%s: start", camera);
    ExpectTriggeredLike(h, frame, 0, reference, camera, "started in trigger mode");

    CHECK(Pelmora_put_Option(h, 6, 1) == HR_OK, "%s: 12 bits", camera);
    ExpectTriggeredLike(h, frame, 1, reference, camera, "12 bits while streaming");
    CHECK(Pelmora_put_Option(h, 6, 0) == HR_OK, "%s: 8 bits", camera);
    ExpectTriggeredLike(h, frame, 0, reference, camera, "8 bits again while streaming");

    CHECK(Pelmora_Stop(h) == HR_OK, "%s: stop", camera);
    CHECK(Pelmora_put_Option(h, 6, 1) == HR_OK, "%s: 12 bits", camera);
    CHECK(Pelmora_StartPullModeWithCallback(h, NULL, NULL) == HR_OK, "%s: start", camera);
    ExpectTriggeredLike(h, frame, 1, reference, camera, "12 bits set while stopped");
    CHECK(Pelmora_Stop(h) == HR_OK, "%s: stop", camera);
    CHECK(Pelmora_put_Option(h, 6, 0) == HR_OK, "%s: 8 bits", camera);
    CHECK(Pelmora_StartPullModeWithCallback(h, NULL, NULL) == HR_OK, "%s: start", camera);
    ExpectTriggeredLike(h, frame, 0, reference, camera, "8 bits set while stopped");
    uint32_t reported = 0;
    CHECK(Pelmora_get_ExpoTime(h, &reported) == HR_OK && reported == time,
          "%s: the camera reports %u us", camera, reported);
    CHECK(Pelmora_Stop(h) == HR_OK, "%s: stop", camera);
    Pelmora_Close(h);

    /* Opened again: the trigger-mode time came back with the camera's settings. */
    h = OpenWithStore(camera);
    if (h == NULL)
        return;
    in = InternalOf(h);
    uint32_t kept = 0;
    CHECK(in != NULL && in->vtbl->get_ModeExpoTime(in, 1, &kept) == HR_OK && kept == time,
          "%s: trigger-mode time %u us after opening again", camera, kept);
    CHECK(Pelmora_put_Option(h, 4, 1) == HR_OK && Pelmora_put_Option(h, 11, 1) == HR_OK,
          "%s: raw frames, software trigger", camera);
    CHECK(Pelmora_StartPullModeWithCallback(h, NULL, NULL) == HR_OK, "%s: start", camera);
    ExpectTriggeredLike(h, frame, 0, reference, camera, "opened again");
    CHECK(Pelmora_Stop(h) == HR_OK, "%s: stop", camera);
    Pelmora_Close(h);
}

/* Mean and share of white samples of a pulled 24-bit picture. */
static void PictureLevels(const uint8_t* frame, const PelmoraFrameInfo* info, double* mean,
                          double* white)
{
    const size_t stride = ((size_t)info->width * 24 + 31) / 32 * 4;
    double sum = 0;
    size_t whites = 0, n = 0;
    for (uint32_t y = 0; y < info->height; ++y)
        for (size_t x = 0; x < (size_t)info->width * 3; ++x, ++n) {
            const uint8_t v = frame[y * stride + x];
            sum += v;
            whites += v == 255;
        }
    *mean = n ? sum / (double)n : 0;
    *white = n ? (double)whites / (double)n : 0;
}

/* The picture once auto exposure has had its frames to settle. */
static int SettledPicture(IPelmora* h, uint8_t* frame, PelmoraFrameInfo* info)
{
    for (int i = 0; i < 50; ++i)
        if (!RoadPullOne(h, frame, info))
            return 0;
    return 1;
}

/* Auto exposure of a 12-bit picture binned 2 x 2 by sums settles it as it does the averaged one:
   the summed picture is of the same brightness and as little white. */
static void SummedAutoExposureOn(const char* camera, uint8_t* frame)
{
    char16_t id[64];
    IPelmora* h = OpenCamera(camera, id);
    if (h == NULL)
        return;
    CHECK(Pelmora_put_Option(h, 6, 1) == HR_OK, "%s: 12 bits", camera);
    CHECK(Pelmora_put_eSize(h, 1) == HR_OK, "%s: 1920 x 1080", camera);
    CHECK(Pelmora_put_Roi(h, 304, 200, 1304, 732) == HR_OK, "%s: region", camera);
    CHECK(Pelmora_put_AutoExpoEnable(h, 1) == HR_OK, "%s: auto exposure", camera);
    CHECK(Pelmora_put_AutoExpoTarget(h, 120) == HR_OK, "%s: target", camera);
    CHECK(Pelmora_put_Option(h, 23, 0x82) == HR_OK, "%s: 2 x 2 averaged", camera);
    CHECK(Pelmora_StartPullModeWithCallback(h, NULL, NULL) == HR_OK, "%s: start", camera);
    PelmoraFrameInfo info;
    double averaged = 0, averagedWhite = 0, summed = 0, summedWhite = 0;
    uint32_t averagedTime = 0, summedTime = 0;
    int ok = SettledPicture(h, frame, &info);
    CHECK(ok, "%s: averaged frames", camera);
    PictureLevels(frame, &info, &averaged, &averagedWhite);
    Pelmora_get_ExpoTime(h, &averagedTime);
    CHECK(Pelmora_put_Option(h, 23, 0x02) == HR_OK, "%s: 2 x 2 summed", camera);
    ok = SettledPicture(h, frame, &info);
    CHECK(ok && info.width == 652 && info.height == 366, "%s: summed frames", camera);
    PictureLevels(frame, &info, &summed, &summedWhite);
    Pelmora_get_ExpoTime(h, &summedTime);
    CHECK(fabs(summed - averaged) < 0.2 * averaged && summedWhite < averagedWhite + 0.1,
          "%s: summed picture mean %.1f, %.1f %% white at %u us; averaged %.1f, %.1f %% white "
          "at %u us",
          camera, summed, 100 * summedWhite, summedTime, averaged, 100 * averagedWhite,
          averagedTime);
    CHECK(Pelmora_Stop(h) == HR_OK, "%s: stop", camera);
    Pelmora_Close(h);
}

static void Exposures(void)
{
    /* A settings folder of this run's own, for the camera opened again with its settings. */
    char folder[] = "/tmp/pelmora-exposures-XXXXXX";
    CHECK(mkdtemp(folder) != NULL, "a settings folder");
    setenv("XDG_CONFIG_HOME", folder, 1);
    uint8_t* frame = malloc(FRAME_BYTES);
    TriggerExposureOn("Zeplo-G", frame);
    SummedAutoExposureOn("Zeplo-G", frame);
    free(frame);
    char command[64];
    snprintf(command, sizeof command, "rm -rf %s", folder);
    CHECK(system(command) == 0, "settings folder removed");
}

/* ---- limits: the lower auto-exposure limits ---- */

/* The lower limits are refused beyond what any camera takes, as the upper ones are, and are
   otherwise kept within the camera's ranges and below the upper limits: auto exposure then
   stays inside the camera's ranges. */
static void MinLimitsOn(const char* camera, uint8_t* frame)
{
    char16_t id[64];
    IPelmora* h = OpenCamera(camera, id);
    if (h == NULL)
        return;
    uint32_t timeMin = 0, timeMax = 0, timeDefault = 0, aeTimeMax = 0, lowTime = 0;
    uint16_t gainMin = 0, gainMax = 0, gainDefault = 0, aeGainMax = 0, lowGain = 0;
    Pelmora_get_ExpTimeRange(h, &timeMin, &timeMax, &timeDefault);
    Pelmora_get_ExpoAGainRange(h, &gainMin, &gainMax, &gainDefault);
    Pelmora_get_MaxAutoExpoTimeAGain(h, &aeTimeMax, &aeGainMax);
    uint32_t before = 0;
    uint16_t beforeGain = 0;
    Pelmora_get_MinAutoExpoTimeAGain(h, &before, &beforeGain);

    const struct {
        uint32_t time;
        uint16_t gain;
        HRESULT expected;
    } refused[] = {{2147483647u, 65535, HR_INVALIDARG},
                   {5000001, 0, HR_INVALIDARG},
                   {0, 5001, HR_INVALIDARG},
                   {5000, 0, HR_INVALIDARG},
                   {0, 99, HR_INVALIDARG}};
    for (size_t i = 0; i < sizeof refused / sizeof refused[0]; ++i) {
        const HRESULT hr = Pelmora_put_MinAutoExpoTimeAGain(h, refused[i].time, refused[i].gain);
        CHECK(hr == refused[i].expected, "%s: lower limits %u us, gain %u answer 0x%08x", camera,
              refused[i].time, refused[i].gain, (unsigned)hr);
        Pelmora_get_MinAutoExpoTimeAGain(h, &lowTime, &lowGain);
        CHECK(lowTime == before && lowGain == beforeGain,
              "%s: refused limits leave %u us, gain %u (were %u, %u)", camera, lowTime, lowGain,
              before, beforeGain);
    }

    /* The longest and highest lower limits a call may give: within the ranges and the upper
       limits. */
    CHECK(Pelmora_put_MinAutoExpoTimeAGain(h, 5000000, 5000) == HR_OK, "%s: high lower limits",
          camera);
    Pelmora_get_MinAutoExpoTimeAGain(h, &lowTime, &lowGain);
    const uint32_t timeTop = timeMax < aeTimeMax ? timeMax : aeTimeMax;
    const uint16_t gainTop = gainMax < aeGainMax ? gainMax : aeGainMax;
    CHECK(lowTime >= timeMin && lowTime <= timeTop,
          "%s: lower time limit %u us, the camera takes %u..%u, upper limit %u", camera, lowTime,
          timeMin, timeMax, aeTimeMax);
    CHECK(lowGain >= gainMin && lowGain <= gainTop,
          "%s: lower gain limit %u, the camera takes %u..%u, upper limit %u", camera, lowGain,
          gainMin, gainMax, aeGainMax);
    CHECK(Pelmora_put_AutoExpoEnable(h, 1) == HR_OK, "%s: auto exposure", camera);
    struct RoadEvents events;
    RoadEventsInit(&events);
    CHECK(Pelmora_StartPullModeWithCallback(h, RoadEventsCallback, &events) == HR_OK, "%s: start",
          camera);
    PelmoraFrameInfo info;
    for (int i = 0; i < 5; ++i)
        CHECK(RoadPullOne(h, frame, &info), "%s: frame %d", camera, i);
    uint32_t time = 0;
    uint16_t gain = 0;
    Pelmora_get_ExpoTime(h, &time);
    Pelmora_get_ExpoAGain(h, &gain);
    CHECK(time >= timeMin && time <= timeMax && gain >= gainMin && gain <= gainMax,
          "%s: auto exposure at %u us, gain %u; the camera takes %u..%u us, gain %u..%u", camera,
          time, gain, timeMin, timeMax, gainMin, gainMax);
    CHECK(Pelmora_put_MinAutoExpoTimeAGain(h, 0, 0) == HR_OK, "%s: lower limits back", camera);
    StopAndClose(h, &events, camera);
}

/* An upper limit set below the lower one brings the lower one down to it: the limits never
   cross, and auto exposure keeps to the upper ones. */
static void CrossedLimitsOn(const char* camera, uint8_t* frame)
{
    char16_t id[64];
    IPelmora* h = OpenCamera(camera, id);
    if (h == NULL)
        return;
    uint32_t timeMin = 0, timeMax = 0, timeDefault = 0;
    uint16_t gainMin = 0, gainMax = 0, gainDefault = 0;
    Pelmora_get_ExpTimeRange(h, &timeMin, &timeMax, &timeDefault);
    Pelmora_get_ExpoAGainRange(h, &gainMin, &gainMax, &gainDefault);
    /* The values of the report, each inside the camera's ranges, so that none is replaced. */
    CHECK(timeMin <= 20000 && timeMax >= 300000 && gainMin <= 150 && gainMax >= 300,
          "%s: the camera takes %u..%u us, gain %u..%u", camera, timeMin, timeMax, gainMin,
          gainMax);
    CHECK(Pelmora_put_MinAutoExpoTimeAGain(h, 300000, 300) == HR_OK, "%s: lower limits", camera);
    CHECK(Pelmora_put_MaxAutoExpoTimeAGain(h, 20000, 150) == HR_OK, "%s: upper limits", camera);
    uint32_t lowTime = 0, highTime = 0;
    uint16_t lowGain = 0, highGain = 0;
    Pelmora_get_MinAutoExpoTimeAGain(h, &lowTime, &lowGain);
    Pelmora_get_MaxAutoExpoTimeAGain(h, &highTime, &highGain);
    CHECK(highTime == 20000 && highGain == 150, "%s: upper limits %u us, gain %u", camera,
          highTime, highGain);
    CHECK(lowTime == 20000 && lowGain == 150,
          "%s: lower limits %u us, gain %u under upper limits of 20000 us, gain 150", camera,
          lowTime, lowGain);

    /* Auto exposure over the scene at the limits: neither above the upper ones. */
    CHECK(Pelmora_put_AutoExpoEnable(h, 1) == HR_OK, "%s: auto exposure", camera);
    struct RoadEvents events;
    RoadEventsInit(&events);
    CHECK(Pelmora_StartPullModeWithCallback(h, RoadEventsCallback, &events) == HR_OK, "%s: start",
          camera);
    SettleExposure(h, frame);
    uint32_t time = 0;
    uint16_t gain = 0;
    Pelmora_get_ExpoTime(h, &time);
    Pelmora_get_ExpoAGain(h, &gain);
    CHECK(time <= 20000 && gain <= 150, "%s: auto exposure at %u us, gain %u", camera, time, gain);
    StopAndClose(h, &events, camera);
}

/* The exposure time and gain auto exposure settles on: frames are pulled until neither has
   moved for ten of them. */
static void SettleTimeAndGain(IPelmora* h, uint8_t* frame, uint32_t* time, uint16_t* gain)
{
    PelmoraFrameInfo info;
    uint32_t lastTime = 0;
    uint16_t lastGain = 0;
    int still = 0;
    for (int i = 0; i < 150 && still < 10; ++i) {
        if (!RoadPullOne(h, frame, &info))
            break;
        Pelmora_get_ExpoTime(h, time);
        Pelmora_get_ExpoAGain(h, gain);
        still = *time == lastTime && *gain == lastGain ? still + 1 : 0;
        lastTime = *time;
        lastGain = *gain;
    }
}

/* A raised lower gain limit set back to the camera's minimum, or to the default (0, 0), is the
   floor auto exposure works with again. With the lowest target over the scene and a time limit
   of 60 ms below, every camera's picture is too bright at that time and any gain: auto
   exposure holds the time at its limit and the gain at the floor. Set back to (0, 0), the
   limits are 10 ms and the minimum gain (100), and the scene wants more than that: the gain
   stays at the minimum and the time rises. */
static void GainFloorBackOn(const char* camera, uint8_t* frame)
{
    char16_t id[64];
    IPelmora* h = OpenCamera(camera, id);
    if (h == NULL)
        return;
    uint16_t gainMin = 0, gainMax = 0, gainDefault = 0;
    Pelmora_get_ExpoAGainRange(h, &gainMin, &gainMax, &gainDefault);
    /* 200: a floor every emulated camera takes (the smallest gain range ends at 300). */
    const uint16_t raised = 200;
    const uint32_t longTime = 60000;
    CHECK(gainMin < raised && gainMax >= raised, "%s: the camera takes gains %u..%u", camera,
          gainMin, gainMax);
    /* The smallest resolution: the frames come fastest. */
    const uint32_t resolutions = Pelmora_get_ResolutionNumber(h);
    CHECK(resolutions > 0 && Pelmora_put_eSize(h, resolutions - 1) == HR_OK, "%s: resolution",
          camera);
    CHECK(Pelmora_put_AutoExpoEnable(h, 1) == HR_OK, "%s: auto exposure", camera);
    CHECK(Pelmora_put_AutoExpoTarget(h, 16) == HR_OK, "%s: target", camera);
    struct RoadEvents events;
    RoadEventsInit(&events);
    CHECK(Pelmora_StartPullModeWithCallback(h, RoadEventsCallback, &events) == HR_OK, "%s: start",
          camera);
    const struct {
        uint32_t time;
        uint16_t gain;
        uint16_t floor; /* the gain auto exposure must settle on */
    } steps[] = {{longTime, raised, raised},
                 {longTime, gainMin, gainMin},
                 {longTime, raised, raised},
                 {0, 0, 100}};
    for (size_t k = 0; k < sizeof steps / sizeof steps[0]; ++k) {
        uint32_t time = 0, lowTime = 0;
        uint16_t gain = 0, lowGain = 0;
        CHECK(Pelmora_put_MinAutoExpoTimeAGain(h, steps[k].time, steps[k].gain) == HR_OK,
              "%s: lower limits %u us, gain %u", camera, steps[k].time, steps[k].gain);
        Pelmora_get_MinAutoExpoTimeAGain(h, &lowTime, &lowGain);
        CHECK(lowGain == steps[k].floor, "%s: the lower gain limit set to %u reads %u", camera,
              steps[k].gain, lowGain);
        SettleTimeAndGain(h, frame, &time, &gain);
        CHECK(gain == steps[k].floor,
              "%s: lower limits %u us, gain %u: auto exposure settles at gain %u, %u us (the "
              "floor is %u)",
              camera, steps[k].time, steps[k].gain, gain, time, steps[k].floor);
        if (steps[k].time == longTime)
            CHECK(time == longTime, "%s: too bright at the time limit, yet at %u us", camera,
                  time);
    }
    StopAndClose(h, &events, camera);
}

/* A floor lowered in a steady scene: auto exposure settled at the raised gain meets its target,
   and a scene that does not move would never start a new search. Set back, the gain goes to
   the floor at once and the time takes over the brightness, as before the floor was raised. */
static void SteadyFloorBackOn(const char* camera, uint8_t* frame)
{
    char16_t id[64];
    IPelmora* h = OpenCamera(camera, id);
    if (h == NULL)
        return;
    uint16_t gainMin = 0, gainMax = 0, gainDefault = 0;
    Pelmora_get_ExpoAGainRange(h, &gainMin, &gainMax, &gainDefault);
    const uint16_t raised = gainMax >= 500 ? 500 : 200;
    const uint32_t resolutions = Pelmora_get_ResolutionNumber(h);
    CHECK(resolutions > 0 && Pelmora_put_eSize(h, resolutions - 1) == HR_OK, "%s: resolution",
          camera);
    CHECK(Pelmora_put_AutoExpoEnable(h, 1) == HR_OK, "%s: auto exposure", camera);
    struct RoadEvents events;
    RoadEventsInit(&events);
    CHECK(Pelmora_StartPullModeWithCallback(h, RoadEventsCallback, &events) == HR_OK, "%s: start",
          camera);
    uint32_t time = 0, firstTime = 0;
    uint16_t gain = 0, firstGain = 0;
    SettleTimeAndGain(h, frame, &firstTime, &firstGain);
    CHECK(firstGain == gainMin, "%s: the scene needs no gain at first, yet %u", camera, firstGain);
    CHECK(Pelmora_put_MinAutoExpoTimeAGain(h, 0, raised) == HR_OK, "%s: floor raised", camera);
    SettleTimeAndGain(h, frame, &time, &gain);
    CHECK(gain == raised && time < firstTime, "%s: at the raised floor: gain %u, %u us", camera,
          gain, time);
    CHECK(Pelmora_put_MinAutoExpoTimeAGain(h, 0, 0) == HR_OK, "%s: floor back", camera);
    SettleTimeAndGain(h, frame, &time, &gain);
    CHECK(gain == gainMin, "%s: the floor set back, the gain stays at %u (%u us)", camera, gain,
          time);
    /* The same brightness as before, within the rounding of one search. */
    CHECK(time * 10 >= firstTime * 9 && time * 10 <= firstTime * 11,
          "%s: the floor set back: %u us against %u us before it was raised", camera, time,
          firstTime);
    StopAndClose(h, &events, camera);
}

static void Floors(void)
{
    static const char* const cameras[] = {"Zeplo-A", "Zeplo-B", "Zeplo-C", "Zeplo-D #1",
                                          "Zeplo-D #2", "Zeplo-F", "Zeplo-G", "GigE A",
                                          "GigE B",  "GigE C",  "GigE D",  "GigE E",
                                          "GigE F",  "GigE G",  "GigE M"};
    uint8_t* frame = malloc(FRAME_BYTES);
    for (size_t i = 0; i < sizeof cameras / sizeof cameras[0]; ++i) {
        GainFloorBackOn(cameras[i], frame);
        SteadyFloorBackOn(cameras[i], frame);
    }
    free(frame);
}

static void Limits(void)
{
    uint8_t* frame = malloc(FRAME_BYTES);
    MinLimitsOn("Zeplo-D", frame);
    MinLimitsOn("Zeplo-A", frame);
    MinLimitsOn("Zeplo-G", frame);
    CrossedLimitsOn("Zeplo-D", frame);
    CrossedLimitsOn("Zeplo-A", frame);
    CrossedLimitsOn("GigE G", frame);
    free(frame);
}

/* ---- sizes: a GigE camera's frames after a small change of its region ---- */

/* Mean absolute difference of every other sample of two 24-bit frames of one size. */
static double FramesApart(const uint8_t* a, const uint8_t* b, uint32_t width, uint32_t height)
{
    const size_t stride = ((size_t)width * 24 + 31) / 32 * 4;
    double sum = 0;
    size_t n = 0;
    for (uint32_t y = 0; y < height; ++y)
        for (size_t x = 0; x < (size_t)width * 3; x += 2, ++n)
            sum += fabs((double)a[y * stride + x] - (double)b[y * stride + x]);
    return n ? sum / (double)n : 0;
}

struct Region {
    uint32_t x, y, width, height; /* all 0: the whole picture */
};

/* After the region changes to r, the frames that come are of r's size, and the first of them
   shows what the third one after it shows: not a frame taken at the size before, cut to the
   new one (a sheared picture in false colours). The frames of the old size that the stream held
   when the region changed come first and are passed over. */
static void ChangeRegion(IPelmora* h, const char* camera, struct Region r, uint32_t W, uint32_t H,
                         uint8_t* frame, uint8_t* first)
{
    const uint32_t w = r.width ? r.width : W, ht = r.height ? r.height : H;
    CHECK(Pelmora_put_Roi(h, r.x, r.y, r.width, r.height) == HR_OK, "%s: region %u, %u, %u x %u",
          camera, r.x, r.y, w, ht);
    PelmoraFrameInfo info;
    int seen = 0;
    for (int i = 0; i < 40 && !seen; ++i) {
        if (!RoadPullOne(h, frame, &info))
            break;
        seen = info.width == w && info.height == ht;
    }
    CHECK(seen, "%s: no frame of %u x %u after the region changed", camera, w, ht);
    if (!seen)
        return;
    const size_t bytes = ((size_t)w * 24 + 31) / 32 * 4 * ht;
    memcpy(first, frame, bytes);
    for (int i = 0; i < 3; ++i) {
        if (!RoadPullOne(h, frame, &info))
            return;
        CHECK(info.width == w && info.height == ht, "%s: a frame of %u x %u after those of %u x %u",
              camera, info.width, info.height, w, ht);
        if (info.width != w || info.height != ht)
            return;
    }
    const double apart = FramesApart(first, frame, w, ht);
    /* Noise and the turning star leave 3 to 4 between two good frames; a frame cut to
       another size differs by 25 and more. */
    CHECK(apart < 10.0,
          "%s: the first frame of %u x %u at %u, %u differs by %.1f from the third after it",
          camera, w, ht, r.x, r.y, apart);
}

/* Small changes of the region from the whole picture of the smallest resolution and back: two
   pixels in from the top and left edges, two columns in from the left, eight columns in (the
   camera's step for the right edge), and the fewest rows that make a whole stream packet (8000
   bytes) of difference. Most leave the frame less than a packet longer or shorter than the one
   before, a few a packet or more; those starting further right shear a frame cut to them. */
static void SmallRegionChangesOn(const char* camera)
{
    char16_t id[64];
    IPelmora* h = OpenCamera(camera, id);
    if (h == NULL)
        return;
    int32_t W = 0, H = 0;
    uint32_t fourcc = 0, depth = 0;
    const uint32_t resolutions = Pelmora_get_ResolutionNumber(h);
    CHECK(resolutions > 0 && Pelmora_put_eSize(h, resolutions - 1) == HR_OK &&
              Pelmora_get_Size(h, &W, &H) == HR_OK && W > 64 && H > 64,
          "%s: resolution", camera);
    CHECK(Pelmora_get_RawFormat(h, &fourcc, &depth) == HR_OK, "%s: raw format", camera);
    CHECK(Pelmora_put_AutoExpoEnable(h, 0) == HR_OK && Pelmora_put_ExpoTime(h, 20000) == HR_OK,
          "%s: exposure", camera);
    const size_t bytes = ((size_t)W * 24 + 31) / 32 * 4 * (size_t)H;
    uint8_t* frame = malloc(bytes);
    uint8_t* first = malloc(bytes);
    struct RoadEvents events;
    RoadEventsInit(&events);
    CHECK(Pelmora_StartPullModeWithCallback(h, RoadEventsCallback, &events) == HR_OK, "%s: start",
          camera);
    const uint32_t w = (uint32_t)W, ht = (uint32_t)H;
    const uint32_t rowBytes = w * (depth > 8 ? 2 : 1);
    uint32_t packetRows = (8000 + rowBytes - 1) / rowBytes;
    packetRows += packetRows & 1;
    const struct Region whole = {0, 0, 0, 0};
    const struct Region changes[] = {{2, 2, w - 2, ht - 2},
                                     {2, 0, w - 2, ht},
                                     {8, 0, w - 8, ht},
                                     {0, 0, w, ht - packetRows}};
    for (size_t k = 0; k < sizeof changes / sizeof changes[0]; ++k) {
        ChangeRegion(h, camera, changes[k], w, ht, frame, first);
        ChangeRegion(h, camera, whole, w, ht, frame, first);
    }
    StopAndClose(h, &events, camera);
    free(first);
    free(frame);
}

static void Sizes(void)
{
    static const char* const cameras[] = {"GigE A", "GigE B", "GigE C", "GigE D",
                                          "GigE E", "GigE F", "GigE G", "GigE M"};
    for (size_t i = 0; i < sizeof cameras / sizeof cameras[0]; ++i)
        SmallRegionChangesOn(cameras[i]);
}

/* ---- colours: hue and saturation on every colour model ---- */

/* Mean red, green and blue of a patch of a pulled 24-bit frame (blue, green, red samples, rows
   padded to four bytes, top row first): the middle of colour bar `bar` (0..7 from the left) of
   the scene, whose bars fill the rows from 84 % to 96 % of the picture's height. */
static void BarColour(const uint8_t* frame, uint32_t width, uint32_t height, int bar,
                      double rgb[3])
{
    const size_t stride = ((size_t)width * 24 + 31) / 32 * 4;
    const uint32_t cx = (uint32_t)((bar + 0.5) * width / 8), halfW = width / 40;
    const uint32_t cy = (uint32_t)(0.90 * height), halfH = height / 50;
    double sum[3] = {0, 0, 0};
    size_t n = 0;
    for (uint32_t y = cy - halfH; y <= cy + halfH; ++y)
        for (uint32_t x = cx - halfW; x <= cx + halfW; ++x, ++n)
            for (int c = 0; c < 3; ++c)
                sum[c] += frame[y * stride + (size_t)x * 3 + (2 - c)];
    for (int c = 0; c < 3; ++c)
        rgb[c] = sum[c] / (double)n;
}

/* The hue of a colour in degrees (0 red, 120 green, 240 blue), as HSV has it; -1 for a grey. */
static double HueOf(const double rgb[3])
{
    const double mx = fmax(rgb[0], fmax(rgb[1], rgb[2])), mn = fmin(rgb[0], fmin(rgb[1], rgb[2]));
    if (mx - mn < 1e-9)
        return -1;
    double h;
    if (mx == rgb[0])
        h = 60 * (rgb[1] - rgb[2]) / (mx - mn);
    else if (mx == rgb[1])
        h = 120 + 60 * (rgb[2] - rgb[0]) / (mx - mn);
    else
        h = 240 + 60 * (rgb[0] - rgb[1]) / (mx - mn);
    return h < 0 ? h + 360 : h;
}

/* Signed difference of two hues, -180..180. */
static double HueApart(double a, double b)
{
    double d = fmod(a - b + 540.0, 360.0) - 180.0;
    return d;
}

/* A colour turned by the hue and saturation matrix of the colour adjustment: a rotation of
   the chroma about the luminance axis (BT.601 weights), scaled by saturation / 128; each result
   limited to 0..255. */
static void HueSaturationOf(const double in[3], int hue, int saturation, double out[3])
{
    const double h = hue * 3.141592653589793 / 180, s = saturation / 128.0;
    const double sn = s * sin(h), cs = s * cos(h);
    const double m[9] = {0.299 + 0.701 * cs + 0.16774 * sn,  0.587 - 0.587 * cs + 0.329309 * sn,
                         0.114 - 0.114 * cs - 0.497049 * sn, 0.299 - 0.299 * cs - 0.328113 * sn,
                         0.587 + 0.413 * cs + 0.035467 * sn, 0.114 - 0.114 * cs + 0.292646 * sn,
                         0.299 - 0.299 * cs + 1.249547 * sn, 0.587 - 0.587 * cs - 1.046339 * sn,
                         0.114 + 0.886 * cs - 0.203207 * sn};
    for (int r = 0; r < 3; ++r) {
        const double v = m[3 * r] * in[0] + m[3 * r + 1] * in[1] + m[3 * r + 2] * in[2];
        out[r] = v < 0 ? 0 : v > 255 ? 255 : v;
    }
}

/* Pulls frames until those made after a change come: the stream's queue and the frames on
   their way are let go first. */
static int FramesAfterChange(IPelmora* h, uint8_t* frame, PelmoraFrameInfo* info)
{
    for (int i = 0; i < 8; ++i)
        if (!RoadPullOne(h, frame, info))
            return 0;
    return 1;
}

/* The index of the strongest (largest 1) or weakest (largest 0) of three means. */
static int Extreme(const double rgb[3], int largest)
{
    int k = 0;
    for (int c = 1; c < 3; ++c)
        if (largest ? rgb[c] > rgb[k] : rgb[c] < rgb[k])
            k = c;
    return k;
}

/* The colour bars (0 grey, 1 yellow, 2 cyan, 3 green, 4 magenta, 5 red, 6 blue) of the whole
   picture at a fixed exposure: in colour as they are; grey at saturation 0, every bar's three
   means within a few levels of each other; turned by a hue of 60 the way the colour
   adjustment's matrix turns each bar's colour at hue 0, by more than 10 degrees and within 40
   of the matrix's result (the camera's tone curve comes after the matrix, and channels held at
   black at hue 0 hide how far below it they were: both bend the angles);
   and at hue 180 each bar takes its complementary colour: its strongest channel becomes its
   weakest (or ties with it, both held at black). */
static void HueSaturationOn(const char* camera)
{
    char16_t id[64];
    IPelmora* h = OpenCamera(camera, id);
    if (h == NULL)
        return;
    /* The whole picture: a smaller resolution of a GigE camera shows a part of the scene. */
    int32_t w = 0, ht = 0;
    CHECK(Pelmora_put_eSize(h, 0) == HR_OK && Pelmora_get_Size(h, &w, &ht) == HR_OK && w > 0 &&
              ht > 0,
          "%s: resolution", camera);
    uint8_t* frame = malloc(((size_t)w * 24 + 31) / 32 * 4 * (size_t)(ht > 0 ? ht : 1));
    CHECK(Pelmora_put_AutoExpoEnable(h, 0) == HR_OK, "%s: exposure by hand", camera);
    /* Two thirds of a well-exposed frame: no bar reaches full scale in any channel. */
    CHECK(Pelmora_put_ExpoTime(h, 20000) == HR_OK && Pelmora_put_ExpoAGain(h, 100) == HR_OK,
          "%s: exposure", camera);
    struct RoadEvents events;
    RoadEventsInit(&events);
    CHECK(Pelmora_StartPullModeWithCallback(h, RoadEventsCallback, &events) == HR_OK, "%s: start",
          camera);
    PelmoraFrameInfo info;
    double plain[7][3];
    int ok = FramesAfterChange(h, frame, &info);
    CHECK(ok, "%s: frames", camera);
    for (int b = 0; ok && b < 7; ++b)
        BarColour(frame, info.width, info.height, b, plain[b]);
    /* The red bar is red and the blue bar blue: the bars are where they are looked for. */
    CHECK(ok && plain[5][0] > plain[5][1] + 60 && plain[5][0] > plain[5][2] + 60 &&
              plain[6][2] > plain[6][0] + 60 && plain[6][2] > plain[6][1] + 60,
          "%s: red bar %.0f, %.0f, %.0f; blue bar %.0f, %.0f, %.0f", camera, plain[5][0],
          plain[5][1], plain[5][2], plain[6][0], plain[6][1], plain[6][2]);

    CHECK(Pelmora_put_Saturation(h, 0) == HR_OK, "%s: saturation 0", camera);
    ok = ok && FramesAfterChange(h, frame, &info);
    for (int b = 0; ok && b < 7; ++b) {
        double rgb[3];
        BarColour(frame, info.width, info.height, b, rgb);
        const double spread =
            fmax(rgb[0], fmax(rgb[1], rgb[2])) - fmin(rgb[0], fmin(rgb[1], rgb[2]));
        CHECK(spread < 6.0, "%s: at saturation 0 bar %d is %.0f, %.0f, %.0f", camera, b, rgb[0],
              rgb[1], rgb[2]);
    }

    CHECK(Pelmora_put_Saturation(h, 128) == HR_OK && Pelmora_put_Hue(h, 60) == HR_OK,
          "%s: hue 60", camera);
    ok = ok && FramesAfterChange(h, frame, &info);
    for (int b = 1; ok && b < 7; ++b) {
        double rgb[3], expected[3];
        BarColour(frame, info.width, info.height, b, rgb);
        HueSaturationOf(plain[b], 60, 128, expected);
        const double wanted = HueApart(HueOf(expected), HueOf(plain[b]));
        const double moved = HueApart(HueOf(rgb), HueOf(plain[b]));
        CHECK(fabs(moved) > 10.0 && (moved > 0) == (wanted > 0) && fabs(moved - wanted) < 40.0,
              "%s: at hue 60 bar %d is %.0f, %.0f, %.0f, turned by %.0f degrees from %.0f, %.0f, "
              "%.0f; the matrix turns it by %.0f",
              camera, b, rgb[0], rgb[1], rgb[2], moved, plain[b][0], plain[b][1], plain[b][2],
              wanted);
    }

    CHECK(Pelmora_put_Hue(h, 180) == HR_OK, "%s: hue 180", camera);
    ok = ok && FramesAfterChange(h, frame, &info);
    for (int b = 1; ok && b < 7; ++b) {
        double rgb[3];
        BarColour(frame, info.width, info.height, b, rgb);
        const double weakest = rgb[Extreme(rgb, 0)];
        CHECK(rgb[Extreme(plain[b], 1)] < weakest + 3.0 &&
                  fabs(HueApart(HueOf(rgb), HueOf(plain[b]))) > 120.0,
              "%s: at hue 180 bar %d is %.0f, %.0f, %.0f, from %.0f, %.0f, %.0f", camera, b,
              rgb[0], rgb[1], rgb[2], plain[b][0], plain[b][1], plain[b][2]);
    }
    StopAndClose(h, &events, camera);
    free(frame);
}

static void Colours(void)
{
    static const char* const cameras[] = {"Zeplo-A", "Zeplo-B", "Zeplo-C", "Zeplo-D #1",
                                          "Zeplo-D #2", "Zeplo-F", "Zeplo-G", "GigE A",
                                          "GigE B",  "GigE C",  "GigE D",  "GigE E",
                                          "GigE F",  "GigE G"};
    for (size_t i = 0; i < sizeof cameras / sizeof cameras[0]; ++i)
        HueSaturationOn(cameras[i]);
}

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "settings-check") == 0) {
        /* The fresh process of the settings part: it reads what the first one stored. */
        const char* emulated = getenv("PELMORA_EMULATE");
        if (emulated != NULL && strstr(emulated, "gige") != NULL)
            DllGigeEnable(NULL, NULL);
        return CheckStored(argv[2], "in a fresh process") == 0 && g_failures == 0 ? 0 : 1;
    }
    if (argc != 2) {
        fprintf(stderr,
                "usage: %s threads|pipes|callbacks|presets|results|interfaces|settings|streams|"
                "regions|exposures|limits|floors|colours|sizes\n",
                argv[0]);
        return 2;
    }
    const char* part = argv[1];
    const char* emulate = getenv("PELMORA_EMULATE");
    if (emulate != NULL && strstr(emulate, "gige") != NULL)
        CHECK(DllGigeEnable(NULL, NULL) == HR_OK, "GigE enabled");
    const double t0 = RoadNowMs();
    if (strcmp(part, "threads") == 0)
        Threads();
    else if (strcmp(part, "pipes") == 0)
        Pipes();
    else if (strcmp(part, "callbacks") == 0)
        Callbacks();
    else if (strcmp(part, "presets") == 0)
        Presets();
    else if (strcmp(part, "results") == 0)
        Results();
    else if (strcmp(part, "interfaces") == 0)
        Interfaces();
    else if (strcmp(part, "settings") == 0)
        Settings(argv[0]);
    else if (strcmp(part, "streams") == 0)
        Streams();
    else if (strcmp(part, "regions") == 0)
        Regions();
    else if (strcmp(part, "exposures") == 0)
        Exposures();
    else if (strcmp(part, "limits") == 0)
        Limits();
    else if (strcmp(part, "floors") == 0)
        Floors();
    else if (strcmp(part, "colours") == 0)
        Colours();
    else if (strcmp(part, "sizes") == 0)
        Sizes();
    else {
        fprintf(stderr, "no part %s\n", part);
        return 2;
    }
    printf("%s: %.1f s\n", part, (RoadNowMs() - t0) / 1000.0);
    if (g_failures != 0) {
        fprintf(stderr, "%d check(s) failed\n", g_failures);
        return 1;
    }
    printf("pelmora_integrator_road %s: all checks passed\n", part);
    return 0;
}
