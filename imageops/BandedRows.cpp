// BandedRows: band layout, edge copies and the parallel run.
#include "imageops/BandedRows.h"

#include "imageops/RowPool.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Below this many bytes a pass is not worth splitting: thread hand-over would cost more.
constexpr int64_t kMinBandBytes = 64 * 1024;
constexpr int64_t kMinBandRows = 16;

} // namespace

bool BandedRows::Prepare(uint8_t* base, int64_t stride, int64_t rowBytes, int64_t first,
                         int64_t end, int64_t height, int64_t below, int64_t above)
{
    bands_.clear();
    height_ = height;
    const int64_t rows = std::max<int64_t>(end - first, 0);
    const int64_t minRows =
        std::max({kMinBandRows, below, above,
                  (kMinBandBytes + rowBytes - 1) / std::max<int64_t>(rowBytes, 1)});
    // Three bands a thread: after a wake the threads start tens of microseconds apart, and other
    // programs may hold some processors; bands are claimed as threads come free, so the ones
    // that start early take more of them.
    const int64_t threads = RowPoolThreads();
    const int64_t count = std::clamp<int64_t>(rows / minRows, 1, threads > 1 ? 3 * threads : 1);
    try {
        bands_.resize(size_t(count));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int64_t i = 0; i < count; ++i) {
        RowBand& b = bands_[size_t(i)];
        b.base_ = base;
        b.stride_ = stride;
        b.rowBytes_ = rowBytes;
        b.begin_ = first + rows * i / count;
        b.end_ = first + rows * (i + 1) / count;
        b.below_ = below;
        b.above_ = above;
        b.index_ = int(i);
        // The first band's lower rows and the last band's upper rows are never written.
        b.hasLower_ = i > 0 && below > 0;
        b.hasUpper_ = i + 1 < count && above > 0;
        const int64_t edgeRows = (b.hasLower_ ? below : 0) + (b.hasUpper_ ? above : 0);
        // One row more than the pass reads below: a pass that saves the row it writes before
        // reading it keeps that row beside the ones under it.
        if (!b.saved_.Allocate(stride, below + 1) || !b.edges_.Allocate(edgeRows * rowBytes))
            return false;
        if (!b.hasLower_)
            b.below_ = 0;
    }
    return true;
}

void BandedRows::Run(const std::function<void(RowBand&)>& pass)
{
    for (RowBand& b : bands_) {
        b.kept_ = b.begin_ - 1; // a new pass has saved nothing yet
        if (b.hasLower_) {
            for (int64_t k = 0; k < b.below_; ++k)
                std::memcpy(b.edges_.Data() + k * b.rowBytes_,
                            b.base_ + (b.begin_ - b.below_ + k) * b.stride_, size_t(b.rowBytes_));
        }
        if (b.hasUpper_) {
            for (int64_t k = 0; k < b.above_; ++k)
                std::memcpy(b.edges_.Data() + (b.below_ + k) * b.rowBytes_,
                            b.base_ + (b.end_ + k) * b.stride_, size_t(b.rowBytes_));
        }
    }
    RunRowParts(int(bands_.size()), [&](int i) { pass(bands_[size_t(i)]); });
}
