// DefaultCameraTable: the slot table every camera operation starts from, answering E_NOTIMPL.
#include "sdk/api/CameraObject.h"

namespace pelmora {
namespace {

// Parameters are unnamed: no operation of this table looks at them.
HRESULT NotImpl_put_Size(IPelmora*, int32_t, int32_t) {
    // The arguments are not range-checked, so a sensible size and a negative one get the same
    // answer. A caller cannot use this code to tell whether its values were acceptable.
    return HrNotImpl;
}
// Neither output is written. The caller's variables keep what they held before, so they may be
// read only after a success code.
HRESULT NotImpl_get_Size(IPelmora*, int32_t*, int32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_eSize(IPelmora*, uint32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_eSize(IPelmora*, uint32_t*) {
    return HrNotImpl;
}
// Changes nothing, so level values a caller obtained earlier are not made stale by this call.
HRESULT NotImpl_LevelRangeAuto(IPelmora*) {
    return HrNotImpl;
}
// The callback is neither kept nor called. A caller that waits for the histogram without checking
// the result would wait without end.
HRESULT NotImpl_GetHistogram(IPelmora*, PelmoraHistogramCallback, void*) {
    return HrNotImpl;
}
// Nothing is registered, so the context pointer is not held after the return and its lifetime
// stays wholly with the caller.
HRESULT NotImpl_put_ExpoCallback(IPelmora*, PelmoraNotifyCallback, void*) {
    return HrNotImpl;
}
HRESULT NotImpl_get_AutoExpoEnable(IPelmora*, int32_t*) {
    return HrNotImpl;
}
// The get and put of a setting are separate slots. A camera object that replaces just one of them
// leaves the other answering E_NOTIMPL, so a value could be set but not read back.
HRESULT NotImpl_put_AutoExpoEnable(IPelmora*, int32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_AutoExpoTarget(IPelmora*, uint16_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_AutoExpoTarget(IPelmora*, uint16_t) {
    return HrNotImpl;
}
// Takes a gain callback where AwbOnce takes a temperature and tint callback. The two slots
// therefore have different types, and a function written for one does not fit the other.
HRESULT NotImpl_AwbInit(IPelmora*, PelmoraWbGainCallback, void*) {
    return HrNotImpl;
}
// The rectangle is not read, so null and a valid rectangle are answered alike. What null means is
// for the replacement to define.
HRESULT NotImpl_put_AuxRect(IPelmora*, const PelmoraRect*) {
    return HrNotImpl;
}
HRESULT NotImpl_get_AuxRect(IPelmora*, PelmoraRect*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_AuxRectShow(IPelmora*, int32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_AuxRectShow(IPelmora*, int32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_VignetEnable(IPelmora*, int32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_VignetEnable(IPelmora*, int32_t*) {
    return HrNotImpl;
}
// The double form and the integer form, put_VignetAmountInt, are independent slots and neither
// forwards to the other. A camera object that offers both has to fill both.
HRESULT NotImpl_put_VignetAmount(IPelmora*, double) {
    return HrNotImpl;
}
HRESULT NotImpl_get_VignetAmount(IPelmora*, double*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_VignetMidPoint(IPelmora*, double) {
    return HrNotImpl;
}
HRESULT NotImpl_get_VignetMidPoint(IPelmora*, double*) {
    return HrNotImpl;
}
// A bare pointer carries no element count, so the length of the gain array is an agreement between
// the caller and the replacement that the compiler cannot check.
HRESULT NotImpl_put_WhiteBalanceGain(IPelmora*, const int32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_get_WhiteBalanceGain(IPelmora*, int32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_Hue(IPelmora*, int32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_Hue(IPelmora*, int32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_Saturation(IPelmora*, int32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_Saturation(IPelmora*, int32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_Brightness(IPelmora*, int32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_Brightness(IPelmora*, int32_t*) {
    return HrNotImpl;
}
// The time is 32 bits wide here while the gain in get_ExpoAGain is 16 bits, so the two getters
// cannot share one function.
HRESULT NotImpl_get_ExpoTime(IPelmora*, uint32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_ExpoTime(IPelmora*, uint32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_ExpoAGain(IPelmora*, uint16_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_ExpoAGain(IPelmora*, uint16_t) {
    return HrNotImpl;
}
// Two separate arrays are passed, and neither is read here. put_LevelRangeV2 is a slot of its own,
// so replacing this one does not change what the other answers.
HRESULT NotImpl_put_LevelRange(IPelmora*, const uint16_t*, const uint16_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_get_LevelRange(IPelmora*, uint16_t*, uint16_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_get_Contrast(IPelmora*, int32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_Contrast(IPelmora*, int32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_Gamma(IPelmora*, int32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_Gamma(IPelmora*, int32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_Chrome(IPelmora*, int32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_Chrome(IPelmora*, int32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_VFlip(IPelmora*, int32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_VFlip(IPelmora*, int32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_HFlip(IPelmora*, int32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_HFlip(IPelmora*, int32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_put_Speed(IPelmora*, uint16_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_Speed(IPelmora*, uint16_t*) {
    return HrNotImpl;
}
// There is no output pointer, so a replacement has just the return value to carry the speed.
// E_NOTIMPL has the top bit set like every failure HRESULT, and callers must rule that out before
// they use the result as a number.
HRESULT NotImpl_get_MaxSpeed(IPelmora*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_HZ(IPelmora*, int32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_HZ(IPelmora*, int32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_Mode(IPelmora*, int32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_Mode(IPelmora*, int32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_ChromeCallback(IPelmora*, PelmoraNotifyCallback, void*) {
    return HrNotImpl;
}
// None of the three outputs is written. A caller that goes on to clamp a value against them
// without checking the code would be using its own uninitialised variables.
HRESULT NotImpl_get_ExpTimeRange(IPelmora*, uint32_t*, uint32_t*, uint32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_get_ExpoAGainRange(IPelmora*, uint16_t*, uint16_t*, uint16_t*) {
    return HrNotImpl;
}
// Returns its count in the result itself. Taken unchecked as an unsigned count, E_NOTIMPL
// (0x80004001) would be 2147500033 resolutions, so the failure test has to come before any loop.
HRESULT NotImpl_get_ResolutionNumber(IPelmora*) {
    return HrNotImpl;
}
// The index is not examined: 0 and 1000 both give E_NOTIMPL, and not an error about the argument.
// Calling this with rising indexes until it fails would end at the first step.
HRESULT NotImpl_get_Resolution(IPelmora*, uint32_t, int32_t*, int32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_TempTint(IPelmora*, int32_t, int32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_TempTint(IPelmora*, int32_t*, int32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_VignetAmountInt(IPelmora*, int32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_VignetAmountInt(IPelmora*, int32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_VignetMidPointInt(IPelmora*, int32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_VignetMidPointInt(IPelmora*, int32_t*) {
    return HrNotImpl;
}
// The callback is not called even to report the refusal, so the return code is the one sign that
// no result will follow.
HRESULT NotImpl_AwbOnce(IPelmora*, PelmoraTempTintCallback, void*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_AWBAuxRect(IPelmora*, const PelmoraRect*) {
    return HrNotImpl;
}
HRESULT NotImpl_get_AWBAuxRect(IPelmora*, PelmoraRect*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_AEAuxRect(IPelmora*, const PelmoraRect*) {
    return HrNotImpl;
}
HRESULT NotImpl_get_AEAuxRect(IPelmora*, PelmoraRect*) {
    return HrNotImpl;
}
// The answer is in the return value, and E_NOTIMPL is not zero. Code that tests the result as a
// plain truth value would read the refusal as yes.
HRESULT NotImpl_get_MonoMode(IPelmora*) {
    return HrNotImpl;
}
// Time and gain travel in one call, so a replacement receives both limits together and can apply
// them as a pair.
HRESULT NotImpl_put_MaxAutoExpoTimeAGain(IPelmora*, uint32_t, uint16_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_RealExpoTime(IPelmora*, uint32_t*) {
    return HrNotImpl;
}
// A result like 8 or 16 can be told from the refusal by its sign: as a signed 32-bit number
// E_NOTIMPL is negative.
HRESULT NotImpl_get_MaxBitDepth(IPelmora*) {
    return HrNotImpl;
}
HRESULT NotImpl_get_BitDepth(IPelmora*, int32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_BitDepth(IPelmora*, int32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_Temperature(IPelmora*, int16_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_Temperature(IPelmora*, int16_t) {
    return HrNotImpl;
}
// None of the four values is compared with the others or with a sensor size; those checks belong
// to the replacement.
HRESULT NotImpl_put_Roi(IPelmora*, uint32_t, uint32_t, uint32_t, uint32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_Roi(IPelmora*, uint32_t*, uint32_t*, uint32_t*, uint32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_get_FanSpeed(IPelmora*, uint16_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_FanSpeed(IPelmora*, uint16_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_TecEnable(IPelmora*, int32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_TecEnable(IPelmora*, int32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_ResolutionRatio(IPelmora*, uint32_t, int32_t*, int32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_get_TecTarget(IPelmora*, int16_t*) {
    return HrNotImpl;
}
// Takes uint32_t although get_TecTarget writes int16_t. A caller's -100 converts to 4294967196 on
// the way in, so a replacement that wants a signed target has to convert it back.
HRESULT NotImpl_put_TecTarget(IPelmora*, uint32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_Field(IPelmora*) {
    return HrNotImpl;
}
HRESULT NotImpl_get_PixelSize(IPelmora*, uint32_t, float*, float*) {
    return HrNotImpl;
}
HRESULT NotImpl_get_FanMaxSpeed(IPelmora*) {
    return HrNotImpl;
}
HRESULT NotImpl_get_FrameRate(IPelmora*, uint32_t*, uint32_t*, uint32_t*) {
    return HrNotImpl;
}
// The option number is not looked at, so known and unknown options are refused with the same code.
// A camera object that replaces this slot takes over the answer for every number, including those
// it does not know.
HRESULT NotImpl_put_Option(IPelmora*, uint32_t, int32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_Option(IPelmora*, uint32_t, int32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_Linear(IPelmora*, const uint8_t*, const uint16_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_Curve(IPelmora*, const uint8_t*, const uint16_t*) {
    return HrNotImpl;
}
// The matrix comes as a plain pointer to double, so its size is not part of the slot's type and
// must be known to both sides.
HRESULT NotImpl_put_ColorMatrix(IPelmora*, const double*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_InitWBGain(IPelmora*, const uint16_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_BlackBalance(IPelmora*, const uint16_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_get_BlackBalance(IPelmora*, uint16_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_AbbOnce(IPelmora*, PelmoraBlackBalanceCallback, void*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_ABBAuxRect(IPelmora*, const PelmoraRect*) {
    return HrNotImpl;
}
HRESULT NotImpl_get_ABBAuxRect(IPelmora*, PelmoraRect*) {
    return HrNotImpl;
}
HRESULT NotImpl_get_PixelFormat(IPelmora*, int32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_PixelFormat(IPelmora*, int32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_FfcOnce(IPelmora*) {
    return HrNotImpl;
}
HRESULT NotImpl_get_FfcFrames(IPelmora*, int32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_FfcFrames(IPelmora*, int32_t) {
    return HrNotImpl;
}
// The last parameter is an output and stays unwritten, whatever request number is passed.
HRESULT NotImpl_IoControl(IPelmora*, uint32_t, uint32_t, int32_t, int32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_DfcOnce(IPelmora*) {
    return HrNotImpl;
}
HRESULT NotImpl_get_DfcFrames(IPelmora*, int32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_DfcFrames(IPelmora*, int32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_put_RealTime(IPelmora*, int32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_RealTime(IPelmora*, int32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_Flush(IPelmora*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_Negative(IPelmora*, int32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_Negative(IPelmora*, int32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_LEDState(IPelmora*, uint16_t, uint16_t, uint16_t) {
    return HrNotImpl;
}
// The buffer keeps its old bytes and no count is returned. A caller that reuses a buffer would see
// data from an earlier read if it ignored the code.
HRESULT NotImpl_read_EEPROM(IPelmora*, uint32_t, uint8_t*, uint32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_write_EEPROM(IPelmora*, uint32_t, const uint8_t*, uint32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_read_UART(IPelmora*, uint8_t*, uint32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_write_UART(IPelmora*, const uint8_t*, uint32_t) {
    return HrNotImpl;
}
// The path is not opened, so a refused export leaves no file, and an existing one of that name is
// unchanged.
HRESULT NotImpl_DfcExport(IPelmora*, const char16_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_DfcImport(IPelmora*, const char16_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_FfcExport(IPelmora*, const char16_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_FfcImport(IPelmora*, const char16_t*) {
    return HrNotImpl;
}
// Returns at once and does not block, whatever length is asked for, so a loop that retries on
// failure would spin.
HRESULT NotImpl_read_Pipe(IPelmora*, uint32_t, void*, uint32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_write_Pipe(IPelmora*, uint32_t, const void*, uint32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_feed_Pipe(IPelmora*, uint32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_MaxAutoExpoTimeAGain(IPelmora*, uint32_t*, uint16_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_MinAutoExpoTimeAGain(IPelmora*, uint32_t, uint16_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_MinAutoExpoTimeAGain(IPelmora*, uint32_t*, uint16_t*) {
    return HrNotImpl;
}
// The structure is not cleared either, so its fields hold what the caller put there.
HRESULT NotImpl_get_AfParam(IPelmora*, PelmoraAfParam*) {
    return HrNotImpl;
}
HRESULT NotImpl_get_FinalSize(IPelmora*, int32_t*, int32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_LevelRangeV2(IPelmora*, uint16_t, const PelmoraRect*, const uint16_t*,
                                 const uint16_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_get_LevelRangeV2(IPelmora*, uint16_t*, PelmoraRect*, uint16_t*, uint16_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_get_RawFormat(IPelmora*, uint32_t*, uint32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_Trigger(IPelmora*, uint16_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_ModelFlags(IPelmora*, uint64_t*) {
    return HrNotImpl;
}
// None of the callbacks, the buffer provider or the context pointers is kept. After this refusal
// nothing will be called back, and the caller may release its contexts at once.
HRESULT NotImpl_start(IPelmora*, PelmoraPushCallbackV1, PelmoraPushCallbackV2,
                      PelmoraPushCallbackV4, PelmoraInternalFrameCallback, PelmoraBufferProvider,
                      void*, PelmoraEventCallback, void*, void*, uint32_t, int32_t) {
    return HrNotImpl;
}
// Refuses even if nothing was started, so a clean-up path that calls Stop has to accept a failure
// code here.
HRESULT NotImpl_Stop(IPelmora*) {
    return HrNotImpl;
}
// Frees nothing. AddRef and Release do not count references either, so the end of a camera object
// has to come from a function that replaces a default.
HRESULT NotImpl_Close(IPelmora*) {
    return HrNotImpl;
}
HRESULT NotImpl_Snap(IPelmora*, uint32_t, uint32_t, int32_t, int32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_Pause(IPelmora*, int32_t) {
    return HrNotImpl;
}
// Neither the pixels nor the frame information is written, so an image buffer must not be shown
// after this answer. The V3 form takes a different information type and has its own slot.
HRESULT NotImpl_PullImageV2(IPelmora*, void*, int32_t, int32_t, PelmoraFrameInfoV2*) {
    return HrNotImpl;
}
HRESULT NotImpl_PullStillImageV2(IPelmora*, void*, int32_t, int32_t, PelmoraFrameInfoV2*) {
    return HrNotImpl;
}
HRESULT NotImpl_PullPreviewDirect(IPelmora*, void*, int32_t, int32_t, int32_t, PelmoraFrameInfo*) {
    return HrNotImpl;
}
HRESULT NotImpl_pullaxstill(IPelmora*, void*, int32_t, int32_t, void*, PelmoraFrameInfo*) {
    return HrNotImpl;
}
HRESULT NotImpl_PullVideoRecord(IPelmora*, PelmoraFrameRecord*) {
    return HrNotImpl;
}
HRESULT NotImpl_PullStillRecord(IPelmora*, PelmoraFrameRecord*) {
    return HrNotImpl;
}
// The default pulls hand out no record, so there is nothing to release. A camera object that
// replaces PullVideoRecord or PullStillRecord has to consider this slot and FreeRecord too, or its
// records cannot be given back.
HRESULT NotImpl_ReleaseRecord(IPelmora*, PelmoraFrameRecord*) {
    return HrNotImpl;
}
HRESULT NotImpl_FreeRecord(IPelmora*, PelmoraFrameRecord*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_RoiMode(IPelmora*, int32_t, uint32_t, uint32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_RoiMode(IPelmora*, int32_t*, uint32_t*, uint32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_get_DefaultColorMatrix(IPelmora*, double*) {
    return HrNotImpl;
}
HRESULT NotImpl_get_DefaultWBGain(IPelmora*, uint16_t*) {
    return HrNotImpl;
}
// The hook is not stored; frames are not passed to it.
HRESULT NotImpl_put_RawFrameHook(IPelmora*, PelmoraRawFrameHook, void*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_HistogramCallback(IPelmora*, PelmoraHistogramTableCallback, void*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_Demosaic(IPelmora*, PelmoraDemosaicCallback, void*) {
    return HrNotImpl;
}
HRESULT NotImpl_ST4PlusGuide(IPelmora*, uint32_t, uint32_t) {
    return HrNotImpl;
}
// Has no output, so a state would have to come back as the result. E_NOTIMPL is not zero and must
// not be read as a state.
HRESULT NotImpl_ST4PlusGuideState(IPelmora*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_RateLimiterBypass(IPelmora*, int32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_get_TriggerTiming(IPelmora*, int32_t*, int32_t*, int32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_VenReqWrite31(IPelmora*, const void*, int32_t, int32_t) {
    return HrNotImpl;
}
// A caller that polls until this gives zero would not finish, since E_NOTIMPL comes back each
// time.
HRESULT NotImpl_VenReqBusy34(IPelmora*) {
    return HrNotImpl;
}
HRESULT NotImpl_VenReqCommand35(IPelmora*, uint32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_DeviceReset(IPelmora*) {
    return HrNotImpl;
}
HRESULT NotImpl_VenReqRead32(IPelmora*, void*, uint32_t, int32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_VenReqRead33(IPelmora*, uint32_t) {
    return HrNotImpl;
}
HRESULT NotImpl_VenReq(IPelmora*, int32_t, int32_t, int32_t, int32_t, int32_t, void*, int32_t,
                       uint32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_VenReqCommandFE(IPelmora*) {
    return HrNotImpl;
}
HRESULT NotImpl_query_TransportCapA(IPelmora*) {
    return HrNotImpl;
}
// The data is not read and the progress callback is not called, not even once, so a progress
// display must take its end from the return code.
HRESULT NotImpl_JtagLoad(IPelmora*, int32_t, const void*, uint32_t, PelmoraProgressCallback,
                         void*) {
    return HrNotImpl;
}
HRESULT NotImpl_get_FrameStatistics(IPelmora*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_query_TransportCapB(IPelmora*) {
    return HrNotImpl;
}
HRESULT NotImpl_get_DeviceStatistics(IPelmora*, PelmoraDeviceStatistics*) {
    return HrNotImpl;
}
HRESULT NotImpl_get_DeviceIds(IPelmora*, uint16_t*, uint16_t*) {
    return HrNotImpl;
}
HRESULT NotImpl_set_Name(IPelmora*, const char*) {
    return HrNotImpl;
}
// The buffer is not given a terminator. After a refusal it may be printed only if the caller
// filled it before the call. The slot has no length parameter, so the needed size is an agreement
// outside the type.
HRESULT NotImpl_query_Name(IPelmora*, char*) {
    return HrNotImpl;
}
HRESULT NotImpl_DumpSettings(IPelmora*, const char*) {
    return HrNotImpl;
}
HRESULT NotImpl_pullimageV3(IPelmora*, void*, int32_t, int32_t, PelmoraFrameInfo*) {
    return HrNotImpl;
}
HRESULT NotImpl_pullstillimageV3(IPelmora*, void*, int32_t, int32_t, PelmoraFrameInfo*) {
    return HrNotImpl;
}
// The return type is a pointer, so E_NOTIMPL cannot be reported and null takes its place. Callers
// have to test for null before they use the record.
const ModelRecord* NotImpl_query_Model(IPelmora*) {
    return nullptr;
}
HRESULT NotImpl_get_IspState(IPelmora*) {
    return HrNotImpl;
}
HRESULT NotImpl_put_StoreRawFlag(IPelmora*, int32_t) {
    return HrNotImpl;
}
// Returns void, so a call to the default passes silently and the object stays as it was.
void NotImpl_Destroy(IPelmora*) {}
// The HRESULT is an input here and there is no result, so the caller gets no hint that nothing was
// started.
void NotImpl_StartCamera(IPelmora*, uint32_t, HRESULT) {}
void NotImpl_StopCamera(IPelmora*) {}
void NotImpl_SetStillMode(IPelmora*, uint32_t, int32_t, int32_t) {}
// Declared as int32_t, yet it returns the same code, which is -2147467263 as a signed number. A
// negative result therefore has to be handled before any other meaning is read from it.
int32_t NotImpl_GrabStill(IPelmora*, PelmoraFrameInfo*, void*, void*, void*, uint32_t, uint32_t,
                          uint32_t, int32_t, void*) {
    return HrNotImpl;
}

} // namespace

// Builds the table anew and returns it by value. Each caller can overwrite slots in its own copy
// without affecting another camera object's table.
IPelmoraVtbl DefaultCameraTable() {
    // The braces set every slot to null first. A slot added to IPelmoraVtbl without an assignment
    // below stays null, and a call through it would crash where E_NOTIMPL was expected.
    IPelmoraVtbl t{};
    // These three slots get working functions, so a camera object can answer interface queries
    // before it replaces a single operation.
    t.QueryInterface = CameraQueryInterface;
    t.AddRef = CameraAddRef;
    t.Release = CameraRelease;
    // Assignments go by name, so their order is free. The compiler rejects a function of another
    // signature but cannot notice a mix-up between equal ones: put_Hue and put_Saturation have the
    // same type, and swapping their replacements would compile.
    t.put_Size = NotImpl_put_Size;
    t.get_Size = NotImpl_get_Size;
    t.put_eSize = NotImpl_put_eSize;
    t.get_eSize = NotImpl_get_eSize;
    t.LevelRangeAuto = NotImpl_LevelRangeAuto;
    t.GetHistogram = NotImpl_GetHistogram;
    t.put_ExpoCallback = NotImpl_put_ExpoCallback;
    t.get_AutoExpoEnable = NotImpl_get_AutoExpoEnable;
    t.put_AutoExpoEnable = NotImpl_put_AutoExpoEnable;
    t.get_AutoExpoTarget = NotImpl_get_AutoExpoTarget;
    t.put_AutoExpoTarget = NotImpl_put_AutoExpoTarget;
    t.AwbInit = NotImpl_AwbInit;
    t.put_AuxRect = NotImpl_put_AuxRect;
    t.get_AuxRect = NotImpl_get_AuxRect;
    t.put_AuxRectShow = NotImpl_put_AuxRectShow;
    t.get_AuxRectShow = NotImpl_get_AuxRectShow;
    t.put_VignetEnable = NotImpl_put_VignetEnable;
    t.get_VignetEnable = NotImpl_get_VignetEnable;
    t.put_VignetAmount = NotImpl_put_VignetAmount;
    t.get_VignetAmount = NotImpl_get_VignetAmount;
    t.put_VignetMidPoint = NotImpl_put_VignetMidPoint;
    t.get_VignetMidPoint = NotImpl_get_VignetMidPoint;
    t.put_WhiteBalanceGain = NotImpl_put_WhiteBalanceGain;
    t.get_WhiteBalanceGain = NotImpl_get_WhiteBalanceGain;
    t.put_Hue = NotImpl_put_Hue;
    t.get_Hue = NotImpl_get_Hue;
    t.put_Saturation = NotImpl_put_Saturation;
    t.get_Saturation = NotImpl_get_Saturation;
    t.put_Brightness = NotImpl_put_Brightness;
    t.get_Brightness = NotImpl_get_Brightness;
    t.get_ExpoTime = NotImpl_get_ExpoTime;
    t.put_ExpoTime = NotImpl_put_ExpoTime;
    t.get_ExpoAGain = NotImpl_get_ExpoAGain;
    t.put_ExpoAGain = NotImpl_put_ExpoAGain;
    t.put_LevelRange = NotImpl_put_LevelRange;
    t.get_LevelRange = NotImpl_get_LevelRange;
    t.get_Contrast = NotImpl_get_Contrast;
    t.put_Contrast = NotImpl_put_Contrast;
    t.get_Gamma = NotImpl_get_Gamma;
    t.put_Gamma = NotImpl_put_Gamma;
    t.get_Chrome = NotImpl_get_Chrome;
    t.put_Chrome = NotImpl_put_Chrome;
    t.get_VFlip = NotImpl_get_VFlip;
    t.put_VFlip = NotImpl_put_VFlip;
    t.get_HFlip = NotImpl_get_HFlip;
    t.put_HFlip = NotImpl_put_HFlip;
    t.put_Speed = NotImpl_put_Speed;
    t.get_Speed = NotImpl_get_Speed;
    t.get_MaxSpeed = NotImpl_get_MaxSpeed;
    t.put_HZ = NotImpl_put_HZ;
    t.get_HZ = NotImpl_get_HZ;
    t.put_Mode = NotImpl_put_Mode;
    t.get_Mode = NotImpl_get_Mode;
    t.put_ChromeCallback = NotImpl_put_ChromeCallback;
    t.get_ExpTimeRange = NotImpl_get_ExpTimeRange;
    t.get_ExpoAGainRange = NotImpl_get_ExpoAGainRange;
    t.get_ResolutionNumber = NotImpl_get_ResolutionNumber;
    t.get_Resolution = NotImpl_get_Resolution;
    t.put_TempTint = NotImpl_put_TempTint;
    t.get_TempTint = NotImpl_get_TempTint;
    // The integer slots get defaults of their own. Replacing the double versions above leaves
    // these two pairs refusing.
    t.put_VignetAmountInt = NotImpl_put_VignetAmountInt;
    t.get_VignetAmountInt = NotImpl_get_VignetAmountInt;
    t.put_VignetMidPointInt = NotImpl_put_VignetMidPointInt;
    t.get_VignetMidPointInt = NotImpl_get_VignetMidPointInt;
    t.AwbOnce = NotImpl_AwbOnce;
    t.put_AWBAuxRect = NotImpl_put_AWBAuxRect;
    t.get_AWBAuxRect = NotImpl_get_AWBAuxRect;
    t.put_AEAuxRect = NotImpl_put_AEAuxRect;
    t.get_AEAuxRect = NotImpl_get_AEAuxRect;
    t.get_MonoMode = NotImpl_get_MonoMode;
    t.put_MaxAutoExpoTimeAGain = NotImpl_put_MaxAutoExpoTimeAGain;
    t.get_RealExpoTime = NotImpl_get_RealExpoTime;
    t.get_MaxBitDepth = NotImpl_get_MaxBitDepth;
    t.get_BitDepth = NotImpl_get_BitDepth;
    t.put_BitDepth = NotImpl_put_BitDepth;
    t.get_Temperature = NotImpl_get_Temperature;
    t.put_Temperature = NotImpl_put_Temperature;
    t.put_Roi = NotImpl_put_Roi;
    t.get_Roi = NotImpl_get_Roi;
    t.get_FanSpeed = NotImpl_get_FanSpeed;
    t.put_FanSpeed = NotImpl_put_FanSpeed;
    t.get_TecEnable = NotImpl_get_TecEnable;
    t.put_TecEnable = NotImpl_put_TecEnable;
    t.get_ResolutionRatio = NotImpl_get_ResolutionRatio;
    t.get_TecTarget = NotImpl_get_TecTarget;
    t.put_TecTarget = NotImpl_put_TecTarget;
    t.get_Field = NotImpl_get_Field;
    t.get_PixelSize = NotImpl_get_PixelSize;
    t.get_FanMaxSpeed = NotImpl_get_FanMaxSpeed;
    t.get_FrameRate = NotImpl_get_FrameRate;
    t.put_Option = NotImpl_put_Option;
    t.get_Option = NotImpl_get_Option;
    t.put_Linear = NotImpl_put_Linear;
    t.put_Curve = NotImpl_put_Curve;
    t.put_ColorMatrix = NotImpl_put_ColorMatrix;
    t.put_InitWBGain = NotImpl_put_InitWBGain;
    t.put_BlackBalance = NotImpl_put_BlackBalance;
    t.get_BlackBalance = NotImpl_get_BlackBalance;
    t.AbbOnce = NotImpl_AbbOnce;
    t.put_ABBAuxRect = NotImpl_put_ABBAuxRect;
    t.get_ABBAuxRect = NotImpl_get_ABBAuxRect;
    t.get_PixelFormat = NotImpl_get_PixelFormat;
    t.put_PixelFormat = NotImpl_put_PixelFormat;
    t.FfcOnce = NotImpl_FfcOnce;
    t.get_FfcFrames = NotImpl_get_FfcFrames;
    t.put_FfcFrames = NotImpl_put_FfcFrames;
    t.IoControl = NotImpl_IoControl;
    t.DfcOnce = NotImpl_DfcOnce;
    t.get_DfcFrames = NotImpl_get_DfcFrames;
    t.put_DfcFrames = NotImpl_put_DfcFrames;
    t.put_RealTime = NotImpl_put_RealTime;
    t.get_RealTime = NotImpl_get_RealTime;
    t.Flush = NotImpl_Flush;
    t.put_Negative = NotImpl_put_Negative;
    t.get_Negative = NotImpl_get_Negative;
    t.put_LEDState = NotImpl_put_LEDState;
    t.read_EEPROM = NotImpl_read_EEPROM;
    t.write_EEPROM = NotImpl_write_EEPROM;
    t.read_UART = NotImpl_read_UART;
    t.write_UART = NotImpl_write_UART;
    t.DfcExport = NotImpl_DfcExport;
    t.DfcImport = NotImpl_DfcImport;
    t.FfcExport = NotImpl_FfcExport;
    t.FfcImport = NotImpl_FfcImport;
    t.read_Pipe = NotImpl_read_Pipe;
    t.write_Pipe = NotImpl_write_Pipe;
    t.feed_Pipe = NotImpl_feed_Pipe;
    t.get_MaxAutoExpoTimeAGain = NotImpl_get_MaxAutoExpoTimeAGain;
    t.put_MinAutoExpoTimeAGain = NotImpl_put_MinAutoExpoTimeAGain;
    t.get_MinAutoExpoTimeAGain = NotImpl_get_MinAutoExpoTimeAGain;
    t.get_AfParam = NotImpl_get_AfParam;
    t.get_FinalSize = NotImpl_get_FinalSize;
    t.put_LevelRangeV2 = NotImpl_put_LevelRangeV2;
    t.get_LevelRangeV2 = NotImpl_get_LevelRangeV2;
    t.get_RawFormat = NotImpl_get_RawFormat;
    t.Trigger = NotImpl_Trigger;
    t.get_ModelFlags = NotImpl_get_ModelFlags;
    // This long signature is checked as a whole: a change to one callback type in the interface
    // stops the build here until NotImpl_start follows it.
    t.start = NotImpl_start;
    t.Stop = NotImpl_Stop;
    t.Close = NotImpl_Close;
    t.Snap = NotImpl_Snap;
    t.Pause = NotImpl_Pause;
    t.PullImageV2 = NotImpl_PullImageV2;
    t.PullStillImageV2 = NotImpl_PullStillImageV2;
    t.PullPreviewDirect = NotImpl_PullPreviewDirect;
    t.pullaxstill = NotImpl_pullaxstill;
    t.PullVideoRecord = NotImpl_PullVideoRecord;
    t.PullStillRecord = NotImpl_PullStillRecord;
    t.ReleaseRecord = NotImpl_ReleaseRecord;
    t.FreeRecord = NotImpl_FreeRecord;
    t.put_RoiMode = NotImpl_put_RoiMode;
    t.get_RoiMode = NotImpl_get_RoiMode;
    t.get_DefaultColorMatrix = NotImpl_get_DefaultColorMatrix;
    t.get_DefaultWBGain = NotImpl_get_DefaultWBGain;
    t.put_RawFrameHook = NotImpl_put_RawFrameHook;
    t.put_HistogramCallback = NotImpl_put_HistogramCallback;
    t.put_Demosaic = NotImpl_put_Demosaic;
    t.ST4PlusGuide = NotImpl_ST4PlusGuide;
    t.ST4PlusGuideState = NotImpl_ST4PlusGuideState;
    t.put_RateLimiterBypass = NotImpl_put_RateLimiterBypass;
    t.get_TriggerTiming = NotImpl_get_TriggerTiming;
    t.VenReqWrite31 = NotImpl_VenReqWrite31;
    t.VenReqBusy34 = NotImpl_VenReqBusy34;
    t.VenReqCommand35 = NotImpl_VenReqCommand35;
    t.DeviceReset = NotImpl_DeviceReset;
    t.VenReqRead32 = NotImpl_VenReqRead32;
    t.VenReqRead33 = NotImpl_VenReqRead33;
    t.VenReq = NotImpl_VenReq;
    t.VenReqCommandFE = NotImpl_VenReqCommandFE;
    t.query_TransportCapA = NotImpl_query_TransportCapA;
    t.JtagLoad = NotImpl_JtagLoad;
    t.get_FrameStatistics = NotImpl_get_FrameStatistics;
    t.query_TransportCapB = NotImpl_query_TransportCapB;
    t.get_DeviceStatistics = NotImpl_get_DeviceStatistics;
    t.get_DeviceIds = NotImpl_get_DeviceIds;
    t.set_Name = NotImpl_set_Name;
    t.query_Name = NotImpl_query_Name;
    t.DumpSettings = NotImpl_DumpSettings;
    t.pullimageV3 = NotImpl_pullimageV3;
    t.pullstillimageV3 = NotImpl_pullstillimageV3;
    // This slot reports by null pointer, so a check for failure codes applied uniformly over the
    // table does not cover it.
    t.query_Model = NotImpl_query_Model;
    t.get_IspState = NotImpl_get_IspState;
    t.put_StoreRawFlag = NotImpl_put_StoreRawFlag;
    // This slot and the three after it return nothing. If a camera object forgets to replace one,
    // calls appear to work and do nothing, unlike the slots that answer E_NOTIMPL.
    t.Destroy = NotImpl_Destroy;
    t.StartCamera = NotImpl_StartCamera;
    t.StopCamera = NotImpl_StopCamera;
    t.SetStillMode = NotImpl_SetStillMode;
    t.GrabStill = NotImpl_GrabStill;
    return t;
}

} // namespace pelmora
