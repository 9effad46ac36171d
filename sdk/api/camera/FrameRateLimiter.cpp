// FrameRateLimiter: the delivery history and the pass rule.
#include "sdk/api/camera/FrameRateLimiter.h"

#include <bit>

namespace pelmora {
namespace {

uint64_t LowBits(uint32_t n)
{
    return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
}

} // namespace

void FrameRateLimiter::SetLimit(uint32_t fps)
{
    limit_ = fps;
    period_ = fps != 0 ? 100 / fps : 0;
    history_ = 0;
    last_ = 0;
    delivered_ = false;
}

bool FrameRateLimiter::Pass(bool still, uint32_t nowMs)
{
    if (still || bypass_ || limit_ == 0)
        return true;
    const uint32_t t = nowMs / 10;
    // One frame a second needs a longer memory than the 64-tick history holds: the time of
    // the last delivery decides.
    if (period_ >= 64) {
        if (delivered_ && t - lastDelivered_ < period_)
            return false;
        delivered_ = true;
        lastDelivered_ = t;
        return true;
    }
    const uint32_t d = t - last_;
    last_ = t;
    if (d >= 64) {
        history_ = 1;
        return true;
    }
    history_ <<= d;
    if ((history_ & LowBits(period_)) == 0) {
        history_ |= 1;
        return true;
    }
    if ((history_ & LowBits(period_ - 1)) != 0)
        return false;
    const uint32_t window = 200 / limit_ - 3;
    if (std::popcount(history_ & LowBits(window)) == 1) {
        history_ |= 1;
        return true;
    }
    return false;
}

} // namespace pelmora
