// The working context of one pyramid-family EDF job: geometry, buffer pool, band threads.
#pragma once

#include "image/PackedDib.h"
#include "multiimage/edf/EdfBands.h"
#include "multiimage/edf/EdfFftw.h"
#include "multiimage/edf/EdfGeometry.h"
#include "multiimage/edf/EdfPlaneMemory.h"
#include "multiimage/edf/EdfStackSpectrum.h"
#include "multiimage/edf/EdfTypes.h"

#include <cstdint>
#include <vector>

// Buffer ids. Ids below EdfWorkBase are frame planes (id = frame index); the
// working planes come after them: EdfWork(n) names working plane n of the
// 512..547 family.
inline constexpr int32_t EdfMaxFrames = 512;
inline constexpr int32_t EdfWorkBase = EdfMaxFrames;
inline constexpr int32_t EdfWork(int32_t n)
{
    return EdfWorkBase + (n - 512);
}
inline constexpr int32_t EdfBufferCount = EdfWork(548);
// Slots beyond the frame count: more than the working planes any method uses.
inline constexpr int32_t EdfExtraSlots = 64;

inline constexpr int32_t EdfPlaneResult = EdfWork(512);
inline constexpr int32_t EdfPlaneState = EdfWork(515);
// The pyramid stack's real FFT plane (its plans are made on it at set-up).
inline constexpr int32_t EdfPlaneStackReal = EdfWork(533);

// Per-pixel state word of the pyramid stack (plane 515): the depth (frame
// index x 256 plus a fraction towards the next frame) in the low 24 bits, so
// every frame count the engine takes fits, and two flags above it.
inline constexpr uint32_t EdfDepthUnknown = 1u << 24;
inline constexpr uint32_t EdfDepthKnown = 1u << 25;
inline constexpr uint32_t EdfDepthMask = (1u << 24) - 1;
// The result plane's initial word.
inline constexpr uint32_t EdfResultInitial = 0x2000000;

// Flag byte of a working pixel word (bits 24-31): from the image, or from
// outside it (mirrored border, or moved in by alignment).
inline constexpr uint32_t EdfFlagImage = 1;
inline constexpr uint32_t EdfFlagOutside = 16;

struct EdfBufferEntry {
    void* data = nullptr;
    int32_t slot = -1;
    int32_t lockCount = 0;
    uint32_t age = 0;
    bool modified = false;
};

struct EdfPoolSlot {
    EdfPlaneBlock block; // 4096 bytes in front of the plane
    void* data = nullptr;
    int32_t id = -1;
    bool freeFlag = true; // never allocated
};

// Thrown inside a job when a plane cannot be had; the job driver reports -3.
struct EdfNoMemory {};
// Thrown inside a job when the run flag is found cleared; the driver reports -4.
struct EdfCancelled {};

struct EdfContext {
    EdfStackSpectrum spectrum; // method 3's real FFT plans and domain flags
    bool pyramidStack = false;
    EdfRunFlag* runFlag = nullptr;
    EdfCallback callback = nullptr;
    uint64_t cookie = 0;

    int64_t planeBytes = 0; // P
    int32_t poolSize = 0;
    int32_t frameCount = 0;
    int32_t layerCount = 0;
    int32_t border = 0;
    EdfPyramidGeometry pyramid;
    int32_t paddedHeight = 0, paddedWidth = 0, height = 0, width = 0;
    int32_t foreground = 100, brightness = 100, background = 100;

    EdfBands bands;
    BitmapInfoHeader firstHeader{};

    std::vector<EdfBufferEntry> buffers;
    std::vector<EdfPoolSlot> slots;

    // Memory: every plane block counts against the budget (bytes; 0 = none).
    uint64_t memoryBudget = 0;
    uint64_t bytesAllocated = 0;
    uint64_t peakBytes = 0;

    EdfContext() = default;
    EdfContext(const EdfContext&) = delete;
    EdfContext& operator=(const EdfContext&) = delete;
    ~EdfContext();

    bool running() const
    {
        return runFlag == nullptr || runFlag->load(std::memory_order_relaxed) != 0;
    }
    // Throws EdfCancelled when the run flag is cleared.
    void checkRun() const;
    // Calls the job's callback.
    void* report(void* arg, int32_t w, int32_t h, int32_t code) const;
    void progress(int32_t percent) const { report(nullptr, 0, 0, percent); }
    // Words of a W' x H' plane.
    int64_t planeWords() const { return int64_t(paddedWidth) * paddedHeight; }
};

void EdfContextInit(EdfContext& ctx, bool pyramidStack, EdfRunFlag* runFlag, EdfCallback callback,
                    uint64_t cookie);
// After frameCount, width and height are set: geometry, FFT plans of method 3,
// the pool, and the state and result planes' initial values. False on failure
// (plans not made, over the memory budget, no memory).
bool EdfContextSetup(EdfContext& ctx);
void EdfContextTeardown(EdfContext& ctx);

// Bytes a pyramid-family job of this shape needs at most, to check against the
// budget before anything is allocated.
uint64_t EdfPyramidJobBytes(int64_t frames, int32_t width, int32_t height, bool pyramidStack);

// The buffer's memory (given a pool slot when it has none), or null when no
// memory can be had. Raises the lock count.
void* EdfLockBuffer(EdfContext& ctx, int32_t id);
void EdfReleaseBuffer(EdfContext& ctx, int32_t id);
void EdfReleaseModified(EdfContext& ctx, int32_t id);

// A locked plane for one step: released on scope exit, as modified when it
// holds results for a later step. Throws EdfNoMemory when it cannot be had.
class EdfPlane {
public:
    enum Release { Plain, Modified };
    EdfPlane(EdfContext& ctx, int32_t id, Release release);
    ~EdfPlane();
    EdfPlane(const EdfPlane&) = delete;
    EdfPlane& operator=(const EdfPlane&) = delete;

    int32_t* words() const { return static_cast<int32_t*>(data_); }
    uint32_t* pixels() const { return static_cast<uint32_t*>(data_); }
    float* floats() const { return static_cast<float*>(data_); }

private:
    EdfContext& ctx_;
    int32_t id_;
    Release release_;
    void* data_;
};
