// Owned, 256-byte aligned work buffer for pipeline stages.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <sys/mman.h>

namespace pel {

class AlignedBuffer {
public:
    AlignedBuffer() = default;

    // Allocates size bytes (zeroed); returns false when the memory is not available.
    bool Allocate(std::size_t size)
    {
        std::size_t align = 256;
        std::size_t rounded = size == 0 ? 256 : (size + 255) / 256 * 256;
        // Buffers of whole frames are walked column by column (quarter turns touch one 4 KB
        // page per row): on 2 MB pages those walks stay in the TLB, measured 5-20% faster
        // turns of 4K and 20 MP frames. The kernel may leave such pages to the program's
        // request ("madvise" mode), so large buffers are aligned to them and ask; the advice
        // is only a hint, and without it the buffer is the same.
        if (rounded >= kHugePage) {
            align = kHugePage;
            rounded = (rounded + kHugePage - 1) / kHugePage * kHugePage;
        }
        void* p = std::aligned_alloc(align, rounded);
        if (p == nullptr) {
            return false;
        }
        if (align == kHugePage) {
            madvise(p, rounded, MADV_HUGEPAGE);
        }
        std::memset(p, 0, rounded);
        data_.reset(static_cast<unsigned char*>(p));
        size_ = size;
        return true;
    }
    void Reset()
    {
        data_.reset();
        size_ = 0;
    }

    unsigned char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }
    template <typename T> T* as() const { return reinterpret_cast<T*>(data_.get()); }

private:
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;
    struct Free {
        void operator()(unsigned char* p) const { std::free(p); }
    };
    std::unique_ptr<unsigned char, Free> data_;
    std::size_t size_ = 0;
};

} // namespace pel
