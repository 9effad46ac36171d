// The histogram hand-over: two slots, a third histogram dropped, no torn slot under threads.
#include "camerapane/records/HistogramHandoff.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <queue>
#include <thread>

namespace {

// Stores histograms through an object that lends out two numbered slots, and checks what comes
// back from them. A slot goes from store, which returns its index, through slot for reading, to
// release, which makes it free for the next store. The threaded test sends the index from producer
// to reader through a queue guarded by a mutex, and an atomic flag ends the reader.
struct Histogram {
    std::array<std::array<float, 256>, 4> counts;
    explicit Histogram(float value)
    {
        for (auto& a : counts)
            a.fill(value);
    }
    const float* ptrs[4] = {};
    const float* const* pointers()
    {
        for (int i = 0; i < 4; ++i)
            ptrs[i] = counts[i].data();
        return ptrs;
    }
};

} // namespace

TEST(HistogramHandoff, TwoWaitingHistogramsThenDrop)
{
    HistogramHandoff h;
    Histogram a(1), b(2), c(3);
    EXPECT_EQ(h.store(a.pointers()), 0);
    EXPECT_EQ(h.store(b.pointers()), 1);
    EXPECT_EQ(h.store(c.pointers()), -1);
    // The four channels lie end to end in a slot, 256 floats each, so 1023 is the last bin of
    // channel 3 and 2 * 256 + 17 is bin 17 of channel 2.
    EXPECT_EQ(h.slot(0)[0], 1.0f);
    EXPECT_EQ(h.slot(1)[1023], 2.0f); // the dropped one did not overwrite
    h.release(0);
    // One bit per slot: slot 0 is free again and slot 1 still waits, which leaves binary 10.
    EXPECT_EQ(h.busyBits(), 2u);
    EXPECT_EQ(h.store(c.pointers()), 0);
    EXPECT_EQ(h.slot(0)[2 * 256 + 17], 3.0f);
}

// A camera thread stores histograms filled with their sequence number while the "UI" thread
// drains posted slots; every slot read must hold one histogram whole.
TEST(HistogramHandoff, SlotsAreNeverTornUnderLoad)
{
    HistogramHandoff h;
    std::mutex m;
    std::queue<int> posted;
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, received{0};
    std::thread ui([&] {
        for (;;) {
            int slot = -1;
            bool finished = false;
            {
                std::lock_guard lock(m);
                if (!posted.empty()) {
                    slot = posted.front();
                    posted.pop();
                } else {
                    // Read under the lock that found the queue empty. The producer sets the flag
                    // under the same lock after its last push, so empty and finished together mean
                    // that no slot is still to come.
                    finished = done;
                }
            }
            if (slot < 0) {
                if (finished)
                    break;
                std::this_thread::yield();
                continue;
            }
            const HistogramCounts& c = h.slot(slot);
            const float first = c[0];
            for (float v : c)
                if (v != first)
                    ++torn;
            ++received;
            // Released only after the whole slot is read, since from here on store may fill it
            // again.
            h.release(slot);
        }
    });
    int dropped = 0;
    for (uint32_t n = 1; n <= 20000; ++n) {
        // Destroyed at the end of each pass, so the reader depends on the slot's own copy.
        Histogram hist{float(n)};
        const int slot = h.store(hist.pointers());
        if (slot < 0) {
            ++dropped;
            continue;
        }
        std::lock_guard lock(m);
        posted.push(slot);
    }
    {
        std::lock_guard lock(m);
        done = true;
    }
    ui.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(received.load() + dropped, 20000);
}
