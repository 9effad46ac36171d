// Memory for image blocks: what malloc and calloc give, released with std::free like every
// PackedDib, with large blocks backed by 2 MiB pages where the system has them.
#pragma once

#include <cstddef>

// Blocks from this size on ask for large pages.
inline constexpr size_t kLargePageBlockBytes = size_t(4) << 20;

// Uninitialised memory, or nullptr.
void* AllocateImageMemory(size_t bytes);

// Zeroed memory, or nullptr.
void* AllocateZeroedImageMemory(size_t bytes);
