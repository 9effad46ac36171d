// RowBuffer: an uninitialised byte buffer for working copies of pixel rows.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

// Allocation may fail without throwing, so operations can report no memory
// and leave the caller's image as it was.
class RowBuffer {
public:
    bool Allocate(int64_t bytes)
    {
        if (bytes < 0)
            return false;
        data_.reset(static_cast<uint8_t*>(std::malloc(size_t(bytes > 0 ? bytes : 1))));
        size_ = data_ ? bytes : 0;
        return data_ != nullptr;
    }
    uint8_t* Data() { return data_.get(); }
    const uint8_t* Data() const { return data_.get(); }
    int64_t Size() const { return size_; }

private:
    struct Free {
        void operator()(uint8_t* p) const noexcept { std::free(p); }
    };
    std::unique_ptr<uint8_t, Free> data_;
    int64_t size_ = 0;
};
