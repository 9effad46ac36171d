// Capability flags of the attached camera and their derivation from model and network flags.
#include "camerapane/CameraCapabilities.h"

#include "camerapane/CameraModelRecord.h"

#include <bit>

// Pairs each profile key with a pointer to its member, so one loop can read or write all flags.
// The defaults equal the initial values in CameraCapabilities; change both together.
const std::array<CapabilityKey, 13>& CapabilityKeys()
{
    using C = CameraCapabilities;
    static const std::array<CapabilityKey, 13> keys = {{
        {"IsCool", &C::isCool, true},
        {"IsSampling", &C::isSampling, true},
        {"IsHeat", &C::isHeat, true},
        {"SupportBps", &C::supportBps, false},
        {"SupportLightSource", &C::supportLightSource, false},
        {"SupportAF", &C::supportAF, false},
        {"SupportAFDM", &C::supportAFDM, false},
        {"SupportMotor", &C::supportMotor, false},
        {"SupportCG", &C::supportCG, false},
        {"Precise", &C::precise, false},
        {"SupportNR", &C::supportNR, false},
        {"SupportCodec", &C::supportCodec, false},
        {"IsBlackLevel", &C::isBlackLevel, true},
    }};
    return keys;
}

uint8_t FormatTypeFromModelFlags(uint64_t flags)
{
    // Bit 33 decides alone, however many of the bits below are set.
    if (ModelBit(flags, 33))
        return 1;
    uint64_t mask = 0;
    for (int bit : {12, 13, 14, 15, 27, 28, 30, 31, 32, 34})
        mask |= uint64_t(1) << bit;
    const int count = std::popcount(flags & mask);
    // Bits 12 and 28 give 1; with bit 34 added the count is three and the result 2.
    return count >= 3 ? 2 : count == 2 ? 1 : 0;
}

// Flags are only switched on here, so caps should start from None(). A model that is not mono
// leaves colorMode as the caller set it.
void ApplySdkModelFlags(uint64_t f, const SdkCapabilityAnswers& answers, int32_t& colorMode,
                        CameraCapabilities& caps)
{
    if (f & ModelFlagBit::Mono)
        colorMode = 0;
    if (f & (ModelFlagBit::Cooler | ModelFlagBit::CoolerOnOff))
        caps.isCool = true;
    if (f & ModelFlagBit::BinSkip)
        caps.isSampling = true;
    if (f & ModelFlagBit::BlackLevel)
        caps.isBlackLevel = true;
    if (ModelBit(f, ModelFlagBit::Heat))
        caps.isHeat = true;
    // Focus sets one of two flags: motor when the camera lacks the focus option, autofocus
    // otherwise.
    if (ModelBit(f, ModelFlagBit::Focus)) {
        if (answers.focusOptionNotImplemented)
            caps.supportMotor = true;
        else
            caps.supportAF = true;
    }
    if (ModelBit(f, ModelFlagBit::ConversionGain))
        caps.supportCG = true;
    if (ModelBit(f, ModelFlagBit::Precise))
        caps.precise = true;
    // Rests on the camera's answer alone; no model flag is asked.
    if (answers.denoiseOptionOk)
        caps.supportNR = true;
}

int32_t SdkLayoutFromFlags(uint64_t flags, uint32_t ioCount)
{
    // The IO lines count only together with the trigger flag.
    if (flags & ModelFlagBit::Trigger)
        return ioCount != 0 ? 13 : 8;
    return 0;
}

// The order of the tests settles combinations: 0x50 gives 7, 0x840 gives 11 because 0x800 is
// tested before 0x40, and 0x20 wins over all of them.
int32_t NetworkLayoutFromFlags(uint32_t w)
{
    if (w & 0x20)
        return 4;
    if (w & 0x10)
        return (w & 0x40) ? 7 : 3;
    if (w & 0x800)
        return 11;
    if (w & 0x40)
        return 6;
    return 2;
}
