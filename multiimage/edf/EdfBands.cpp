// Band threads: started once per job; the coordinator hands each kernel over through a round
// counter per helper and runs band 0 itself.
#include "multiimage/edf/EdfBands.h"

#include "imageops/SpinWait.h"

#include <chrono>
#include <system_error>
#include <thread>

namespace {

// Kernels follow one another with a few microseconds of serial work between
// them, while putting a thread to sleep and waking it again costs tens of
// microseconds (far more inside a virtual machine, where an idle processor is
// handed back to the host). A waiting side therefore polls for about this long
// before it sleeps.
constexpr auto kSpin = std::chrono::microseconds(200);

} // namespace

void EdfBands::start(int wanted)
{
    stop();
    int bands = 1;
    for (int k = 1; k < wanted && k < kMaxBands; ++k) {
        auto helper = std::make_unique<Helper>();
        try {
            Helper* self = helper.get();
            helper->thread = std::thread([this, self, k] { loop(*self, k); });
        } catch (const std::system_error&) {
            break; // the job runs with the bands that did start
        }
        helpers_[size_t(k)] = std::move(helper);
        ++bands;
    }
    count_ = bands >= 2 ? bands : 0;
}

void EdfBands::stop()
{
    taskCode_.store(EdfTaskEnd);
    for (auto& helper : helpers_) {
        if (!helper)
            continue;
        helper->round.fetch_add(1, std::memory_order_release);
        helper->round.notify_one();
    }
    for (auto& helper : helpers_) {
        if (helper && helper->thread.joinable())
            helper->thread.join();
        helper.reset();
    }
    count_ = 0;
}

void EdfBands::release(EdfTaskCode code, int bands)
{
    bandsInTask_.store(bands, std::memory_order_relaxed);
    taskCode_.store(code, std::memory_order_relaxed);
    pending_.store(bands - 1, std::memory_order_relaxed);
    for (int k = 1; k < bands; ++k) {
        Helper& helper = *helpers_[size_t(k)];
        helper.round.fetch_add(1, std::memory_order_release);
        helper.round.notify_one();
    }
}

void EdfBands::awaitHelpers()
{
    auto done = [this] { return pending_.load(std::memory_order_acquire) == 0; };
    if (SpinUntil(kSpin, done))
        return;
    for (int32_t left = pending_.load(std::memory_order_acquire); left != 0;
         left = pending_.load(std::memory_order_acquire))
        pending_.wait(left, std::memory_order_acquire);
}

void EdfBands::loop(Helper& self, int band)
{
    uint32_t seen = 0;
    for (;;) {
        auto raised = [&] { return self.round.load(std::memory_order_acquire) != seen; };
        if (!SpinUntil(kSpin, raised)) {
            while (!raised())
                self.round.wait(seen, std::memory_order_acquire);
        }
        seen = self.round.load(std::memory_order_acquire);
        const int32_t code = taskCode_.load(std::memory_order_relaxed);
        if (code == EdfTaskEnd)
            return;
        if (code >= EdfTaskChannelRed && code <= EdfTaskRotateNearest)
            kernel_(kernelObject_, band, bandsInTask_.load(std::memory_order_relaxed));
        if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            pending_.notify_one();
    }
}
