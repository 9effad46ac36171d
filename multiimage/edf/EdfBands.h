// Band threads of one EDF job: up to four helpers that split a per-pixel kernel by interleaved
// rows.
#pragma once

#include "multiimage/edf/EdfEvent.h"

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

    // Starts up to `wanted` band threads; the count is the number that started.
    void start(int wanted);
    // Ends every band thread and waits for them.
    void stop();
    int count() const { return count_; }

    // Runs fn(band, bandCount) on `bands` band threads (at most count()) and
    // waits for all of them; with fewer than 2 the calling thread runs
    // fn(0, 1) itself. fn decides which rows band k of n handles.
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
        dispatch(code, bands);
    }

private:
    struct Band {
        std::thread thread;
        EdfEvent start;
        EdfEvent done;
    };

    void dispatch(EdfTaskCode code, int bands);
    void loop(Band& self, int band);

    std::array<std::unique_ptr<Band>, kMaxBands> bands_;
    int count_ = 0;
    // Written by the coordinator before it signals the start events; the
    // events order these writes before the band threads read them.
    std::atomic<int32_t> taskCode_{0};
    std::atomic<int32_t> bandsInTask_{0};
    void (*kernel_)(void*, int, int) = nullptr;
    void* kernelObject_ = nullptr;
};
