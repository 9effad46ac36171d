// FrontBuffer: one raw frame slot that the device fills and the fill loop processes.
#pragma once

#include "sdk/api/PelmoraTypes.h"
#include "sdk/device/ICam.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

#include <sys/mman.h>

namespace pelmora {

// Pixel-format code of a buffer whose frame has not been read yet.
constexpr uint8_t kPixelFormatUnread = 12;

// Frees a block the way AllocateAligned got it: `mapped` bytes straight from the kernel, or
// from the heap when 0.
struct BlockFree {
    size_t mapped = 0;
    void operator()(uint8_t* p) const
    {
        if (mapped != 0)
            munmap(p, mapped);
        else
            std::free(p);
    }
};

struct FrontBuffer {
    uint8_t pixelFormat = kPixelFormatUnread;
    bool roi = false;          // the frame is a sub-rectangle of the resolution
    bool hardwareRect = false; // the device read only `hardware`
    uint8_t binMode = 0;       // 0x00 saturating sum, 0x40 plain sum, 0x80 average
    uint8_t binFactor = 1;     // 1..8
    RoiRect requested;         // the caller's region, full-frame rows as the device counts them
    RoiRect hardware;          // what the device read; all zero: the whole resolution
    uint8_t* data = nullptr;   // the frame (the block, or where a cut moved it)
    uint32_t capacity = 0;     // bytes of the block
    uint32_t width = 0;        // what the read brought: width and height of its pixels
    uint32_t height = 0;
    uint32_t bytes = 0; // pixels and trailer
    uint32_t trailerLength = 0;
    PelmoraFrameInfo info{};

    using Free = BlockFree;
    std::unique_ptr<uint8_t, Free> block; // 256-byte aligned

    // Resets what a new frame read sets, stamped with the device's binning byte.
    void Take(uint8_t binningByte)
    {
        data = block.get();
        roi = false;
        hardwareRect = false;
        trailerLength = 0;
        bytes = 0;
        width = height = 0;
        pixelFormat = kPixelFormatUnread;
        binMode = binningByte & 0xF0;
        binFactor = binningByte & 0x0F;
        if (binFactor == 0)
            binFactor = 1;
        info = PelmoraFrameInfo{};
    }
};

// Blocks from this size on are mapped rather than taken from the heap.
inline constexpr uint64_t kMappedBlockBytes = uint64_t{1} << 20;

// A 256-byte aligned, zeroed block of at least `bytes`; null when memory runs out.
inline std::unique_ptr<uint8_t, FrontBuffer::Free> AllocateAligned(uint64_t bytes)
{
    const uint64_t rounded = (bytes + 255) / 256 * 256;
    if (rounded == 0 || rounded > SIZE_MAX)
        return nullptr;
    // Frame-sized blocks come from the kernel and go back to it when freed. From the heap they
    // would stay with the process: once a block that large is freed the allocator serves the
    // next ones from its arenas, and each camera opened again (new threads, new arenas) left
    // tens of megabytes behind. Mapped pages are zeroed and page-aligned.
    if (rounded >= kMappedBlockBytes) {
        void* m = mmap(nullptr, static_cast<size_t>(rounded), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            return nullptr;
        return std::unique_ptr<uint8_t, FrontBuffer::Free>(
            static_cast<uint8_t*>(m), FrontBuffer::Free{static_cast<size_t>(rounded)});
    }
    void* p = std::aligned_alloc(256, static_cast<size_t>(rounded));
    if (p != nullptr)
        __builtin_memset(p, 0, static_cast<size_t>(rounded));
    return std::unique_ptr<uint8_t, FrontBuffer::Free>(static_cast<uint8_t*>(p));
}

} // namespace pelmora
