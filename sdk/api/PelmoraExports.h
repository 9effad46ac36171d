// PelmoraExports: prototypes of every function libpelmora.so exports, for callers that link it.
#pragma once

#include "sdk/api/PelmoraInterface.h"

#ifdef __cplusplus
extern "C" {
#endif

// Declares the flat C entry points through which a program drives cameras without going through
// the slot tables itself. Calls differ in how they name a camera: many take an IPelmora handle,
// some a char16_t id, and some, such as Pelmora_deBayer, only plain values and buffers. The open
// calls return the handle that later calls need, and Pelmora_Close takes it back. C linkage leaves
// argument types out of the symbol names, so each variant of a call needs a name of its own, and a
// prototype that disagrees with its definition still links.
void DllAppName(const char* name);
// The seven values after the pointer share one type and have no names here, so the compiler cannot
// notice two of them in the wrong order.
int32_t DllAwbOnce(void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
const char16_t* DllCamName();
const char16_t* DllCompany();
void DllDumpStack(const char16_t*, char16_t**);
// No capacity is passed along, so the record array must already be large enough for whatever is
// written. The same holds for the other enumeration calls.
uint32_t DllEnumCamera(PelmoraDeviceRecord*);
uint32_t DllEnumV2(PelmoraDeviceRecord*);
// The time is written through an int32_t pointer, while Pelmora_get_ExpoTime uses uint32_t, so one
// variable cannot serve both calls.
int32_t DllGetDefAE(int32_t* expoTime, uint16_t* gain);
HRESULT DllGigeEnable(PelmoraNotifyCallback, void*);
const char16_t* DllMmgrName();
IPelmora* DllOpen(const char16_t* id);
const char* DllPrefix();
HRESULT DllPullImageWithRowPitchV2(IPelmora* h, void* buffer, int32_t bits, int32_t rowPitch,
                                   PelmoraFrameInfoV2* info);
int32_t DllReplug(const char16_t* id);
int32_t DllST4Connect(int32_t connect);
// Takes no handle, unlike HandleST4PlusGuide, which has the same two numbers after an IPelmora
// pointer and returns an HRESULT.
int32_t DllST4PlusGuide(uint32_t, uint32_t);
int32_t DllST4PlusGuideState();
HRESULT DllStartPullModeWithCallback(IPelmora* h, PelmoraEventCallback ev, void* ctx);
// Same arguments as the VenReq slot of the main table. Index stands before value, and both are
// int32_t, so swapping them compiles.
HRESULT DllVenReq(IPelmora* h, int32_t mask, int32_t request, int32_t direction, int32_t index,
                  int32_t value, void* data, int32_t length, uint32_t* transferred);
const char* DllVersion();
HRESULT DllgetName(const char16_t* id, char name[64]);
int32_t DllgetPrivateFlag();
HRESULT DllputName(const char16_t* id, const char* name);
// Value comes first and mask second; both are int32_t, so a swapped call compiles.
int32_t DllputPrivateFlag(int32_t value, int32_t mask);
HRESULT HandleST4PlusGuide(IPelmora* h, uint32_t direction, uint32_t duration);
HRESULT HandleST4PlusGuideState(IPelmora* h);
// The callback has the type that the AbbOnce slot of the main table takes. Pelmora_AbbOnePush
// shares this signature, but the table has no slot under that second name.
HRESULT Pelmora_AbbOnce(IPelmora* h, PelmoraBlackBalanceCallback fn, void* ctx);
HRESULT Pelmora_AbbOnePush(IPelmora* h, PelmoraBlackBalanceCallback fn, void* ctx);
HRESULT Pelmora_AwbInit(IPelmora* h, PelmoraWbGainCallback callback, void* ctx);
HRESULT Pelmora_AwbOnce(IPelmora* h, PelmoraTempTintCallback fn, void* ctx);
HRESULT Pelmora_AwbOnePush(IPelmora* h, PelmoraTempTintCallback fn, void* ctx);
// Returns nothing, so a caller cannot learn of a failure here. The handle must not be used
// afterwards.
void Pelmora_Close(IPelmora* h);
HRESULT Pelmora_DfcExport(IPelmora* h, const char16_t* file);
HRESULT Pelmora_DfcImport(IPelmora* h, const char16_t* file);
HRESULT Pelmora_DfcOnce(IPelmora* h);
HRESULT Pelmora_DfcOnePush(IPelmora* h);
uint32_t Pelmora_Enum(PelmoraDeviceRecord*);
uint32_t Pelmora_EnumV2(PelmoraDeviceRecord*);
uint32_t Pelmora_EnumWithName(PelmoraDeviceRecord*);
HRESULT Pelmora_FfcExport(IPelmora* h, const char16_t* file);
HRESULT Pelmora_FfcImport(IPelmora* h, const char16_t* file);
HRESULT Pelmora_FfcOnce(IPelmora* h);
HRESULT Pelmora_FfcOnePush(IPelmora* h);
HRESULT Pelmora_Flush(IPelmora* h);
HRESULT Pelmora_GetHistogram(IPelmora* h, PelmoraHistogramCallback callback, void* ctx);
// The value for the camera goes in as outValue, and anything read comes back through inValue: the
// names are seen from the caller's side.
HRESULT Pelmora_IoControl(IPelmora* h, uint32_t line, uint32_t type, int32_t outValue,
                          int32_t* inValue);
HRESULT Pelmora_LevelRangeAuto(IPelmora* h);
IPelmora* Pelmora_Open(const char16_t* id);
IPelmora* Pelmora_OpenByIndex(uint32_t index);
HRESULT Pelmora_Pause(IPelmora* h, int32_t pause);
// Reports only width and height and has no row pitch argument. A caller whose rows are padded
// needs one of the RowPitch forms, and one that wants the frame record needs V2 or V3.
HRESULT Pelmora_PullImage(IPelmora* h, void* buffer, int32_t bits, int32_t* width, int32_t* height);
HRESULT Pelmora_PullImageV2(IPelmora* h, void* buffer, int32_t bits, PelmoraFrameInfoV2* info);
// Serves video and still images through one entry, chosen by still. That argument comes before
// bits, and both are int32_t, so code moved over from V2 has to insert it in the right place.
HRESULT Pelmora_PullImageV3(IPelmora* h, void* buffer, int32_t still, int32_t bits,
                            int32_t rowPitch, PelmoraFrameInfo* info);
HRESULT Pelmora_PullImageWithRowPitch(IPelmora* h, void* buffer, int32_t bits, int32_t rowPitch,
                                      int32_t* width, int32_t* height);
HRESULT Pelmora_PullImageWithRowPitchV2(IPelmora* h, void* buffer, int32_t bits, int32_t rowPitch,
                                        PelmoraFrameInfoV2* info);
HRESULT Pelmora_PullStillImage(IPelmora* h, void* buffer, int32_t bits, int32_t* width,
                               int32_t* height);
HRESULT Pelmora_PullStillImageV2(IPelmora* h, void* buffer, int32_t bits, PelmoraFrameInfoV2* info);
HRESULT Pelmora_PullStillImageWithRowPitch(IPelmora* h, void* buffer, int32_t bits,
                                           int32_t rowPitch, int32_t* width, int32_t* height);
HRESULT Pelmora_PullStillImageWithRowPitchV2(IPelmora* h, void* buffer, int32_t bits,
                                             int32_t rowPitch, PelmoraFrameInfoV2* info);
int32_t Pelmora_Replug(const char16_t* id);
HRESULT Pelmora_ST4PlusGuide(IPelmora* h, uint32_t direction, uint32_t duration);
HRESULT Pelmora_ST4PlusGuideState(IPelmora* h);
// The three snap calls differ in whether they take a count and in their name. The Snap slot of the
// main table has both a count and a raw argument.
HRESULT Pelmora_Snap(IPelmora* h, uint32_t resolutionIndex);
HRESULT Pelmora_SnapN(IPelmora* h, uint32_t resolutionIndex, uint32_t count);
HRESULT Pelmora_SnapR(IPelmora* h, uint32_t resolutionIndex, uint32_t count);
HRESULT Pelmora_StartPullModeWithCallback(IPelmora* h, PelmoraEventCallback ev, void* ctx);
HRESULT Pelmora_StartPullModeWithWndMsg(IPelmora* h, void* window, uint32_t message);
// Takes a data callback only. V3 keeps the data callback type of V2 and adds an event callback
// with a context pointer of its own, and V4 changes the data callback type again.
HRESULT Pelmora_StartPushMode(IPelmora* h, PelmoraPushCallbackV1 fn, void* ctx);
HRESULT Pelmora_StartPushModeV2(IPelmora* h, PelmoraPushCallbackV2 fn, void* ctx);
HRESULT Pelmora_StartPushModeV3(IPelmora* h, PelmoraPushCallbackV2 fn, void* ctx,
                                PelmoraEventCallback ev, void* evCtx);
HRESULT Pelmora_StartPushModeV4(IPelmora* h, PelmoraPushCallbackV4 fn, void* ctx,
                                PelmoraEventCallback ev, void* evCtx);
HRESULT Pelmora_Stop(IPelmora* h);
HRESULT Pelmora_Trigger(IPelmora* h, uint16_t count);
// Works by id rather than by handle. The progress callback receives ctx, so what ctx points to has
// to live until the update is over.
HRESULT Pelmora_Update(const char16_t* id, const char16_t* file, PelmoraProgressCallback progress,
                       void* ctx);
// Returns UTF-16 text, while DllVersion returns plain char text, so the two need different print
// calls.
const char16_t* Pelmora_Version();
double Pelmora_calc_ClarityFactor(const void* image, int32_t bits, uint32_t width, uint32_t height);
double Pelmora_calc_ClarityFactorV2(const void*, int32_t, int32_t, int32_t, int32_t, int32_t,
                                    int32_t, int32_t);
// Works on the caller's buffers without a camera handle. It passes no buffer sizes and returns no
// result, so the caller must get both sizes right from width, height and depth.
void Pelmora_deBayer(uint32_t fourcc, int32_t width, int32_t height, const void* input,
                     void* output, uint8_t bitDepth);
void Pelmora_deBayerV2(uint32_t fourcc, int32_t width, int32_t height, const void* input,
                       void* output, uint8_t bitDepth, uint8_t bitCount);
HRESULT Pelmora_feed_Pipe(IPelmora* h, uint32_t pipe);
HRESULT Pelmora_get_ABBAuxRect(IPelmora* h, PelmoraRect* rect);
HRESULT Pelmora_get_AEAuxRect(IPelmora* h, PelmoraRect* rect);
HRESULT Pelmora_get_AWBAuxRect(IPelmora* h, PelmoraRect* rect);
HRESULT Pelmora_get_AfParam(IPelmora* h, PelmoraAfParam* param);
HRESULT Pelmora_get_AutoExpoEnable(IPelmora* h, int32_t* mode);
HRESULT Pelmora_get_AutoExpoTarget(IPelmora* h, uint16_t* target);
// An array parameter is only a pointer in C, so the 3 is not checked; the caller must supply room
// for three uint16_t values.
HRESULT Pelmora_get_BlackBalance(IPelmora* h, uint16_t offset[3]);
HRESULT Pelmora_get_Brightness(IPelmora* h, int32_t* brightness);
HRESULT Pelmora_get_Chrome(IPelmora* h, int32_t* mono);
HRESULT Pelmora_get_Contrast(IPelmora* h, int32_t* contrast);
HRESULT Pelmora_get_ExpTimeRange(IPelmora* h, uint32_t* minimum, uint32_t* maximum,
                                 uint32_t* defaultValue);
HRESULT Pelmora_get_ExpoAGain(IPelmora* h, uint16_t* percent);
HRESULT Pelmora_get_ExpoAGainRange(IPelmora* h, uint16_t* minimum, uint16_t* maximum,
                                   uint16_t* defaultValue);
HRESULT Pelmora_get_ExpoTime(IPelmora* h, uint32_t* microseconds);
// Has no output argument, so the answer can only be the HRESULT itself. Test for a negative value
// instead of comparing with zero. The other getters here that take just the handle work the same
// way.
HRESULT Pelmora_get_FanMaxSpeed(IPelmora* h);
HRESULT Pelmora_get_Field(IPelmora* h);
HRESULT Pelmora_get_FinalSize(IPelmora* h, int32_t* width, int32_t* height);
HRESULT Pelmora_get_FpgaVersion(IPelmora* h, char version[16]);
HRESULT Pelmora_get_FrameRate(IPelmora* h, uint32_t* frames, uint32_t* milliseconds,
                              uint32_t* totalFrames);
HRESULT Pelmora_get_FwVersion(IPelmora* h, char version[16]);
HRESULT Pelmora_get_Gamma(IPelmora* h, int32_t* gamma);
HRESULT Pelmora_get_HFlip(IPelmora* h, int32_t* flip);
HRESULT Pelmora_get_HZ(IPelmora* h, int32_t* frequency);
HRESULT Pelmora_get_Hue(IPelmora* h, int32_t* hue);
HRESULT Pelmora_get_HwVersion(IPelmora* h, char version[16]);
HRESULT Pelmora_get_LevelRange(IPelmora* h, uint16_t low[4], uint16_t high[4]);
HRESULT Pelmora_get_LevelRangeV2(IPelmora* h, uint16_t* mode, PelmoraRect* rect, uint16_t low[4],
                                 uint16_t high[4]);
HRESULT Pelmora_get_MaxAutoExpoTimeAGain(IPelmora* h, uint32_t* time, uint16_t* gain);
HRESULT Pelmora_get_MaxBitDepth(IPelmora* h);
HRESULT Pelmora_get_MaxSpeed(IPelmora* h);
HRESULT Pelmora_get_MinAutoExpoTimeAGain(IPelmora* h, uint32_t* time, uint16_t* gain);
HRESULT Pelmora_get_Mode(IPelmora* h, int32_t* skip);
// Looks a model up by its two ids, where Pelmora_query_Model starts from an open handle. The
// record is const, so callers must not write to it.
const ModelRecord* Pelmora_get_Model(uint16_t vendorId, uint16_t productId);
HRESULT Pelmora_get_MonoMode(IPelmora* h);
// Names a camera by id; Pelmora_query_Name is the counterpart for an open handle. Both need a
// buffer of 64 bytes.
HRESULT Pelmora_get_Name(const char16_t* id, char name[64]);
HRESULT Pelmora_get_Negative(IPelmora* h, int32_t* on);
// One pair of calls covers all numbered options, and each value travels as an int32_t.
HRESULT Pelmora_get_Option(IPelmora* h, uint32_t option, int32_t* value);
HRESULT Pelmora_get_PixelSize(IPelmora* h, uint32_t resolutionIndex, float* x, float* y);
HRESULT Pelmora_get_ProcessMode(IPelmora*, int32_t* mode);
HRESULT Pelmora_get_ProductionDate(IPelmora* h, char date[10]);
HRESULT Pelmora_get_RawFormat(IPelmora* h, uint32_t* fourcc, uint32_t* bitDepth);
HRESULT Pelmora_get_RealExpoTime(IPelmora* h, uint32_t* microseconds);
HRESULT Pelmora_get_RealTime(IPelmora* h, int32_t* mode);
HRESULT Pelmora_get_Resolution(IPelmora* h, uint32_t index, int32_t* width, int32_t* height);
HRESULT Pelmora_get_ResolutionNumber(IPelmora* h);
HRESULT Pelmora_get_ResolutionRatio(IPelmora* h, uint32_t index, int32_t* numerator,
                                    int32_t* denominator);
HRESULT Pelmora_get_Revision(IPelmora* h, uint16_t* revision);
HRESULT Pelmora_get_Roi(IPelmora* h, uint32_t* x, uint32_t* y, uint32_t* width, uint32_t* height);
HRESULT Pelmora_get_RoiMode(IPelmora* h, int32_t* mode, uint32_t* x, uint32_t* y);
HRESULT Pelmora_get_Saturation(IPelmora* h, int32_t* saturation);
HRESULT Pelmora_get_SerialNumber(IPelmora* h, char serial[32]);
HRESULT Pelmora_get_Size(IPelmora* h, int32_t* width, int32_t* height);
HRESULT Pelmora_get_Speed(IPelmora* h, uint16_t* level);
// The slot with these arguments sits in the still-image table, although the handle is the main
// interface.
HRESULT Pelmora_get_StillResolution(IPelmora* h, uint32_t index, int32_t* width, int32_t* height);
HRESULT Pelmora_get_StillResolutionNumber(IPelmora* h);
HRESULT Pelmora_get_TempTint(IPelmora* h, int32_t* temperature, int32_t* tint);
HRESULT Pelmora_get_Temperature(IPelmora* h, int16_t* tenths);
HRESULT Pelmora_get_VFlip(IPelmora* h, int32_t* flip);
// Only the integer form is declared here; the main table also has a pair that uses double.
HRESULT Pelmora_get_VignetAmountInt(IPelmora* h, int32_t* amount);
HRESULT Pelmora_get_VignetEnable(IPelmora* h, int32_t* on);
HRESULT Pelmora_get_VignetMidPointInt(IPelmora* h, int32_t* midpoint);
HRESULT Pelmora_get_WhiteBalanceGain(IPelmora* h, int32_t gain[3]);
HRESULT Pelmora_get_eSize(IPelmora* h, uint32_t* index);
HRESULT Pelmora_put_ABBAuxRect(IPelmora* h, const PelmoraRect* rect);
HRESULT Pelmora_put_AEAuxRect(IPelmora* h, const PelmoraRect* rect);
HRESULT Pelmora_put_AWBAuxRect(IPelmora* h, const PelmoraRect* rect);
HRESULT Pelmora_put_AutoExpoEnable(IPelmora* h, int32_t mode);
HRESULT Pelmora_put_AutoExpoTarget(IPelmora* h, uint16_t target);
HRESULT Pelmora_put_BlackBalance(IPelmora* h, const uint16_t offset[3]);
HRESULT Pelmora_put_Brightness(IPelmora* h, int32_t brightness);
HRESULT Pelmora_put_Chrome(IPelmora* h, int32_t mono);
HRESULT Pelmora_put_ChromeCallback(IPelmora* h, PelmoraNotifyCallback callback, void* ctx);
HRESULT Pelmora_put_ColorMatrix(IPelmora* h, const double matrix[9]);
HRESULT Pelmora_put_Contrast(IPelmora* h, int32_t contrast);
HRESULT Pelmora_put_Curve(IPelmora* h, const uint8_t* table8, const uint16_t* table16);
HRESULT Pelmora_put_Demosaic(IPelmora* h, PelmoraDemosaicCallback fn, void* ctx);
HRESULT Pelmora_put_ExpoAGain(IPelmora* h, uint16_t percent);
HRESULT Pelmora_put_ExpoCallback(IPelmora* h, PelmoraNotifyCallback callback, void* ctx);
HRESULT Pelmora_put_ExpoTime(IPelmora* h, uint32_t microseconds);
HRESULT Pelmora_put_Gamma(IPelmora* h, int32_t gamma);
HRESULT Pelmora_put_HFlip(IPelmora* h, int32_t flip);
HRESULT Pelmora_put_HZ(IPelmora* h, int32_t frequency);
HRESULT Pelmora_put_Hue(IPelmora* h, int32_t hue);
// Takes uint16_t gains, while Pelmora_put_WhiteBalanceGain takes int32_t, so one array cannot be
// passed to both.
HRESULT Pelmora_put_InitWBGain(IPelmora* h, const uint16_t gain[3]);
HRESULT Pelmora_put_LEDState(IPelmora* h, uint16_t led, uint16_t state, uint16_t period);
HRESULT Pelmora_put_LevelRange(IPelmora* h, const uint16_t low[4], const uint16_t high[4]);
HRESULT Pelmora_put_LevelRangeV2(IPelmora* h, uint16_t mode, const PelmoraRect* rect,
                                 const uint16_t low[4], const uint16_t high[4]);
HRESULT Pelmora_put_Linear(IPelmora* h, const uint8_t* table8, const uint16_t* table16);
HRESULT Pelmora_put_MaxAutoExpoTimeAGain(IPelmora* h, uint32_t time, uint16_t gain);
HRESULT Pelmora_put_MinAutoExpoTimeAGain(IPelmora* h, uint32_t time, uint16_t gain);
HRESULT Pelmora_put_Mode(IPelmora* h, int32_t skip);
HRESULT Pelmora_put_Name(const char16_t* id, const char* name);
HRESULT Pelmora_put_Negative(IPelmora* h, int32_t on);
HRESULT Pelmora_put_Option(IPelmora* h, uint32_t option, int32_t value);
HRESULT Pelmora_put_ProcessMode(IPelmora*, int32_t);
HRESULT Pelmora_put_RealTime(IPelmora* h, int32_t mode);
// All four numbers have one type, so the order x, y, width, height is up to the caller to keep.
HRESULT Pelmora_put_Roi(IPelmora* h, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
HRESULT Pelmora_put_RoiMode(IPelmora* h, int32_t mode, uint32_t x, uint32_t y);
HRESULT Pelmora_put_Saturation(IPelmora* h, int32_t saturation);
HRESULT Pelmora_put_Size(IPelmora* h, int32_t width, int32_t height);
HRESULT Pelmora_put_Speed(IPelmora* h, uint16_t level);
HRESULT Pelmora_put_TempTint(IPelmora* h, int32_t temperature, int32_t tint);
// Shares its signature with Pelmora_AwbOnce, so calling the wrong one of the two compiles.
HRESULT Pelmora_put_TempTintInit(IPelmora* h, PelmoraTempTintCallback fn, void* ctx);
HRESULT Pelmora_put_Temperature(IPelmora* h, int16_t tenths);
HRESULT Pelmora_put_VFlip(IPelmora* h, int32_t flip);
HRESULT Pelmora_put_VignetAmountInt(IPelmora* h, int32_t amount);
HRESULT Pelmora_put_VignetEnable(IPelmora* h, int32_t on);
HRESULT Pelmora_put_VignetMidPointInt(IPelmora* h, int32_t midpoint);
HRESULT Pelmora_put_WhiteBalanceGain(IPelmora* h, const int32_t gain[3]);
HRESULT Pelmora_put_eSize(IPelmora* h, uint32_t index);
const ModelRecord* Pelmora_query_Model(IPelmora* h);
HRESULT Pelmora_query_Name(IPelmora* h, char name[64]);
// Address, buffer and length, in that order; the UART calls have no address, and the pipe calls
// have a pipe number in its place.
HRESULT Pelmora_read_EEPROM(IPelmora* h, uint32_t address, uint8_t* buffer, uint32_t length);
HRESULT Pelmora_read_Pipe(IPelmora* h, uint32_t pipe, void* buffer, uint32_t length);
HRESULT Pelmora_read_UART(IPelmora* h, uint8_t* buffer, uint32_t length);
HRESULT Pelmora_set_Name(IPelmora* h, const char* name);
HRESULT Pelmora_write_EEPROM(IPelmora* h, uint32_t address, const uint8_t* buffer, uint32_t length);
HRESULT Pelmora_write_Pipe(IPelmora* h, uint32_t pipe, const void* buffer, uint32_t length);
HRESULT Pelmora_write_UART(IPelmora* h, const uint8_t* buffer, uint32_t length);

#ifdef __cplusplus
} // extern "C"
#endif
