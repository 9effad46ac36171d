// Plans of the pyramid stack's real FFTs, kept while the plane size stays the same.
#include "multiimage/edf/EdfStackSpectrum.h"

#include <mutex>

void EdfStackSpectrum::dropPlans()
{
    forward.reset();
    inverse.reset();
    plansReady = false;
    planWidth = 0;
    planHeight = 0;
}

bool EdfStackPlan(EdfStackSpectrum& s, int32_t width, int32_t height, float* plane)
{
    if (s.plansReady && s.planWidth == width && s.planHeight == height)
        return true;
    s.dropPlans();
    s.oneReal = s.threeReal = s.oneSpectrum = s.threeSpectra = false;
    auto* spectrum = reinterpret_cast<fftwf_complex*>(plane);
    {
        const std::lock_guard lock(EdfFftwPlannerLock());
        // The inverse plan measures first: FFTW_MEASURE writes into the plane.
        s.inverse.reset(fftwf_plan_dft_c2r_2d(height, width, spectrum, plane, FFTW_MEASURE));
        s.forward.reset(fftwf_plan_dft_r2c_2d(height, width, plane, spectrum, FFTW_ESTIMATE));
    }
    if (!s.forward || !s.inverse) {
        s.dropPlans();
        return false;
    }
    s.planWidth = width;
    s.planHeight = height;
    s.plansReady = true;
    return true;
}
