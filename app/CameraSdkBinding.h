// The camera SDK's functions that the application calls outside the camera object.
#pragma once

#include "video/CameraOpenSettings.h"
#include "video/CameraRegions.h"

#include "app/LibraryLoader.h"

#include <cstdint>

// Function types as the SDK exports them (C calling convention).
using PfnDllPrefix = const char* (*)();
using PfnDeBayerV2 = void (*)(uint32_t fourcc, int width, int height, const void* input,
                              void* output, uint8_t bitDepth, uint8_t bitCount);
using PfnUart = int32_t (*)(void* camera, uint8_t* buffer, uint32_t length);
using PfnWriteUart = int32_t (*)(void* camera, const uint8_t* buffer, uint32_t length);
using PfnPutPrivateFlag = int (*)(int value, int mask);
using PfnGetPrivateFlag = int (*)();
using PfnGetDefAE = int (*)(int* expoTimeMicroseconds, uint16_t* gain);
using PfnAwbOnce = int (*)(void* image, int width, int height, int left, int top, int right,
                           int bottom, int bitDepth);

using PfnGetU32 = int32_t (*)(void* camera, uint32_t* value);
using PfnGetU16 = int32_t (*)(void* camera, uint16_t* value);
using PfnGetI32 = int32_t (*)(void* camera, int32_t* value);
using PfnGetSerial = int32_t (*)(void* camera, char serial[32]);
using PfnGetField = int32_t (*)(void* camera);
using PfnGetPixelSize = int32_t (*)(void* camera, uint32_t resolution, float* x, float* y);
using PfnGetRatio = int32_t (*)(void* camera, uint32_t resolution, int32_t* numerator,
                                int32_t* denominator);

// Auto-exposure limits when the SDK gives none.
constexpr int DefaultAeMaxExpTimeMs = 350;
constexpr int DefaultAeMaxGain = 500;

struct CameraSdkBinding {
    LoadedLibrary library;
    PfnDeBayerV2 deBayerV2 = nullptr;
    PfnUart readUart = nullptr;
    PfnWriteUart writeUart = nullptr;
    PfnPutPrivateFlag putPrivateFlag = nullptr;
    PfnGetPrivateFlag getPrivateFlag = nullptr;
    PfnGetDefAE getDefAE = nullptr;
    PfnAwbOnce awbOnce = nullptr;
    // Readings of an open camera for the capture record (each may be missing).
    PfnGetU32 getRealExpoTime = nullptr; // microseconds
    PfnGetU16 getExpoAGain = nullptr;    // percent
    PfnGetI32 getChrome = nullptr;
    PfnGetSerial getSerialNumber = nullptr;
    PfnGetField getField = nullptr; // exposures per frame
    PfnGetU32 getESize = nullptr;   // the preview resolution in force
    PfnGetPixelSize getPixelSize = nullptr;   // micrometres at a resolution
    PfnGetRatio getResolutionRatio = nullptr; // a resolution's ratio to the full sensor
    // What the live window probes and writes when a camera opens.
    CameraOpenCalls openCalls;
    // What the live view reads and writes of the camera's geometry and regions.
    CameraRegionCalls regionCalls;

    // The SDK's default auto-exposure limits, or 350 ms and 500.
    int defaultAeMaxExpTimeMs = DefaultAeMaxExpTimeMs;
    int defaultAeMaxGain = DefaultAeMaxGain;
};

// "<prefix>_<shortName>" looked up in the SDK; null when absent.
void* BindSdkFunction(const LoadedLibrary& sdk, const char* shortName, const char* prefix);

// Loads the SDK and binds its functions; false (and the fatal message) when
// the library cannot be loaded. Missing functions stay null.
bool BindCameraSdk(const QString& fileName, const QString& programFolder, CameraSdkBinding& binding,
                   QString& fatalMessage);
