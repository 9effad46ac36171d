// The pyramid stack's real 2-D FFT state: plans over the padded plane and which domain holds data.
#pragma once

#include "multiimage/edf/EdfFftw.h"

#include <cstdint>

// Planes are W' wide and H' high; a real plane is laid out in place for FFTW
// as H' rows of W' + 2 floats, its half spectrum as H' rows of W' / 2 + 1
// complex values.
struct EdfStackSpectrum {
    bool plansReady = false;
    bool oneReal = false;      // one real plane loaded
    bool threeReal = false;    // three real planes loaded
    bool oneSpectrum = false;  // one spectrum present
    bool threeSpectra = false; // three spectra present
    bool filterReady = false;
    float filterStart = 0;
    float filterWidth = 0;
    int32_t planHeight = 0;
    int32_t planWidth = 0;
    EdfFftwPlan forward; // real to complex, FFTW_ESTIMATE
    EdfFftwPlan inverse; // complex to real, FFTW_MEASURE

    void dropPlans();
};

// Makes the plans for a W' x H' plane in place on `plane` (at least
// H' x (W' + 2) floats, contents overwritten); keeps them when the size is
// unchanged. False when FFTW cannot plan.
bool EdfStackPlan(EdfStackSpectrum& s, int32_t width, int32_t height, float* plane);
