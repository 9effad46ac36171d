// The two EDF job drivers, run on the engine's worker thread: frames in memory and image files.
#pragma once

#include "multiimage/edf/EdfTypes.h"

#include <cstdint>

struct EdfJobEnvironment {
    EdfRunFlag* runFlag = nullptr;
    uint64_t memoryBudget = 0; // bytes; 0 = the machine's physical memory
};

void EdfRunFrameJob(const void* const* frames, uint64_t count, int32_t width, int32_t height,
                    uint8_t* output, int32_t method, const EdfParams& params, EdfCallback callback,
                    uint64_t cookie, const EdfJobEnvironment& env);
void EdfRunFileJob(const void* const* names, uint64_t count, int32_t method,
                   const EdfParams& params, EdfCallback callback, uint64_t cookie,
                   const EdfJobEnvironment& env);
