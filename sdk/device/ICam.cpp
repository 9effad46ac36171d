// ICam: the defaults of the device interface and its ROI bookkeeping.
#include "sdk/device/ICam.h"

namespace pelmora {

// A device class overrides what its hardware can do; for the rest these defaults answer, mostly
// with HrNotImpl and without touching the device. The base also keeps state for its derived
// classes: the ROI rectangles with their new-ROI mark, and the sequencer lists. A ROI request is
// stored and marked here, not sent, so it takes effect when other code picks it up. The ROI mutex
// guards the rectangles and the mark, but not the sequencer lists.
ICam::ICam() = default;
ICam::~ICam() = default;

HRESULT ICam::WriteExposure(uint32_t)
{
    return HrNotImpl;
}
HRESULT ICam::WriteGain(uint16_t)
{
    return HrNotImpl;
}
HRESULT ICam::WriteExposureGain(uint32_t, uint16_t)
{
    return HrNotImpl;
}
HRESULT ICam::WriteSpeed(uint16_t)
{
    return HrNotImpl;
}
HRESULT ICam::SetPixelDepth(bool)
{
    // Success instead of HrNotImpl, so a caller that checks for failure carries on when the class
    // has nothing to switch.
    return HrOk;
}
HRESULT ICam::WriteTrigger(uint16_t)
{
    return HrNotImpl;
}
HRESULT ICam::get_ProductionDate(char*)
{
    return HrNotImpl;
}
HRESULT ICam::get_FpgaVersion(char*)
{
    return HrNotImpl;
}
HRESULT ICam::WriteSkip(bool)
{
    // Success for the same reason as in SetPixelDepth.
    return HrOk;
}
HRESULT ICam::WriteHeat(uint16_t)
{
    return HrNotImpl;
}
HRESULT ICam::WriteTecOnOff(bool)
{
    return HrNotImpl;
}
HRESULT ICam::WriteTecTarget(int16_t)
{
    return HrNotImpl;
}
HRESULT ICam::WriteFan(uint16_t)
{
    return HrNotImpl;
}
HRESULT ICam::WriteConversionGain(bool)
{
    return HrNotImpl;
}
HRESULT ICam::WriteBlackLevel(uint16_t)
{
    return HrNotImpl;
}
HRESULT ICam::ReadTemperature(int16_t*)
{
    // The output stays unwritten, here and in the other default reads, so a caller must check the
    // result before using the value.
    return HrNotImpl;
}
HRESULT ICam::WriteLowNoise(bool)
{
    return HrNotImpl;
}
uint32_t ICam::MaxFrameRate(uint32_t)
{
    // The same answer for every resolution index, and not zero.
    return 1;
}
HRESULT ICam::WriteBandwidth(uint16_t)
{
    return HrNotImpl;
}
HRESULT ICam::WriteUsm(uint16_t)
{
    return HrNotImpl;
}
HRESULT ICam::WriteDenoise(uint16_t)
{
    return HrNotImpl;
}
HRESULT ICam::WriteAutoExpoPercent(uint16_t)
{
    return HrNotImpl;
}
HRESULT ICam::WriteAntiShutterEffect(bool)
{
    return HrNotImpl;
}
HRESULT ICam::WriteExposurePostDelay(uint32_t)
{
    return HrNotImpl;
}
HRESULT ICam::WriteExposurePreDelay(uint32_t)
{
    return HrNotImpl;
}
HRESULT ICam::WriteLinePostDelay(uint32_t)
{
    return HrNotImpl;
}
HRESULT ICam::WriteLinePreDelay(uint32_t)
{
    return HrNotImpl;
}
HRESULT ICam::ReadOption57(int32_t*)
{
    return HrNotImpl;
}
HRESULT ICam::WriteGlobalResetMode(bool)
{
    return HrNotImpl;
}
HRESULT ICam::ReadGlobalResetMode(int32_t*)
{
    return HrNotImpl;
}
HRESULT ICam::WriteSequencerOnOff(bool)
{
    return HrNotImpl;
}
HRESULT ICam::WriteSequencerNumber(uint16_t n)
{
    // The test for zero keeps n - 1 from wrapping to a huge size. Both 0 and 1 give empty lists, 4
    // gives three entries.
    const size_t count = n > 0 ? n - 1u : 0u;
    // Both lists get the same length, so one index fits either. Growing keeps the earlier values,
    // shrinking drops the tail.
    sequencerTimes_.resize(count, 0);
    sequencerGains_.resize(count, 0);
    return HrOk;
}
HRESULT ICam::WriteSequencerExpoTime(uint32_t, uint32_t)
{
    return HrNotImpl;
}
HRESULT ICam::WriteSequencerExpoGain(uint32_t, uint16_t)
{
    return HrNotImpl;
}
HRESULT ICam::ReadOption76(int32_t*)
{
    return HrNotImpl;
}
HRESULT ICam::ReadOption77(int32_t*)
{
    return HrNotImpl;
}
HRESULT ICam::WriteTecVoltageMax(uint16_t)
{
    return HrNotImpl;
}
HRESULT ICam::WriteLightSource(uint16_t)
{
    return HrNotImpl;
}
HRESULT ICam::WriteFocusPos(int32_t)
{
    return HrNotImpl;
}
HRESULT ICam::WriteAfZone(uint32_t)
{
    return HrNotImpl;
}
HRESULT ICam::ReadFocusPos(int32_t*)
{
    return HrNotImpl;
}
HRESULT ICam::ReadAfZone(uint32_t*)
{
    return HrNotImpl;
}
HRESULT ICam::ReadAfStatus(uint32_t*)
{
    return HrNotImpl;
}
HRESULT ICam::WriteAfMode(uint32_t)
{
    return HrNotImpl;
}
HRESULT ICam::ReadAfMode(uint32_t*)
{
    return HrNotImpl;
}
HRESULT ICam::ReadDigitalGain(uint16_t*)
{
    return HrNotImpl;
}
HRESULT ICam::WriteDigitalGain(uint16_t)
{
    return HrNotImpl;
}

void ICam::RequestRoi(const RoiRect& rect)
{
    std::lock_guard lock(roiMutex_);
    // Rectangle and mark change under one lock: whoever sees the mark and then reads the rectangle
    // gets this request or a later one.
    requestedRoi_ = rect;
    newRoi_ = true;
}

bool ICam::NewRoiPending()
{
    std::lock_guard lock(roiMutex_);
    // Asking does not clear the mark, so repeated calls keep returning true until other code
    // resets it.
    return newRoi_;
}

void ICam::MarkNewRoi()
{
    std::lock_guard lock(roiMutex_);
    // Leaves the requested rectangle alone, which makes the existing request due again.
    newRoi_ = true;
}

RoiRect ICam::RequestedRoi()
{
    std::lock_guard lock(roiMutex_);
    // Returned as a copy, so the caller can use it without holding the lock.
    return requestedRoi_;
}

RoiRect ICam::AppliedRoi()
{
    std::lock_guard lock(roiMutex_);
    // All zero, which Empty() reports as true, until a derived class stores a rectangle.
    return appliedRoi_;
}

RoiRect ICam::AlignedRoi()
{
    std::lock_guard lock(roiMutex_);
    // Each getter locks for itself, so two calls in a row may return rectangles from different
    // moments.
    return alignedRoi_;
}

void ICam::ClearSequencer()
{
    // No lock is taken, and SequencerTimes() and SequencerGains() hand out references to these
    // lists, so a caller must not be walking one of them meanwhile.
    sequencerTimes_.clear();
    sequencerGains_.clear();
    furtherWords_[0] = furtherWords_[1] = 0;
}

} // namespace pelmora
