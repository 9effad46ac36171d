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

// The original bytes of the rows an in-place pass has already overwritten:
// a pass that walks the rows upward and reads up to `depth` rows below the one
// it writes keeps those rows here instead of copying the whole image.
class SavedRows {
public:
    bool Allocate(int64_t rowBytes, int64_t depth)
    {
        rowBytes_ = rowBytes;
        depth_ = depth;
        return depth == 0 || buffer_.Allocate(rowBytes * depth);
    }
    void Save(int64_t r, const uint8_t* row)
    {
        if (depth_ > 0)
            std::memcpy(buffer_.Data() + (r % depth_) * rowBytes_, row, size_t(rowBytes_));
    }
    const uint8_t* Get(int64_t r) const { return buffer_.Data() + (r % depth_) * rowBytes_; }

private:
    RowBuffer buffer_;
    int64_t rowBytes_ = 0;
    int64_t depth_ = 0;
};
