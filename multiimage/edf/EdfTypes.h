// The EDF engine's job record, parameters, callback and result codes, shared by callers and
// methods.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// What the worker does with the job record.
enum EdfJobCode : int32_t {
    EdfJobQuit = 0,     // the worker ends
    EdfJobIdle = 1,     // nothing to do
    EdfJobFrames = 256, // fuse 24-bit frames in memory
    EdfJobFiles = 257,  // fuse image files
};

// Low byte of the method word. Any value other than 1, 2 and 3 runs the
// maximum-selection pyramid.
enum EdfMethod : int32_t {
    EdfMethodSelection = 0,
    EdfMethodPyramid = 1,
    EdfMethodFocusMeasure = 2,
    EdfMethodPyramidStack = 3,
};

// Bits 8 to 11 of the method word: how the pyramid family aligns its frames first.
enum EdfAlignLevel : int32_t {
    EdfAlignNone = 0,
    EdfAlignShiftScale = 1,
    EdfAlignRotation = 2, // and every higher value
};

inline constexpr int32_t EdfMethodOf(int32_t methodWord)
{
    return methodWord & 0xFF;
}
inline constexpr int32_t EdfAlignLevelOf(int32_t methodWord)
{
    return (methodWord >> 8) & 0xF;
}
inline constexpr int32_t EdfMethodWord(int32_t method, int32_t alignLevel)
{
    return alignLevel * 256 + method;
}

// The six values every job carries; their meaning depends on the method.
struct EdfParams {
    int32_t value[6];
};
static_assert(sizeof(EdfParams) == 24);

// Indices into EdfParams::value per method family.
enum EdfParamIndex : int {
    // methods 1 and the selection pyramid
    EdfBrightness = 0, // percent, 10..240
    EdfForeground = 1, // percent, 10..240
    EdfBackground = 2, // percent, 10..240
    // method 2
    EdfAutoRef = 0, // 0 or 1
    // method 3
    EdfDepthmap = 0,
    EdfIslands = 1,
    EdfLowpass = 2,  // per mille
    EdfHighpass = 3, // per mille
    EdfContrast = 4,
    // pyramid family with alignment level 2
    EdfMaxAngle = 5, // tenths of a degree, 1..100
};

// The defaults of the EDF settings, one set per method family.
inline constexpr EdfParams EdfDefaultPyramidParams{{107, 125, 93, 0, 0, 10}};
inline constexpr EdfParams EdfDefaultFocusParams{{1, 0, 0, 0, 0, 10}};
inline constexpr EdfParams EdfDefaultStackParams{{3, 5, 250, 750, 5, 10}};

// Codes passed to the callback.
enum EdfCode : int32_t {
    EdfCodeDone = 0,           // with the result buffer (also progress 0 with a null buffer)
    EdfCodeAllocResult = 1000, // files job: return a block of EdfResultBlockBytes
    EdfCodeFrameLoaded = 1001, // frames job, pyramid family: item index copied in
    EdfErrNoFrame = -1,        // method 2: no frame besides the reference registered
    EdfErrNoMemory = -3,       // memory or the result block could not be had
    EdfErrCancelled = -4,      // the job was cancelled
    EdfErrOpen = -8,           // files job: file at the item index not opened
    EdfErrSize = -9,           // files job: size differs from the first file's
    EdfErrNot24Bit = -10,      // files job: an image is not 24 bits per pixel
};

// Called on the engine's worker thread only. Arguments: the result buffer, an
// item index (as a pointer-sized value) or null; width; height; the job's
// cookie; the code. The return value is read only for EdfCodeAllocResult.
// Callers that update windows post a message from here and return.
using EdfCallback = void* (*)(void* arg, int32_t width, int32_t height, uint64_t cookie,
                              int32_t code);

// An item index as the callback's pointer-sized argument.
inline void* EdfItemArg(int64_t index)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(index));
}

// 1 while a job may run, 0 to stop it; every long step polls it.
using EdfRunFlag = std::atomic<int32_t>;

inline constexpr size_t EdfMaxItems = 512;

// The engine's one job record.
struct EdfJob {
    int32_t code = EdfJobIdle;
    uint64_t cookie = 0;
    int32_t width = 0;  // frames job
    int32_t height = 0; // frames job
    int32_t method = 0; // method word
    EdfParams params{};
    EdfCallback callback = nullptr;
    // Frames job: the first (bottom) row of each 24-bit frame. Files job: a
    // zero-terminated UTF-16 file name.
    const void* items[EdfMaxItems]{};
    uint8_t* output = nullptr; // frames job: the caller's 24-bit result rows
    uint64_t count = 0;
};

// Bytes of one bottom-up 24-bit row, padded to 4 bytes.
inline constexpr int64_t EdfStride24(int64_t width)
{
    return (width * 24 + 31) / 32 * 4;
}

// Size of the block a files job asks for with EdfCodeAllocResult: a 40-byte
// header and the 24-bit rows.
inline constexpr int64_t EdfResultBlockBytes(int64_t width, int64_t height)
{
    return 40 + height * EdfStride24(width);
}
