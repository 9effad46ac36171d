/* pelmora_gige_road: the camera SDK's GigE road as a C program sees it, through the exported
 * functions and the camera interface alone, on emulated GigE cameras on loopback
 * (PELMORA_EMULATE=B,gigeG,gigeB/30: a USB camera, a GigE camera, and a GigE camera that leaves
 * the network after 30 frames).
 *
 *   pelmora_gige_road [--cycles N]
 *
 * Enables GigE, enumerates (the GigE cameras among the USB one), then on the GigE camera: pull
 * mode (frame sizes and sequence numbers), exposure and gain against frame brightness, IO lines;
 * push mode; N open/start/stop/close cycles; and on the other GigE camera a loss while streaming,
 * which must end the stream with the disconnection event. No thread may be left behind. */
#include "sdk/api/PelmoraExports.h"
#include "tests/sdk/RoadChecks.h"

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Growth of resident memory over the open/close cycles that still counts as settled. Under
   AddressSanitizer freed blocks wait in its quarantine (256 MB by default) before they are
   reused, so resident memory rises by that much with nothing leaked. */
#if defined(__SANITIZE_ADDRESS__)
#define RESIDENT_GROWTH_MB (64 + 256)
#else
#define RESIDENT_GROWTH_MB 64
#endif

#define R_OK ((HRESULT)0)
#define R_PENDING ((HRESULT)0x8000000A)
#define R_INVALIDARG ((HRESULT)0x80070057)
#define R_NOTIMPL ((HRESULT)0x80004001)

#define EV_IMAGE 0x4u
#define EV_ERROR 0x80u
#define EV_DISCONNECTED 0x81u
#define EV_PUSHED 0xF0u /* the test's own mark: a pushed frame arrived */

/* ---- Events: counted by id under a mutex; waits have deadlines. ---- */

static struct {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    unsigned counts[0x100];
    unsigned hotPlugs;
} g_events = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, {0}, 0};

static void ResetEvents(void)
{
    pthread_mutex_lock(&g_events.mutex);
    memset(g_events.counts, 0, sizeof g_events.counts);
    pthread_mutex_unlock(&g_events.mutex);
}

static void CountEvent(uint32_t id)
{
    pthread_mutex_lock(&g_events.mutex);
    if (id < 0x100)
        ++g_events.counts[id];
    pthread_cond_broadcast(&g_events.cond);
    pthread_mutex_unlock(&g_events.mutex);
}

static void OnEvent(uint32_t id, void* ctx)
{
    (void)ctx;
    CountEvent(id);
}

static void OnHotPlug(void* ctx)
{
    (void)ctx;
    pthread_mutex_lock(&g_events.mutex);
    ++g_events.hotPlugs;
    pthread_mutex_unlock(&g_events.mutex);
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
    while (EventCount(id) < n && RoadProgressAlive(&progress, EventCount(id)))
        RoadSleepMs(5);
    return EventCount(id) >= n;
}

/* ---- Frames ---- */

static uint8_t* g_frame;

/* Pulls one video frame (24 bits); 0 when none came. */
static int PullOne(IPelmora* h, PelmoraFrameInfo* info)
{
    return RoadPullOne(h, g_frame, info);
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

static int NameIs(const char16_t* name, const char* text)
{
    size_t i = 0;
    for (; text[i]; ++i)
        if (name[i] != (char16_t)(unsigned char)text[i])
            return 0;
    return name[i] == 0;
}

static void ToWide(const char* text, char16_t* out)
{
    size_t i = 0;
    for (; text[i]; ++i)
        out[i] = (char16_t)(unsigned char)text[i];
    out[i] = 0;
}

/* ---- The parts of the road ---- */

/* Lists the cameras until both GigE cameras show (discovery takes a moment). */
static int Enumerate(void)
{
    static PelmoraDeviceRecord records[kPelmoraMaxDevices];
    const double end = RoadNowMs() + ROAD_ONCE_MS;
    uint32_t n = 0;
    int usb = 0, gigeG = 0, gigeB = 0;
    while (RoadNowMs() < end) {
        n = Pelmora_EnumV2(records);
        usb = gigeG = gigeB = 0;
        for (uint32_t i = 0; i < n; ++i) {
            if (NameIs(records[i].displayName, "Zeplo-B"))
                usb = (int)i + 1;
            else if (NameIs(records[i].displayName, "GigE G") &&
                     NameIs(records[i].id, "~EMUG-0001"))
                gigeG = (int)i + 1;
            else if (NameIs(records[i].displayName, "GigE B") &&
                     NameIs(records[i].id, "~EMUB-0002"))
                gigeB = (int)i + 1;
        }
        if (usb && gigeG && gigeB)
            break;
        RoadSleepMs(50);
    }
    CHECK(n == 3, "%u cameras listed", n);
    CHECK(usb && gigeG && gigeB, "USB camera %d, GigE cameras %d and %d", usb, gigeG, gigeB);
    /* GigE cameras follow the USB ones in the order of their ids ("EMUB-0002" before
       "EMUG-0001"). */
    CHECK(usb < gigeB && gigeB < gigeG, "USB %d, GigE B %d, GigE G %d", usb, gigeB, gigeG);
    for (uint32_t i = 0; i < n; ++i)
        CHECK(records[i].model != NULL, "record %u has no model", i);
    return usb && gigeG && gigeB;
}

static void OpenRefusals(void)
{
    CHECK(Pelmora_Open(u"~") == NULL, "a bare ~ opens nothing");
    CHECK(Pelmora_Open(u"~EMUX-0009") == NULL, "an unknown GigE id opens nothing");
}

static void PullRoad(const char16_t* id)
{
    IPelmora* h = Pelmora_Open(id);
    CHECK(h != NULL, "open");
    if (h == NULL)
        return;
    char serial[32] = {0};
    CHECK(Pelmora_get_SerialNumber(h, serial) == R_OK && strcmp(serial, "GEG00000001") == 0,
          "serial number \"%s\"", serial);
    char fw[16] = {0};
    CHECK(Pelmora_get_FwVersion(h, fw) == R_OK && strcmp(fw, "1.4.2") == 0, "firmware \"%s\"", fw);

    /* The smaller resolution of the camera, exposure by hand. */
    const HRESULT count = Pelmora_get_ResolutionNumber(h);
    CHECK(count >= 2, "%d resolutions", (int)count);
    int32_t rw = 0, rh = 0;
    CHECK(Pelmora_get_Resolution(h, 1, &rw, &rh) == R_OK && rw > 0 && rh > 0, "resolution 1");
    CHECK(Pelmora_put_eSize(h, 1) == R_OK, "put_eSize");
    int32_t w = 0, ht = 0;
    CHECK(Pelmora_get_Size(h, &w, &ht) == R_OK && w == rw && ht == rh, "size %dx%d", w, ht);
    CHECK(Pelmora_put_AutoExpoEnable(h, 0) == R_OK, "auto exposure off");
    CHECK(Pelmora_put_ExpoTime(h, 5000) == R_OK, "exposure");
    CHECK(Pelmora_put_ExpoAGain(h, 100) == R_OK, "gain");
    ResetEvents();
    CHECK(Pelmora_StartPullModeWithCallback(h, OnEvent, NULL) == R_OK, "start pull");
    CHECK(Pelmora_StartPullModeWithCallback(h, OnEvent, NULL) != R_OK, "a second start refused");

    /* Frames of the preview size with rising sequence numbers. */
    PelmoraFrameInfo info;
    uint32_t last = 0;
    int pulled = 0, inOrder = 1;
    for (int i = 0; i < 50; ++i) {
        if (!PullOne(h, &info))
            break;
        ++pulled;
        CHECK(info.width == (uint32_t)w && info.height == (uint32_t)ht, "frame %d is %ux%u", i,
              info.width, info.height);
        CHECK(info.flag & 1, "frame %d has no sequence number", i);
        if (i > 0 && info.sequence <= last)
            inOrder = 0;
        last = info.sequence;
    }
    CHECK(pulled == 50, "pulled %d frames", pulled);
    CHECK(inOrder, "sequence numbers rise");
    CHECK(WaitEvent(EV_IMAGE, 50), "%u image events", EventCount(EV_IMAGE));

    /* Brightness follows the exposure, then the gain. */
    const double dark = MeanBrightness(h, 6, 3);
    CHECK(Pelmora_put_ExpoTime(h, 20000) == R_OK, "longer exposure");
    const double bright = MeanBrightness(h, 6, 3);
    uint32_t t = 0;
    CHECK(Pelmora_get_ExpoTime(h, &t) == R_OK && t == 20000, "exposure reads back %u", t);
    CHECK(bright > dark * 1.3 && bright < 250, "brightness %.1f at 5 ms, %.1f at 20 ms", dark,
          bright);
    CHECK(Pelmora_put_ExpoTime(h, 5000) == R_OK, "shorter exposure");
    CHECK(Pelmora_put_ExpoAGain(h, 300) == R_OK, "more gain");
    const double gained = MeanBrightness(h, 6, 3);
    uint16_t g = 0;
    CHECK(Pelmora_get_ExpoAGain(h, &g) == R_OK && g == 300, "gain reads back %u", g);
    CHECK(gained > dark * 1.3, "brightness %.1f at gain 1, %.1f at gain 3", dark, gained);

    /* IO lines: a setting read back, a line beyond the camera's, a value beyond the range. */
    int32_t v = -1;
    CHECK(Pelmora_IoControl(h, 1, 6, 3, NULL) == R_OK, "IO line 1 type 6 set");
    /* An odd type reads back the setting one above it. */
    CHECK(Pelmora_IoControl(h, 1, 5, 0, &v) == R_OK && v == 3, "IO line 1 type 6 reads %d", v);
    CHECK(Pelmora_IoControl(h, 4, 6, 1, NULL) == R_INVALIDARG, "no line 4");
    CHECK(Pelmora_IoControl(h, 0, 6, 6, NULL) == R_INVALIDARG, "type 6 is 0..5");

    CHECK(Pelmora_Stop(h) == R_OK, "stop");
    CHECK(Pelmora_PullImageV3(h, g_frame, 0, 24, 0, &info) == R_PENDING, "nothing after stop");
    Pelmora_Close(h);
}

static struct {
    pthread_mutex_t mutex;
    unsigned frames;
    unsigned bad;
    uint32_t width, height;
} g_push = {PTHREAD_MUTEX_INITIALIZER, 0, 0, 0, 0};

static void OnPushFrame(const void* data, const PelmoraFrameInfo* info, int32_t snap, void* ctx)
{
    (void)snap;
    (void)ctx;
    pthread_mutex_lock(&g_push.mutex);
    if (data == NULL || info == NULL || info->width != g_push.width ||
        info->height != g_push.height)
        ++g_push.bad;
    else
        ++g_push.frames;
    pthread_mutex_unlock(&g_push.mutex);
    CountEvent(EV_PUSHED);
}

static void PushRoad(const char16_t* id)
{
    IPelmora* h = Pelmora_Open(id);
    CHECK(h != NULL, "open");
    if (h == NULL)
        return;
    Pelmora_put_eSize(h, 1);
    int32_t w = 0, ht = 0;
    Pelmora_get_Size(h, &w, &ht);
    g_push.width = (uint32_t)w;
    g_push.height = (uint32_t)ht;
    Pelmora_put_AutoExpoEnable(h, 0);
    Pelmora_put_ExpoTime(h, 10000);
    ResetEvents();
    CHECK(Pelmora_StartPushModeV4(h, OnPushFrame, NULL, OnEvent, NULL) == R_OK, "start push");
    CHECK(WaitEvent(EV_PUSHED, 20), "20 pushed frames");
    CHECK(Pelmora_Stop(h) == R_OK, "stop");
    pthread_mutex_lock(&g_push.mutex);
    CHECK(g_push.frames >= 20 && g_push.bad == 0, "%u frames, %u bad", g_push.frames, g_push.bad);
    pthread_mutex_unlock(&g_push.mutex);
    Pelmora_Close(h);
}

static long ResidentMb(void)
{
    long kb = 0;
    char line[128];
    FILE* f = fopen("/proc/self/status", "r");
    if (f == NULL)
        return 0;
    while (fgets(line, sizeof line, f) != NULL)
        if (sscanf(line, "VmRSS: %ld", &kb) == 1)
            break;
    fclose(f);
    return kb / 1024;
}

/* Each cycle streams full frames (a frame is pulled); what a cycle leaves resident must not add
   up: the first cycles set the level, the others stay near it. */
static void Cycles(const char16_t* id, int count)
{
    const double start = RoadNowMs();
    long settled = 0, most = 0;
    for (int i = 0; i < count; ++i) {
        IPelmora* h = Pelmora_Open(id);
        if (h == NULL) {
            CHECK(0, "open in cycle %d", i);
            return;
        }
        CHECK(Pelmora_put_eSize(h, 0) == R_OK, "full size"); /* 3840 x 2160 frames */
        const HRESULT started = Pelmora_StartPullModeWithCallback(h, NULL, NULL);
        if (started != R_OK) {
            CHECK(0, "start in cycle %d: 0x%08x", i, (unsigned)started);
            Pelmora_Close(h);
            return;
        }
        PelmoraFrameInfo info;
        CHECK(PullOne(h, &info), "a frame in cycle %d", i);
        if (Pelmora_Stop(h) != R_OK)
            CHECK(0, "stop in cycle %d", i);
        Pelmora_Close(h);
        const long rss = ResidentMb();
        if (i == 2)
            settled = rss;
        if (i > 2 && rss > most)
            most = rss;
    }
    printf("%d open/start/stop/close cycles in %.1f s, resident %ld MB after 3, at most %ld MB\n",
           count, (RoadNowMs() - start) / 1000.0, settled, most);
    CHECK(count <= 3 || most - settled < RESIDENT_GROWTH_MB,
          "resident memory grew from %ld MB to %ld MB", settled, most);
}

/* The camera leaves the network while it streams: the stream ends with the disconnection
   event, and stop and close still work. */
static void Lost(const char16_t* id)
{
    IPelmora* h = Pelmora_Open(id);
    CHECK(h != NULL, "open");
    if (h == NULL)
        return;
    Pelmora_put_eSize(h, 1);
    ResetEvents();
    CHECK(Pelmora_StartPullModeWithCallback(h, OnEvent, NULL) == R_OK, "start");
    PelmoraFrameInfo info;
    CHECK(PullOne(h, &info), "frames before the camera leaves");
    /* The camera is taken for gone after four silent seconds. */
    const double end = RoadNowMs() + ROAD_ONCE_MS;
    while (EventCount(EV_DISCONNECTED) == 0 && RoadNowMs() < end) {
        if (Pelmora_PullImageV3(h, g_frame, 0, 24, 0, &info) != R_OK)
            RoadSleepMs(5);
    }
    CHECK(EventCount(EV_DISCONNECTED) == 1, "disconnection events: %u",
          EventCount(EV_DISCONNECTED));
    CHECK(EventCount(EV_ERROR) == 0, "error events: %u", EventCount(EV_ERROR));
    int16_t temp = 0;
    CHECK(Pelmora_get_Temperature(h, &temp) != R_OK, "a lost camera reads no temperature");
    CHECK(Pelmora_Stop(h) == R_OK, "stop after the loss");
    Pelmora_Close(h);
}

int main(int argc, char** argv)
{
    int cycles = 20;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--cycles") == 0 && i + 1 < argc)
            cycles = atoi(argv[++i]);
    }
    g_frame = malloc((size_t)3840 * 2160 * 3);
    CHECK(DllGigeEnable(OnHotPlug, NULL) == R_OK, "GigE enabled");
    if (!Enumerate()) {
        free(g_frame);
        return 1;
    }
    const int threads = RoadThreadCount();
    char16_t idG[16], idB[16];
    ToWide("~EMUG-0001", idG);
    ToWide("~EMUB-0002", idB);
    OpenRefusals();
    double t = RoadNowMs();
    PullRoad(idG);
    printf("pull road: %.1f s\n", (RoadNowMs() - t) / 1000.0);
    t = RoadNowMs();
    PushRoad(idG);
    printf("push road: %.1f s\n", (RoadNowMs() - t) / 1000.0);
    Cycles(idG, cycles);
    t = RoadNowMs();
    Lost(idB);
    printf("lost camera: %.1f s\n", (RoadNowMs() - t) / 1000.0);
    CHECK(RoadThreadCount() == threads, "%d threads after the road, %d before", RoadThreadCount(),
          threads);
    free(g_frame);
    if (g_failures != 0) {
        fprintf(stderr, "%d check(s) failed\n", g_failures);
        return 1;
    }
    printf("pelmora_gige_road: all checks passed\n");
    return 0;
}
