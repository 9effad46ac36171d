// Memory of the EDF working planes: page-aligned blocks mapped for a job and kept mapped for
// the next job of the same plane size.
#pragma once

#include <cstddef>
#include <cstdint>

// One anonymous mapping, aligned to 2 MiB and offered to the kernel for huge
// pages: a plane of a few megabytes then costs a handful of page faults
// instead of thousands. Contents undefined: a block may be one an earlier job
// gave back. Movable, not copyable.
class EdfPlaneBlock {
public:
    EdfPlaneBlock() = default;
    explicit EdfPlaneBlock(size_t bytes);
    ~EdfPlaneBlock();
    EdfPlaneBlock(EdfPlaneBlock&& other) noexcept;
    EdfPlaneBlock& operator=(EdfPlaneBlock&& other) noexcept;
    EdfPlaneBlock(const EdfPlaneBlock&) = delete;
    EdfPlaneBlock& operator=(const EdfPlaneBlock&) = delete;

    uint8_t* get() const { return start_; }
    explicit operator bool() const { return start_ != nullptr; }

private:
    void release() noexcept;
    void* mapping_ = nullptr;
    size_t mappingBytes_ = 0;
    uint8_t* start_ = nullptr;
};

// Unmaps every block that jobs gave back and no job has taken again.
void EdfReleaseKeptPlanes();

// Bytes of the blocks kept for the next job.
size_t EdfKeptPlaneBytes();
