// Pipeline record of one open camera: parameters, capabilities, tables, buffers and callbacks.
#pragma once

#include "sdk/pipeline/AlignedBuffer.h"
#include "sdk/pipeline/BandPool.h"
#include "sdk/pipeline/PlEvent.h"
#include "sdk/pipeline/PlSettingsStore.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace pel {

template <typename T> class HomogeneityWork; // method-3 demosaic work images

// User parameters of a pipeline; also the record of a preset.
struct PlParams {
    uint8_t stageMask;
    uint8_t aeTarget;
    uint16_t expoGain;
    uint32_t aeEnable;
    uint32_t expoTime;
    int32_t hue;
    int32_t saturation;
    int32_t brightness;
    int32_t contrast;
    int32_t gamma;
    uint8_t monochrome;
    uint8_t aePercent;
    uint8_t videoDemosaic;
    uint8_t stillDemosaic;
    uint8_t mirrorDirection;
    uint8_t antiShutterEffect;
    uint32_t wbTemp;
    uint32_t wbTint;
    uint8_t levelLow[4];
    uint8_t levelHigh[4];
    int32_t aeRect[4];
    int32_t awbRect[4];
    uint8_t vignetEnable;
    double vignetAmount;
    double vignetMidPoint;
    uint8_t lightFrequency;
    uint32_t options;
    int32_t abbRect[4];
    uint16_t blackLevel[3];
    uint8_t aePolicy;
    uint32_t aeThreshold; // 8-bit value in a 32-bit slot
};
static_assert(std::is_standard_layout_v<PlParams> && std::is_trivially_copyable_v<PlParams>);
static_assert(offsetof(PlParams, expoGain) == 2 && offsetof(PlParams, aeEnable) == 4);
static_assert(offsetof(PlParams, hue) == 12 && offsetof(PlParams, monochrome) == 32);
static_assert(offsetof(PlParams, wbTemp) == 40 && offsetof(PlParams, levelLow) == 48);
static_assert(offsetof(PlParams, aeRect) == 56 && offsetof(PlParams, vignetEnable) == 88);
static_assert(offsetof(PlParams, vignetAmount) == 96 && offsetof(PlParams, options) == 116);
static_assert(offsetof(PlParams, abbRect) == 120 && offsetof(PlParams, blackLevel) == 136);
static_assert(offsetof(PlParams, aeThreshold) == 144 && sizeof(PlParams) == 152);

// Bits of PlParams::options.
constexpr uint32_t kOptNegative = 0x1;
constexpr uint32_t kOptRotate90 = 0x8;
constexpr uint32_t kOptRotate180 = 0x10;
constexpr uint32_t kOptRotate270 = 0x20;
constexpr uint32_t kOptCgBit0 = 0x40;
constexpr uint32_t kOptToneFixed = 0x80;
constexpr uint32_t kOptToneAces = 0x100;
constexpr uint32_t kOptCgBit1 = 0x200;
constexpr uint32_t kOptDefect = 0x1000;
constexpr uint32_t kOptLowNoise = 0x4000;
constexpr int kOptUsmShift = 20;
constexpr uint32_t kOptUsmMask = 0x1FFu << kOptUsmShift;

inline uint32_t UsmStrength(uint32_t options)
{
    return (options & kOptUsmMask) >> kOptUsmShift;
}
inline uint32_t WithUsmStrength(uint32_t options, uint32_t strength)
{
    return (options & ~kOptUsmMask) | ((strength << kOptUsmShift) & kOptUsmMask);
}

// Callback table through which the pipeline reports to its binding. Every entry gets context.
struct PlCallbacks {
    void (*onEvent)(int32_t eventId, void* context);
    int32_t (*onExposure)(uint16_t gain, void* context);
    void (*onTempTint)(int32_t temperature, int32_t tint, void* context, void* pl);
    void (*onWbGain)(const int32_t gains[3], void* context);
    void (*onBlackLevel)(const uint16_t levels[3], void* context);
    void (*onFfcEvent)(void* context);
    void (*onDfcEvent)(void* context);
    void (*onColorMatrix)(const double matrix[9], void* context);
    void (*onWbTable)(const int32_t gains[3], void* context, void* pl);
    void (*onIspBlackLevel)(const int16_t levels[3], void* context, void* pl);
    // 8-bit entries when the camera's maximum bit depth is 8, else 16-bit entries.
    void (*onToneLut)(const void* table, void* context);
    void* context;
};

// User demosaic function: fills the output frame from the raw frame; fourcc names the pattern.
using DemosaicCallback = void (*)(uint32_t fourcc, int32_t width, int32_t height, const void* input,
                                  void* output, uint8_t bitDepth, void* context);
using HistogramCallback = void (*)(const float* luma, const float* red, const float* green,
                                   const float* blue, void* context);
// Full-depth counts of a processed frame: code = bit depth, | 0x8000 for one grey table, else
// red, green and blue tables of 2^depth counts one after the other. Valid during the call only.
using FrameHook = void (*)(const uint32_t* bins, uint32_t code, void* context);

struct GainRange {
    uint16_t min;
    uint16_t max;
    int16_t def;
};
struct TimeRange {
    uint32_t min;
    uint32_t max;
    uint32_t def;
};
// The camera's bit-depth capability record; the pipeline reads bytes 1..4, 10 and 13.
struct DepthCaps {
    uint8_t bytes[16];
};

struct PlCreateParams {
    PlCallbacks callbacks;
    uint8_t pixelFormatIndex;
    uint32_t pixelFormat;
    uint8_t multithread;
    uint8_t upsideDown;
    uint32_t resolutionIndex;
    int32_t outWidth, outHeight;
    int32_t rawWidth, rawHeight;
    uint32_t bufferWidth, bufferHeight;
    uint8_t expoTimePerResolution;
    uint8_t colorSensor;
    uint8_t hasIsp, ispBlackLevel, ispNoLut;
    uint8_t acesEnabled;
    uint8_t hasCg, hasAePercent, hasAntiShutter;
    uint8_t colorBgr;
    uint8_t hasLowNoise, lowNoiseDefault, levelTrailer, cgDefault, aePolicyDefault, bayerPattern;
    uint32_t wbInitGain[3];
    double acesParams[3];
    double colorMatrix[9];
    const GainRange* gainRange;
    const TimeRange* timeRange;
    const PlParams* initialParams;
    const DepthCaps* depthCaps;
    const uint8_t* linearLut8;
    const uint16_t* linearLut16;
    PlSettingsStore* settings; // may be null: every key then takes its default
};

// Measurement rectangle in raw-frame pixels.
struct PlRect {
    int32_t left, top, right, bottom;
};

// One pipeline instance; Sample is uint8_t (8-bit instance) or uint16_t (16-bit instance).
template <typename Sample> struct PL {
    static_assert(std::is_same_v<Sample, uint8_t> || std::is_same_v<Sample, uint16_t>);
    using sample_type = Sample;
    // Entries of every per-sample table of the instance.
    static constexpr uint32_t N = sizeof(Sample) == 1 ? 256u : 65536u;

    PL();
    PL(const PL&) = delete;
    PL& operator=(const PL&) = delete;
    ~PL();

    // 1. Parameter block.
    PlParams params{};

    // 2. Worker block. The bands run on the SDK's one band pool (BandPool.h); workersRunning
    // says whether this pipeline splits its colour frames, workerCount the workers it reports.
    std::atomic<uint8_t> workersRunning{0};
    uint32_t workerCount = 0;
    std::unique_ptr<BandPoolLease> bandLease; // held while the workers run
    // Histogram counts (luma, red, green, blue) of every band but the frame thread's, summed
    // by the frame thread after the bands; sized when the workers start.
    struct BandCounts {
        uint32_t counts[4][256];
    };
    std::vector<BandCounts> workerHist;
    // With the default demosaic each band demosaics its own rows from workerRaw (rows of
    // the band width x workerHeight samples, pattern workerPattern); null when the frame is
    // demosaiced before the bands.
    const Sample* workerRaw = nullptr;
    int32_t workerHeight = 0;
    uint8_t workerPattern = 0;
    // 16-bit instance: when set, each band also converts its finished rows to 8 bits here.
    uint8_t* workerOut8 = nullptr;

    // 3. Callbacks copied from the creation record.
    PlCallbacks callbacks{};

    // 4. Depths and capabilities.
    uint8_t bitDepth = sizeof(Sample) * 8;
    uint8_t maxBitDepth = sizeof(Sample) * 8;
    uint8_t pixelFormatIndex = 0;
    uint8_t depthCaps[12] = {};
    uint8_t hasIsp = 0;
    uint8_t ispBlackLevel = 0;
    uint8_t ispNoLut = 0;
    // Binning sums the processor's samples: they come linear, and the tone table (with its
    // curve) is the pipeline's to apply to the summed picture.
    uint8_t toneAfterSum = 0;
    uint8_t colorSensor = 1;
    uint8_t acesEnabled = 0;
    uint8_t multithread = 0;
    uint8_t upsideDown = 1;
    uint8_t colorBgr = 0;
    uint8_t hasCg = 0;
    uint8_t hasAePercent = 0;
    uint8_t hasAntiShutter = 0;
    uint8_t levelTrailer = 0;
    uint8_t hasLowNoise = 0;
    uint8_t lowNoiseDefault = 0;
    uint8_t expoTimePerResolution = 0;
    uint8_t matrixActive = 0;

    // 5. Requests and stage state. The requests are set by other threads and taken once per frame.
    std::atomic<uint8_t> awbRequest{0}, abbRequest{0}, showAeRect{0};
    uint8_t wbActive = 0, histogramThisFrame = 0;
    uint8_t ffcEnabled = 0, ffcCapturing = 0, ffcReady = 0;
    uint8_t dfcEnabled = 0, dfcCapturing = 0, dfcReady = 0;

    // 6.-10.
    uint8_t useIpp = 0;
    uint8_t useSimd = 0;
    uint8_t cgDefault = 0;
    uint8_t aePolicyDefault = 1;
    uint8_t bayerPattern = 0;
    std::array<uint8_t, 16> channelMap{};
    uint32_t pixelFormat = 0;
    uint8_t bytesPerPixel = 3;

    // 11.-12.
    PlSettingsStore* settings = nullptr;
    int32_t resolutionIndex = 0;
    int32_t outWidth = 0, outHeight = 0;
    int32_t rawWidth = 0, rawHeight = 0;
    int32_t bufferWidth = 0, bufferHeight = 0;

    // 13. Caller's tone curves, copied with their length (see PL_SetCurves).
    std::vector<uint8_t> curve8;
    std::vector<uint16_t> curve16;

    // 14.-18.
    double colorMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const PlRect* frameRoi = nullptr;
    int32_t frameBin = 1;
    int32_t usmRadius = 2;
    int16_t usmThreshold = 0;
    PlRect aeRectPx{}, awbRectPx{}, abbRectPx{};
    int32_t aeRectBlinkCount = 0;
    int32_t wbGain[3] = {256, 256, 256};
    uint32_t wbInitGain[3] = {256, 256, 256};

    // 19. Exposure ranges.
    int16_t gainApplied = 0;
    uint16_t gainMin = 0, gainMax = 0;
    int16_t gainDefault = 0;
    uint16_t aeGainMin = 0, aeGainMax = 0;
    uint32_t timeMin = 0, timeMax = 0, timeDefault = 0, aeTimeMin = 0, aeTimeMax = 0;
    uint32_t timeApplied = 0;
    // Auto-exposure state, guarded by paramMutex.
    uint32_t aeSettleCount = 0;
    uint32_t aeStatus = 0;
    int32_t aeStable = -1;
    int32_t aeRefBri[4] = {};
    uint32_t aeRefExpoTime[4] = {};
    uint32_t aeRefGain[4] = {};
    int32_t aeLastBri = 0;
    // A limit of time or gain changed: the next step moves the exposure towards the preferred
    // split within the new limits, which a steady scene would otherwise never ask for.
    bool aeLimitsMoved = false;

    // 20. Four independent mutexes; no code path holds two of them.
    std::unique_ptr<std::mutex> paramMutex, histMutex, ffcMutex, dfcMutex;
    // Tables and the colour parameters they come from: a frame reads them under a shared lock
    // from its first table stage to the end of its bands; a rebuild builds new tables aside and
    // swaps them in under the exclusive lock, so no frame sees a half-built table. Taken before
    // histMutex, never while another of the mutexes is held.
    std::unique_ptr<std::shared_mutex> tableMutex;
    std::atomic<std::thread::id> tableWriter{}; // the thread holding tableMutex exclusively
    // The sharpening and rotation buffers serve video frames and stills, which run on different
    // threads; whoever uses them holds this.
    std::unique_ptr<std::mutex> bufferMutex;

    // 21.-22.
    std::atomic<uint32_t> histogramRequest{0};
    HistogramCallback histogramCallback = nullptr;
    void* histogramContext = nullptr;
    FrameHook frameHook = nullptr;
    void* frameHookContext = nullptr;
    DemosaicCallback demosaicCallback = nullptr;
    void* demosaicContext = nullptr;

    // 23. Stage buffers, empty until their stage allocates them.
    std::vector<int32_t> vignetMap;
    std::vector<double> vignetGain;
    AlignedBuffer rotateBuffer;
    // Flat and dark field: sums, gains and dark frames, guarded by ffcMutex / dfcMutex. Each
    // result remembers the frame size it was captured at (or imported for) and is applied only
    // to frames of that size; a capture restarts when the frame size changes under it.
    std::vector<uint32_t> ffcSum, dfcSum;
    std::vector<uint32_t> ffcGain, ffcGainR, ffcGainG, ffcGainB;
    std::vector<Sample> dfcFrame, dfcFrameR, dfcFrameG, dfcFrameB;
    int32_t ffcSumWidth = 0, ffcSumHeight = 0, ffcWidth = 0, ffcHeight = 0;
    int32_t dfcSumWidth = 0, dfcSumHeight = 0, dfcWidth = 0, dfcHeight = 0;
    // Hot pixels of the dark frames, (x, y) pairs, for frames of defectWidth x defectHeight.
    std::vector<int16_t> defectList;
    int32_t defectWidth = 0, defectHeight = 0;

    // 24. Hue/saturation matrix and the combined fixed-point matrix (14 fraction bits).
    double hsbMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    int32_t combinedMatrix[9] = {16384, 0, 0, 0, 16384, 0, 0, 0, 16384};

    // 25.-26.
    uint8_t ffcFrames = 0, ffcCount = 0, dfcFrames = 0, dfcCount = 0;
    float histogram[4][256] = {};
    uint32_t histCounts[4][256] = {};
    uint32_t histCountsBottom[4][256] = {};

    // 27.-29.
    std::array<uint8_t, 256> acesTable8{};
    std::vector<uint16_t> acesTable16;
    int32_t yuvLuma[256] = {};
    const Sample* linearLut = nullptr;

    // 30. Work buffers.
    std::vector<Sample> workFrame;
    std::unique_ptr<HomogeneityWork<Sample>> homogeneityWork; // made on first use of method 3
    AlignedBuffer ippWork, ippWork2;
    AlignedBuffer usmSource, usmBlur, usmTemp;

    // 31.-33. Per-sample tables. Matrix products are kept in 64 bits: v x K overflows
    // 32 bits at 16-bit samples once a combined coefficient passes 2.0.
    std::vector<int64_t> matrixTables[9];
    std::vector<Sample> wbLut[3];
    std::vector<Sample> toneLut;
    std::vector<Sample> levelLut[4];
    std::vector<double> lumaTables[3];
};

// Exclusive hold of the tables for a rebuild. A rebuild inside another on the same thread shares
// the outer hold, so a setter that rebuilds several tables publishes them all at once.
template <typename Sample> class TableWrite {
public:
    explicit TableWrite(PL<Sample>& pl) : pl_(pl)
    {
        if (pl_.tableWriter.load() == std::this_thread::get_id()) {
            return;
        }
        pl_.tableMutex->lock();
        pl_.tableWriter.store(std::this_thread::get_id());
        owner_ = true;
    }
    ~TableWrite()
    {
        if (owner_) {
            pl_.tableWriter.store(std::thread::id{});
            pl_.tableMutex->unlock();
        }
    }
    TableWrite(const TableWrite&) = delete;
    TableWrite& operator=(const TableWrite&) = delete;

private:
    PL<Sample>& pl_;
    bool owner_ = false;
};

using PL8 = PL<uint8_t>;
using PL16 = PL<uint16_t>;

extern template struct PL<uint8_t>;
extern template struct PL<uint16_t>;

// Largest sample value at a bit depth for the instance's sample type.
template <typename Sample> constexpr uint32_t MaxSample(uint32_t bitDepth)
{
    if constexpr (sizeof(Sample) == 1) {
        return 255u >> (8 - bitDepth);
    } else {
        return 65535u >> (16 - bitDepth);
    }
}

// Bitmap row stride in bytes for width pixels of n samples of the given sample size.
constexpr std::size_t Stride8(uint32_t width, uint32_t samples = 1)
{
    return (static_cast<std::size_t>(width) * samples * 8 + 31) / 32 * 4;
}
constexpr std::size_t Stride16(uint32_t width, uint32_t samples = 1)
{
    return (static_cast<std::size_t>(width) * samples * 16 + 31) / 32 * 4;
}
template <typename Sample> constexpr std::size_t StrideBytes(uint32_t width, uint32_t samples)
{
    return sizeof(Sample) == 1 ? Stride8(width, samples) : Stride16(width, samples);
}

// Output byte order: sets colorBgr and channelMap.
template <typename Sample> void PL_SetByteOrder(PL<Sample>* pl, bool bgr);
// channelMap contents for a byte order (entry 4p + 2(x mod 2) + (y mod 2)).
std::array<uint8_t, 16> ChannelMapFor(bool bgr);

// True when every element is within 2^-23 of the identity matrix.
bool IsIdentityMatrix(const double m[9]);
uint8_t MaxBitDepthFromCaps(const DepthCaps& caps);
// Pattern of the sub-frame whose origin is (x, y) of a frame with pattern p.
uint8_t BayerPatternAt(uint8_t p, int32_t x, int32_t y);

// Copies the caller's tone curves with their lengths (entries); null or 0 clears a curve.
template <typename Sample>
void PL_SetCurves(PL<Sample>* pl, const uint8_t* curve8, std::size_t count8,
                  const uint16_t* curve16, std::size_t count16);

} // namespace pel
