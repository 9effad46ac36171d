// Band threads: started once per job, woken per kernel through an event pair, ended at teardown.
#include "multiimage/edf/EdfBands.h"

#include <system_error>

void EdfBands::start(int wanted)
{
    stop();
    for (int k = 0; k < wanted && k < kMaxBands; ++k) {
        auto band = std::make_unique<Band>();
        try {
            Band* self = band.get();
            band->thread = std::thread([this, self, k] { loop(*self, k); });
        } catch (const std::system_error&) {
            break; // the job runs with the bands that did start
        }
        bands_[size_t(k)] = std::move(band);
        ++count_;
    }
}

void EdfBands::stop()
{
    taskCode_.store(EdfTaskEnd);
    for (int k = 0; k < count_; ++k)
        bands_[size_t(k)]->start.set();
    for (int k = 0; k < count_; ++k) {
        if (bands_[size_t(k)]->thread.joinable())
            bands_[size_t(k)]->thread.join();
        bands_[size_t(k)].reset();
    }
    count_ = 0;
}

void EdfBands::dispatch(EdfTaskCode code, int bands)
{
    bandsInTask_.store(bands);
    taskCode_.store(code);
    for (int k = 0; k < bands; ++k)
        bands_[size_t(k)]->start.set();
    for (int k = 0; k < bands; ++k)
        bands_[size_t(k)]->done.wait();
}

void EdfBands::loop(Band& self, int band)
{
    for (;;) {
        self.start.wait();
        const int32_t code = taskCode_.load();
        if (code == EdfTaskEnd)
            return;
        if (code >= EdfTaskChannelRed && code <= EdfTaskRotateNearest)
            kernel_(kernelObject_, band, bandsInTask_.load());
        self.done.set();
    }
}
