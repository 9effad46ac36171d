// Band threads of one EDF job: up to four bands that split a per-pixel kernel by rows; the
// calling thread runs band 0 and helper threads the others.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <type_traits>

// The kernel the band threads run next. Codes name the kernel families; the
// coordinator passes the kernel itself beside the code.
enum EdfTaskCode : int32_t {
    EdfTaskEnd = 1,
    EdfTaskChannelRed = 2,
    EdfTaskChannelGreen = 3,
    EdfTaskChannelBlue = 4,
    EdfTaskBoxMean = 5,
    EdfTaskReduceTwice = 6,
    EdfTaskExpand = 7,
    EdfTaskDetail = 8,
    EdfTaskSelectLevel = 9,
    EdfTaskSelectBase = 10,
    EdfTaskAccumulateLevel = 11,
    EdfTaskAccumulateBase = 12,
    EdfTaskGrey = 13,
    EdfTaskReduce = 14,
    EdfTaskExpandGrey = 15,
    EdfTaskEnergy = 16,
    EdfTaskFillSeed = 17,
    EdfTaskFillWriteBack = 18,
    EdfTaskFillSmooth = 19,
    EdfTaskFillFinal = 20,
    EdfTaskRestrict = 21,
    EdfTaskProlong = 22,
    EdfTaskSmooth5 = 23,
    EdfTaskShiftScaleCost = 24,
    EdfTaskDiscCost = 25,
    EdfTaskReduceColour = 26,
    EdfTaskWarpShiftScale = 27,
    EdfTaskWarpRotation = 28,
    EdfTaskRotateNearest = 29,
};

class EdfBands {
public:
    static constexpr int kMaxBands = 4;

    EdfBands() = default;
    EdfBands(const EdfBands&) = delete;
    EdfBands& operator=(const EdfBands&) = delete;
    ~EdfBands() { stop(); }

    // Makes up to `wanted` bands: the calling thread and wanted - 1 helper
    // threads. The count is the number of bands there are, 0 when no helper
    // started.
    void start(int wanted);
    // Ends every helper thread and waits for them.
    void stop();
    int count() const { return count_; }

    // Runs fn(band, bandCount) for `bands` bands (at most count()) and waits
    // for all of them: band 0 on the calling thread, the others on helpers.
    // With fewer than 2 the calling thread runs fn(0, 1) alone. fn decides
    // which rows band k of n handles.
    template <class F> void run(EdfTaskCode code, int bands, F& fn)
    {
        if (bands > count_)
            bands = count_;
        if (bands < 2) {
            fn(0, 1);
            return;
        }
        kernel_ = [](void* obj, int band, int n) { (*static_cast<F*>(obj))(band, n); };
        kernelObject_ = const_cast<void*>(static_cast<const void*>(&fn));
        release(code, bands);
        fn(0, bands);
        awaitHelpers();
    }

private:
    struct Helper {
        std::thread thread;
        // Raised by the coordinator for every kernel this helper takes part in.
        std::atomic<uint32_t> round{0};
    };

    // Hands the kernel to helpers 1 .. bands - 1.
    void release(EdfTaskCode code, int bands);
    // Waits until every helper released by the last call has finished.
    void awaitHelpers();
    void loop(Helper& self, int band);

    std::array<std::unique_ptr<Helper>, kMaxBands> helpers_; // [0] stays empty: the caller
    int count_ = 0;
    // Helpers still running the current kernel.
    std::atomic<int32_t> pending_{0};
    // Written by the coordinator before it raises the helpers' rounds; the
    // release-acquire pair on a round orders these writes before the reads.
    std::atomic<int32_t> taskCode_{0};
    std::atomic<int32_t> bandsInTask_{0};
    void (*kernel_)(void*, int, int) = nullptr;
    void* kernelObject_ = nullptr;
};
