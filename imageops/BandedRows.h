// BandedRows: an in-place row pass split into bands that run at once on the row pool.
//
// A pass writes rows upward and reads `below` rows under and `above` rows over the one it
// writes. Inside a band the rows it has already written come from its own saved copies; the
// rows across its lower and upper edges belong to the neighbouring bands, so their originals
// are copied before any band starts.
#pragma once

#include "imageops/SavedRows.h"
#include "imageops/ScratchBuffer.h"

#include <cstdint>
#include <functional>
#include <vector>

class RowBand {
public:
    // The original of row q, inside [0, height): from the copies once the pass has saved it.
    const uint8_t* Row(int64_t q) const
    {
        if (q < begin_)
            return hasLower_ ? edges_.Data() + (q - (begin_ - below_)) * rowBytes_
                             : base_ + q * stride_;
        if (q >= end_)
            return hasUpper_ ? edges_.Data() + (below_ + q - end_) * rowBytes_
                             : base_ + q * stride_;
        return q <= kept_ ? saved_.Get(q) : base_ + q * stride_;
    }
    // Row r of the image, which the pass overwrites after Save(r).
    uint8_t* Target(int64_t r) { return base_ + r * stride_; }
    // Keeps row r's original before the pass overwrites it: after all its reads of row r, or
    // before them, when the pass writes its results straight into the row (it then reads row
    // r from the copy).
    void Save(int64_t r)
    {
        saved_.Save(r, base_ + r * stride_);
        kept_ = r;
    }
    int64_t Begin() const { return begin_; }
    int64_t End() const { return end_; }
    int Index() const { return index_; }

private:
    friend class BandedRows;
    uint8_t* base_ = nullptr;
    int64_t stride_ = 0, rowBytes_ = 0;
    int64_t begin_ = 0, end_ = 0;
    int64_t kept_ = -1; // the last row saved; rows are saved in order from begin_
    int64_t below_ = 0, above_ = 0;
    bool hasLower_ = false, hasUpper_ = false;
    int index_ = 0;
    SavedRows saved_;
    ScratchBuffer edges_;
};

class BandedRows {
public:
    // Splits the written rows [first, end) of an image of `height` rows; rowBytes is what a
    // pass reads of a row. Bands are at least a few dozen rows and never thinner than what a
    // pass reads across an edge; small images stay in one band. False without memory.
    bool Prepare(uint8_t* base, int64_t stride, int64_t rowBytes, int64_t first, int64_t end,
                 int64_t height, int64_t below, int64_t above);
    int Count() const { return int(bands_.size()); }
    // Copies the edge rows, then runs pass on every band at once.
    void Run(const std::function<void(RowBand&)>& pass);

private:
    std::vector<RowBand> bands_;
    int64_t height_ = 0;
};
