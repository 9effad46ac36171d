// SavedRows: the originals of the rows an in-place pass has overwritten.
#pragma once

#include "imageops/ScratchBuffer.h"

#include <cstdint>
#include <cstring>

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
    ScratchBuffer buffer_;
    int64_t rowBytes_ = 0;
    int64_t depth_ = 0;
};
