// FramePixelAllocator: where the pixels of the library's frames live. Frame-sized blocks are
// mapped from the system and unmapped when freed; smaller ones come from the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include <sys/mman.h>

// Frames come and go with every camera opened: each source's capture thread fills its frames,
// and the heap serves that thread from an arena of its own. Once a block as large as a frame is
// freed, the heap serves the next ones from its arenas instead of mapping them, and keeps what
// is freed there: every camera opened and closed again left its frames behind, tens of
// megabytes each time. Mapped blocks go back to the system as soon as the frame is gone.
template <typename T> struct FramePixelAllocator {
    using value_type = T;
    // From this size on a block is mapped.
    static constexpr size_t MappedBytes = size_t(1) << 20;
    // Mapped after the pixels: the scaler and the codecs read in wide steps and may read a few
    // bytes past the last row, which the heap always had to give but a mapping that ends on a
    // page boundary does not.
    static constexpr size_t TailBytes = 256;

    FramePixelAllocator() = default;
    template <typename U> FramePixelAllocator(const FramePixelAllocator<U>&) noexcept {}

    T* allocate(size_t n)
    {
        if (n > (std::numeric_limits<size_t>::max() - TailBytes) / sizeof(T))
            throw std::bad_array_new_length();
        const size_t bytes = n * sizeof(T);
        if (bytes < MappedBytes)
            return static_cast<T*>(::operator new(bytes));
        void* m = ::mmap(nullptr, bytes + TailBytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            throw std::bad_alloc();
        return static_cast<T*>(m);
    }
    void deallocate(T* p, size_t n) noexcept
    {
        const size_t bytes = n * sizeof(T);
        if (bytes < MappedBytes)
            ::operator delete(p);
        else
            ::munmap(p, bytes + TailBytes);
    }
    template <typename U> bool operator==(const FramePixelAllocator<U>&) const noexcept
    {
        return true;
    }
};

// What a frame's pixels are kept in.
using FramePixels = std::vector<uint8_t, FramePixelAllocator<uint8_t>>;
