// ScratchBuffer: the shared store of lent buffers.
#include "imageops/ScratchBuffer.h"

#include <mutex>
#include <utility>
#include <vector>

namespace {

// What the store keeps between passes: enough for the bands of a large colour image, little
// beside the image itself.
constexpr size_t kMaxKept = 64;
constexpr int64_t kMaxKeptBytes = int64_t(32) << 20;

class LentBuffers {
public:
    // Room for every buffer kept, so giving one back never allocates.
    LentBuffers() { kept_.reserve(kMaxKept); }

    // The smallest kept buffer of at least `bytes`, or an empty one.
    RowBuffer Take(int64_t bytes)
    {
        std::lock_guard lock(mutex_);
        size_t best = kept_.size();
        for (size_t i = 0; i < kept_.size(); ++i)
            if (kept_[i].Size() >= bytes &&
                (best == kept_.size() || kept_[i].Size() < kept_[best].Size()))
                best = i;
        if (best == kept_.size())
            return {};
        RowBuffer b = std::move(kept_[best]);
        kept_[best] = std::move(kept_.back());
        kept_.pop_back();
        keptBytes_ -= b.Size();
        return b;
    }
    // Keeps the buffer while the store has room; frees it otherwise.
    void Give(RowBuffer&& b)
    {
        std::lock_guard lock(mutex_);
        if (kept_.size() < kMaxKept && keptBytes_ + b.Size() <= kMaxKeptBytes) {
            keptBytes_ += b.Size();
            kept_.push_back(std::move(b));
        }
    }

private:
    std::mutex mutex_;
    std::vector<RowBuffer> kept_;
    int64_t keptBytes_ = 0;
};

LentBuffers& TheLentBuffers()
{
    static LentBuffers store;
    return store;
}

} // namespace

ScratchBuffer::~ScratchBuffer()
{
    if (buffer_.Data())
        TheLentBuffers().Give(std::move(buffer_));
}

bool ScratchBuffer::Allocate(int64_t bytes)
{
    if (bytes < 0)
        return false;
    if (bytes == 0 || (buffer_.Data() && buffer_.Size() >= bytes))
        return true;
    if (buffer_.Data())
        TheLentBuffers().Give(std::move(buffer_));
    buffer_ = TheLentBuffers().Take(bytes);
    return buffer_.Data() || buffer_.Allocate(bytes);
}
