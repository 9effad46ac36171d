// Memory for image blocks: what malloc and calloc give, released with std::free like every
// PackedDib, with blocks of 4 MiB and more backed by 2 MiB pages where the system has them.
#pragma once

#include <cstddef>

// Uninitialised memory, or nullptr.
void* AllocateImageMemory(size_t bytes);

// Zeroed memory, or nullptr.
void* AllocateZeroedImageMemory(size_t bytes);
