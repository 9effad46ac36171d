// CameraControl: every call a camera does not implement answers E_NOTIMPL.
#include "camerapane/CameraControl.h"

// The parameter is unnamed because it is not used. As in the other getters here, the caller's
// variable stays unwritten, so the result must be checked before the value is read.
int32_t CameraControl::get_Hue(int32_t*)
{
    return CameraResult::NotImpl;
}
// The value is dropped without a range check; the answer is the same whatever is passed.
int32_t CameraControl::put_Hue(int32_t)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_Saturation(int32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_Saturation(int32_t)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_Brightness(int32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_Brightness(int32_t)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_Contrast(int32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_Contrast(int32_t)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_Gamma(int32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_Gamma(int32_t)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_Negative(int32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_Negative(int32_t)
{
    return CameraResult::NotImpl;
}
// No field of the structure is filled in, not even with zeros.
int32_t CameraControl::get_AfParam(AfParam*)
{
    return CameraResult::NotImpl;
}
// None of the five outputs is written, so a caller that ignores the result would set up its limits
// from its own old values.
int32_t CameraControl::getRange_ProcAmp(int32_t, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*)
{
    return CameraResult::NotImpl;
}
// The first argument is not looked at, so every selector gets the same answer.
int32_t CameraControl::get_ProcAmp(int32_t, int32_t*, int32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_ProcAmp(int32_t, int32_t, int32_t)
{
    return CameraResult::NotImpl;
}

// All three outputs stay untouched; a failed call does not mean a range of zero.
int32_t CameraControl::get_ExpTimeRange(uint32_t*, uint32_t*, uint32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_ExpoAGainRange(uint16_t*, uint16_t*, uint16_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_ExpoTime(uint32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_RealExpoTime(uint32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_ExpoTime(uint32_t)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_ExpoAGain(uint16_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_ExpoAGain(uint16_t)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_AutoExpoEnable(int32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_AutoExpoEnable(int32_t)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_AutoExpoTarget(uint16_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_AutoExpoTarget(uint16_t)
{
    return CameraResult::NotImpl;
}
// Neither the function nor its context pointer is stored, so the callback is not called later and
// the context need not outlive this call.
int32_t CameraControl::put_ExpoCallback(NotifyCallback, void*)
{
    return CameraResult::NotImpl;
}
// Answers alike for every option number. For the focus option this is the answer that
// focusOptionNotImplemented records, which makes ApplySdkModelFlags choose the motor flag instead
// of autofocus.
int32_t CameraControl::get_Option(uint32_t, int32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_Option(uint32_t, int32_t)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_MaxAutoExpoTimeAGain(uint32_t, uint16_t)
{
    return CameraResult::NotImpl;
}

int32_t CameraControl::put_VignetEnable(int32_t)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_HFlip(int32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_HFlip(int32_t)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_VFlip(int32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_VFlip(int32_t)
{
    return CameraResult::NotImpl;
}
// Both outputs stay unwritten; neither can be used when the call fails.
int32_t CameraControl::get_TempTint(int32_t*, int32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_TempTint(int32_t, int32_t)
{
    return CameraResult::NotImpl;
}
// An array parameter is a plain pointer in C++, so the 3 tells the caller the size but the
// compiler does not enforce it.
int32_t CameraControl::get_WhiteBalanceGain(int32_t[3])
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_WhiteBalanceGain(const int32_t[3])
{
    return CameraResult::NotImpl;
}
// The callback is not called, not even to report failure. A caller that waits for it must look at
// the result first.
int32_t CameraControl::AwbOnce(TempTintCallback, void*)
{
    return CameraResult::NotImpl;
}
// Differs from AwbOnce in the callback type; here too it is dropped uncalled.
int32_t CameraControl::AwbInit(WbGainCallback, void*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::getRange_WhiteBalance(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_WhiteBalance(int32_t*, int32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_WhiteBalance(int32_t, int32_t)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::getRange_Exposure(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_Exposure(int32_t*, int32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_Exposure(int32_t, int32_t)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::getRange_Gain(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_Gain(int32_t*, int32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_Gain(int32_t, int32_t)
{
    return CameraResult::NotImpl;
}
// The first argument chooses the property but is not examined, so the answer says nothing about
// one property in particular.
int32_t CameraControl::getRange_CameraProperty(int32_t, int32_t*, int32_t*, int32_t*, int32_t*,
                                               int32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_CameraProperty(int32_t, int32_t*, int32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_CameraProperty(int32_t, int32_t, int32_t)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_Chrome(int32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_Chrome(int32_t)
{
    return CameraResult::NotImpl;
}
// The count and the error share the return value. E_NOTIMPL is negative as a signed 32-bit number,
// so test for that before using it as a count or converting it to unsigned, where it becomes huge.
int32_t CameraControl::get_ResolutionNumber()
{
    return CameraResult::NotImpl;
}
// The index is not checked, so the answer does not tell whether it was in range.
int32_t CameraControl::get_Resolution(uint32_t, int32_t*, int32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_eSize(uint32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_eSize(uint32_t)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_Size(int32_t*, int32_t*)
{
    return CameraResult::NotImpl;
}
// The four outputs keep the caller's values.
int32_t CameraControl::get_Roi(uint32_t*, uint32_t*, uint32_t*, uint32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_Roi(uint32_t, uint32_t, uint32_t, uint32_t)
{
    return CameraResult::NotImpl;
}
// No histogram is delivered; the result is the only sign of that.
int32_t CameraControl::GetHistogram(HistogramCallback, void*)
{
    return CameraResult::NotImpl;
}
// Both arrays are left as they were, so the caller needs levels of its own to fall back on.
int32_t CameraControl::get_LevelRange(uint16_t[4], uint16_t[4])
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_LevelRange(const uint16_t[4], const uint16_t[4])
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::LevelRangeAuto()
{
    return CameraResult::NotImpl;
}

// Nothing is registered, so there is nothing to take back by a later call either.
int32_t CameraControl::put_HistogramCallback(HistogramBlocksCallback, void*, int32_t)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_ChromeCallback(NotifyCallback, void*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_LevelRangeV2(uint16_t*, uint16_t[4], uint16_t[4])
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_LevelRangeV2(uint16_t, const uint16_t*, const uint16_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_RawFormat(uint32_t*, uint32_t*)
{
    return CameraResult::NotImpl;
}
// Like get_ResolutionNumber, a negative result is an error and not a count.
int32_t CameraControl::get_PresetCount()
{
    return CameraResult::NotImpl;
}
// The buffer is not even terminated, so it must not be read as a string after a failure.
int32_t CameraControl::get_PresetModel(char16_t[64])
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_Preset(int32_t, void*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::AddPreset(const char16_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::ApplyPreset(int32_t)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::UpdatePreset(int32_t)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_Presets(const void*, uint32_t)
{
    return CameraResult::NotImpl;
}
// Answers NoInterface, unlike the calls around it, so a test for NotImpl alone does not catch it.
// The buffer is left unwritten.
int32_t CameraControl::get_ProductionDate(char[64])
{
    return CameraResult::NoInterface;
}
// No byte of the buffer is changed.
int32_t CameraControl::read_EEPROM(uint32_t, uint8_t*, uint32_t)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::ExportSettings(const char*)
{
    return CameraResult::NotImpl;
}
// Answers 0 and not an error code, so the result cannot tell a caller that this default body ran.
int32_t CameraControl::QueryIspState()
{
    return 0;
}
int32_t CameraControl::get_Para(uint32_t, int32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_Para(uint32_t, int32_t)
{
    return CameraResult::NotImpl;
}
// There is no error code in a pointer result; null takes its place and must be tested before use.
const void* CameraControl::get_Device()
{
    return nullptr;
}
// Again a count or a negative error in one value.
int32_t CameraControl::get_StillResolutionNumber()
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_StillResolution(uint32_t, int32_t*, int32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_eStillSize(uint32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_eStillSize(uint32_t)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_StillSize(int32_t*, int32_t*)
{
    return CameraResult::NotImpl;
}

// None of the arguments is used, and the last output is not set to zero, so it cannot serve as a
// length after a failure.
int32_t CameraControl::VenReq(int32_t, int32_t, int32_t, int32_t, int32_t, void*, int32_t,
                              uint32_t*)
{
    return CameraResult::NotImpl;
}

int32_t CameraControl::Trigger(uint16_t)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::IoControl(uint32_t, uint32_t, int32_t, int32_t*)
{
    return CameraResult::NotImpl;
}
// Both values of the bool get the same answer, as in the getter below.
int32_t CameraControl::put_ModeExpoTime(bool, uint32_t)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_ModeExpoTime(bool, uint32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_TriggerTiming(int32_t*, int32_t*, int32_t*)
{
    return CameraResult::NotImpl;
}
// The error code is not zero, so taken as a plain truth value it would read as yes; compare the
// result instead.
int32_t CameraControl::query_TransportCapB()
{
    return CameraResult::NotImpl;
}

int32_t CameraControl::get_Speed(uint16_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_Speed(uint16_t)
{
    return CameraResult::NotImpl;
}
// This and get_MaxSpeed return their value directly, so a negative result must be sorted out
// before it is used as a limit.
int32_t CameraControl::get_FanMaxSpeed()
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_MaxSpeed()
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_Mode(int32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_Mode(int32_t)
{
    return CameraResult::NotImpl;
}
// Check the sign before shifting by the depth or sizing a range from it.
int32_t CameraControl::get_MaxBitDepth()
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_BlackBalance(uint16_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_BlackBalance(const uint16_t*)
{
    return CameraResult::NotImpl;
}
// The callback is dropped uncalled, as in AwbOnce.
int32_t CameraControl::AbbOnce(BlackBalanceCallback, void*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_HZ(int32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_HZ(int32_t)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::getRange_PowerlineFrequency(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::get_PowerlineFrequency(int32_t*, int32_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::put_PowerlineFrequency(int32_t, int32_t)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::FfcOnce()
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::DfcOnce()
{
    return CameraResult::NotImpl;
}
// The path is not opened or checked, so the answer says nothing about the file.
int32_t CameraControl::FfcImport(const char16_t*)
{
    return CameraResult::NotImpl;
}
// No file is created, so a caller should not look for one after this answer.
int32_t CameraControl::FfcExport(const char16_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::DfcImport(const char16_t*)
{
    return CameraResult::NotImpl;
}
int32_t CameraControl::DfcExport(const char16_t*)
{
    return CameraResult::NotImpl;
}

// Matches the whole code exactly: lower-case letters, or a single differing byte, give false. A
// further raw layout has to be added to the list to be recognised.
bool IsRawFourCc(uint32_t fourcc)
{
    for (const char* code : {"RGGB", "GRBG", "GBRG", "BGGR", "YYYY"}) {
        // The first letter goes into the lowest byte: "RGGB" is 0x52, 0x47, 0x47, 0x42 and packs
        // to 0x42474752. Shifting values instead of copying memory gives the same number on any
        // byte order, and the cast to uint8_t keeps a signed char from spreading its sign into the
        // upper bytes.
        const uint32_t c = uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 |
                           uint32_t(uint8_t(code[2])) << 16 | uint32_t(uint8_t(code[3])) << 24;
        if (c == fourcc)
            return true;
    }
    return false;
}
