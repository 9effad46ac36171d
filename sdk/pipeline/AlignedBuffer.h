// Owned, 256-byte aligned work buffer for pipeline stages.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace pel {

class AlignedBuffer {
public:
    AlignedBuffer() = default;

    // Allocates size bytes (zeroed); returns false when the memory is not available.
    bool Allocate(std::size_t size)
    {
        const std::size_t rounded = (size + 255) / 256 * 256;
        void* p = std::aligned_alloc(256, rounded == 0 ? 256 : rounded);
        if (p == nullptr) {
            return false;
        }
        std::memset(p, 0, rounded == 0 ? 256 : rounded);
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
    struct Free {
        void operator()(unsigned char* p) const { std::free(p); }
    };
    std::unique_ptr<unsigned char, Free> data_;
    std::size_t size_ = 0;
};

} // namespace pel
