// FFTW (single precision) helpers of the EDF engine: owners for plans and blocks, one planner lock.
#pragma once

#include <fftw3.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <type_traits>

// FFTW's planner is not reentrant: every plan is made and destroyed under this lock.
std::mutex& EdfFftwPlannerLock();

// Sets FFTW up to plan with `processors` threads when there is more than one.
void EdfFftwInitThreads(int processors);
// Undoes EdfFftwInitThreads; harmless when it did nothing.
void EdfFftwCleanupThreads();

struct EdfFftwFree {
    void operator()(void* p) const noexcept { fftwf_free(p); }
};
// A block from FFTW's aligned allocator.
template <class T> using EdfFftwBuffer = std::unique_ptr<T[], EdfFftwFree>;

template <class T> EdfFftwBuffer<T> EdfFftwAlloc(size_t count)
{
    return EdfFftwBuffer<T>(static_cast<T*>(fftwf_malloc(count * sizeof(T))));
}

struct EdfFftwPlanDestroy {
    void operator()(fftwf_plan p) const noexcept;
};
using EdfFftwPlan = std::unique_ptr<std::remove_pointer_t<fftwf_plan>, EdfFftwPlanDestroy>;
