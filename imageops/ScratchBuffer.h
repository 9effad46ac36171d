// ScratchBuffer: a RowBuffer lent from a store the whole program shares, given back when it goes.
//
// Passes over an image follow one another (a filter's passes, the next filter, the next preview),
// and each needs the same few hundred kilobytes of row copies. Freed, those pages go back to the
// system (the allocator trims the top of its heap), and the next pass takes a page fault on each
// one it touches again: on a virtual machine that cost more than the copies themselves. Lent from
// here, the pages stay mapped between passes.
#pragma once

#include "imageops/RowBuffer.h"

#include <cstdint>

class ScratchBuffer {
public:
    ScratchBuffer() = default;
    ~ScratchBuffer();
    ScratchBuffer(ScratchBuffer&& other) noexcept = default;
    ScratchBuffer& operator=(ScratchBuffer&&) = delete;
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;

    // At least `bytes` bytes, uninitialised (none asked, none taken); false without memory.
    bool Allocate(int64_t bytes);
    uint8_t* Data() { return buffer_.Data(); }
    const uint8_t* Data() const { return buffer_.Data(); }

private:
    RowBuffer buffer_;
};
