/* pelmora_grey_steps: the emulated colour cameras' test scene, pulled as 24-bit video frames
 * through the exported functions at default settings and in the byte order the application
 * asks for (R, G, B): the grey step wedge must come out neutral, the red colour bar red and the
 * blue one blue. */
#include "sdk/api/PelmoraExports.h"
#include "tests/sdk/RoadWaits.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define R_OK ((HRESULT)0)
#define R_PENDING ((HRESULT)0x8000000A)

enum { kOptionByteOrder = 42 };

static int g_failures;
static uint8_t* g_frame;

static void OnEvent(uint32_t id, void* ctx)
{
    (void)id;
    (void)ctx;
}

static int PullOne(IPelmora* h, PelmoraFrameInfo* info)
{
    const double end = RoadNowMs() + ROAD_FRAME_MS;
    for (;;) {
        const HRESULT hr = Pelmora_PullImageV3(h, g_frame, 0, 24, 0, info);
        if (hr == R_OK)
            return 1;
        if (hr != R_PENDING || RoadNowMs() > end)
            return 0;
        RoadSleepMs(2);
    }
}

struct Rgb {
    double r, g, b;
};

/* Mean of a 9 x 9 block around (x, row) of a bottom-up or top-down 24-bit frame. */
static struct Rgb BlockMean(const PelmoraFrameInfo* info, int x, int row)
{
    const int stride = ((int)info->width * 3 + 3) & ~3;
    struct Rgb m = {0, 0, 0};
    for (int dy = -4; dy <= 4; ++dy) {
        const uint8_t* line = g_frame + (size_t)(row + dy) * (size_t)stride;
        for (int dx = -4; dx <= 4; ++dx) {
            const uint8_t* p = line + (x + dx) * 3;
            m.r += p[0];
            m.g += p[1];
            m.b += p[2];
        }
    }
    m.r /= 81;
    m.g /= 81;
    m.b /= 81;
    return m;
}

/* The wedge: 12 steps across 0.05 .. aspect - 0.05 of the height, in rows 4 % .. 12 % from
 * the top. Whether the frame is bottom-up shows in which of the two mirrored rows runs from
 * dark (left) to bright (right): the other one crosses the colour bars, which end in black. */
static int MeasureSteps(const PelmoraFrameInfo* info, struct Rgb steps[12], struct Rgb bars[8])
{
    const double h = info->height, aspect = info->width / h;
    const int rows[2] = {(int)(0.08 * h), (int)(0.92 * h)};
    for (int i = 0; i < 2; ++i) {
        for (int k = 0; k < 12; ++k) {
            const double x = (0.05 + (k + 0.5) * (aspect - 0.10) / 12.0) * h;
            steps[k] = BlockMean(info, (int)x, rows[i]);
        }
        if (steps[11].g > steps[0].g + 50) {
            /* The colour bars sit in rows 84 % .. 96 % from the top. */
            for (int k = 0; k < 8; ++k)
                bars[k] = BlockMean(info, (int)((k + 0.5) / 8 * info->width), rows[1 - i]);
            return 1;
        }
    }
    return 0;
}

/* 1 when the wedge was found, 0 when it was not, -1 when the camera gave no frame. */
static int PullSteps(IPelmora* h, struct Rgb steps[12], struct Rgb bars[8])
{
    PelmoraFrameInfo info;
    /* A few frames for the settings and auto exposure to settle. */
    for (int i = 0; i < 12; ++i)
        if (!PullOne(h, &info)) {
            fprintf(stderr, "no frame %d within %.0f s\n", i + 1, ROAD_FRAME_MS / 1000);
            return -1;
        }
    return MeasureSteps(&info, steps, bars);
}

static void PrintSteps(const char* name, const char* what, const struct Rgb steps[12],
                       const struct Rgb bars[8])
{
    printf("%s %-22s steps", name, what);
    for (int k = 0; k < 12; k += 2)
        printf(" (%3.0f,%3.0f,%3.0f)", steps[k].r, steps[k].g, steps[k].b);
    printf("\n%s %-22s bars ", name, "");
    for (int k = 0; k < 8; ++k)
        printf(" (%3.0f,%3.0f,%3.0f)", bars[k].r, bars[k].g, bars[k].b);
    printf("\n");
}

static void CheckCamera(const PelmoraDeviceRecord* record)
{
    char name[65] = {0};
    for (int i = 0; i < 64 && record->displayName[i]; ++i)
        name[i] = (char)record->displayName[i];
    IPelmora* h = Pelmora_Open(record->id);
    if (h == NULL) {
        fprintf(stderr, "%s: open failed\n", name);
        ++g_failures;
        return;
    }
    Pelmora_put_Option(h, kOptionByteOrder, 0);
    struct Rgb steps[12], bars[8];
    int found = -1;
    const HRESULT started = Pelmora_StartPullModeWithCallback(h, OnEvent, NULL);
    if (started == R_OK) {
        found = PullSteps(h, steps, bars);
        Pelmora_Stop(h);
    } else {
        fprintf(stderr, "%s: start failed with 0x%08x\n", name, (unsigned)started);
    }
    Pelmora_Close(h);
    if (found != 1) {
        fprintf(stderr, "%s: %s\n", name, found < 0 ? "no frames" : "no wedge found");
        ++g_failures;
        return;
    }
    PrintSteps(name, "defaults", steps, bars);
    /* The steps between the black floor and clipping, where a cast would show. */
    int checked = 0;
    for (int k = 2; k < 12; ++k) {
        const struct Rgb s = steps[k];
        if (s.g >= 250)
            break;
        ++checked;
        if (s.r - s.g > 4 || s.g - s.r > 4 || s.b - s.g > 4 || s.g - s.b > 4) {
            fprintf(stderr, "%s: grey step %d is (%.1f, %.1f, %.1f)\n", name, k, s.r, s.g, s.b);
            ++g_failures;
        }
    }
    if (checked < 4) {
        fprintf(stderr, "%s: only %d grey steps below clipping\n", name, checked);
        ++g_failures;
    }
    /* Bar 5 is red (0.75, 0.05, 0.05), bar 6 blue (0.05, 0.05, 0.75). The cameras' colour
       matrices, which the models with their own image processor apply there, lift the red
       bar's blue towards magenta: red stays its strongest channel by far. */
    if (!(bars[5].r > bars[5].g + 100 && bars[5].r > bars[5].b + 50 &&
          bars[6].b > bars[6].r + 100 && bars[6].b > bars[6].g + 100)) {
        fprintf(stderr, "%s: red bar (%.0f, %.0f, %.0f), blue bar (%.0f, %.0f, %.0f)\n", name,
                bars[5].r, bars[5].g, bars[5].b, bars[6].r, bars[6].g, bars[6].b);
        ++g_failures;
    }
}

int main(void)
{
    g_frame = malloc((size_t)5440 * 3648 * 3);
    static PelmoraDeviceRecord records[kPelmoraMaxDevices];
    const uint32_t n = Pelmora_EnumV2(records);
    if (n == 0) {
        fprintf(stderr, "no cameras listed\n");
        ++g_failures;
    }
    for (uint32_t i = 0; i < n; ++i)
        CheckCamera(&records[i]);
    free(g_frame);
    if (g_failures != 0) {
        fprintf(stderr, "%d check(s) failed\n", g_failures);
        return 1;
    }
    printf("pelmora_grey_steps: all steps neutral\n");
    return 0;
}
