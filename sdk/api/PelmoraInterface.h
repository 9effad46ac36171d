// PelmoraInterface: the camera interface IPelmora and its seven companions as slot tables.
#pragma once

#include "sdk/api/PelmoraTypes.h"

// Callers bind these operations by position, so every table is an explicit
// struct of function pointers: a C++ vtable would not fix the positions (the
// Itanium ABI gives a virtual destructor two slots).
#ifdef __cplusplus
extern "C" {
#endif

// Fixes the binary layout through which callers reach a camera. An interface is a struct holding
// one pointer to a constant table of functions, and a call goes through that table with the
// interface passed again as self. Eight such pointers lie side by side in PelmoraObjectHeader, so
// one camera object answers as eight interfaces, and a companion reaches the main one by stepping
// back a fixed distance. The asserts stop the build when a pinned position moves, and the IID
// constants name the interfaces that QueryInterface can be asked for.
typedef struct IPelmora IPelmora;
// The names are declared ahead of the structs because each table mentions its own interface as
// self, while the struct in turn points to the table.
typedef struct IPelmoraStillImage IPelmoraStillImage;
typedef struct IPelmoraSerialNumber IPelmoraSerialNumber;
typedef struct IPelmoraInternal IPelmoraInternal;
typedef struct IPelmoraPreset IPelmoraPreset;
// The one interface here whose table does not begin with QueryInterface, AddRef and Release, so it
// cannot be queried or reference-counted through its own pointer.
typedef struct PelmoraImplCallback PelmoraImplCallback;
typedef struct IPelmoraVersion IPelmoraVersion;
typedef struct IPelmoraST4 IPelmoraST4;

// The position of each entry is the contract with callers already built, so new entries go at the
// end and none may be moved or removed. If one were inserted at 60, get_Resolution would shift to
// 61, and an older caller's put_TempTint would land there, with its temperature taken as the index
// and its tint as a pointer.
typedef struct IPelmoraVtbl {
    // The first three entries follow the order of COM's IUnknown. Under COM rules, a pointer
    // obtained here carries a reference of its own, which the caller gives back with Release.
    HRESULT (*QueryInterface)(IPelmora* self, const PelmoraGuid* iid, void** out);            // 0
    uint32_t (*AddRef)(IPelmora* self);                                                       // 1
    // Under COM rules the returned count serves diagnostics only; callers must not base decisions
    // on it, since another thread may change it at once.
    uint32_t (*Release)(IPelmora* self);                                                      // 2
    HRESULT (*put_Size)(IPelmora* self, int32_t width, int32_t height);                       // 3
    HRESULT (*get_Size)(IPelmora* self, int32_t* width, int32_t* height);                     // 4
    // Selects by index where put_Size selects by width and height. The resolution queries at 60,
    // 86 and 90 take an index of the same type.
    HRESULT (*put_eSize)(IPelmora* self, uint32_t index);                                     // 5
    HRESULT (*get_eSize)(IPelmora* self, uint32_t* index);                                    // 6
    HRESULT (*LevelRangeAuto)(IPelmora* self);                                                // 7
    // Hands over a callback instead of an output buffer. The ctx pointer is untyped, so the caller
    // must see to it that its target is still alive when the callback runs.
    HRESULT (*GetHistogram)(IPelmora* self, PelmoraHistogramCallback callback, void* ctx);    // 8
    HRESULT (*put_ExpoCallback)(IPelmora* self, PelmoraNotifyCallback callback, void* ctx);   // 9
    // Here the getter stands first, while put_Size comes before get_Size. The order within a pair
    // varies through the table, so a slot number must never be worked out from its partner's.
    HRESULT (*get_AutoExpoEnable)(IPelmora* self, int32_t* mode);                             // 10
    HRESULT (*put_AutoExpoEnable)(IPelmora* self, int32_t mode);                              // 11
    HRESULT (*get_AutoExpoTarget)(IPelmora* self, uint16_t* target);                          // 12
    HRESULT (*put_AutoExpoTarget)(IPelmora* self, uint16_t target);                           // 13
    // White balance has two forms in this table. This entry takes a callback for gains, which goes
    // with entries 25 and 26, while AwbOnce at 67 takes one for temperature and tint, which goes
    // with 61 and 62.
    HRESULT (*AwbInit)(IPelmora* self, PelmoraWbGainCallback callback, void* ctx);            // 14
    // This pair and the show switch after it are separate from the rectangles for AWB, AE and ABB,
    // which have entries of their own at 68 to 71, 102 and 103.
    HRESULT (*put_AuxRect)(IPelmora* self, const PelmoraRect* rect);                          // 15
    HRESULT (*get_AuxRect)(IPelmora* self, PelmoraRect* rect);                                // 16
    HRESULT (*put_AuxRectShow)(IPelmora* self, int32_t on);                                   // 17
    HRESULT (*get_AuxRectShow)(IPelmora* self, int32_t* on);                                  // 18
    HRESULT (*put_VignetEnable)(IPelmora* self, int32_t on);                                  // 19
    HRESULT (*get_VignetEnable)(IPelmora* self, int32_t* on);                                 // 20
    // Vignetting amount and midpoint exist twice: as double here and as int32_t at 63 to 66. The
    // exported C functions use the integer forms.
    HRESULT (*put_VignetAmount)(IPelmora* self, double amount);                               // 21
    HRESULT (*get_VignetAmount)(IPelmora* self, double* amount);                              // 22
    HRESULT (*put_VignetMidPoint)(IPelmora* self, double midpoint);                           // 23
    HRESULT (*get_VignetMidPoint)(IPelmora* self, double* midpoint);                          // 24
    // Three int32_t values, 12 bytes in all. The initial gains at 98 are uint16_t, 6 bytes, so the
    // two arrays are not interchangeable.
    HRESULT (*put_WhiteBalanceGain)(IPelmora* self, const int32_t gain[3]);                   // 25
    HRESULT (*get_WhiteBalanceGain)(IPelmora* self, int32_t gain[3]);                         // 26
    HRESULT (*put_Hue)(IPelmora* self, int32_t hue);                                          // 27
    HRESULT (*get_Hue)(IPelmora* self, int32_t* hue);                                         // 28
    HRESULT (*put_Saturation)(IPelmora* self, int32_t saturation);                            // 29
    HRESULT (*get_Saturation)(IPelmora* self, int32_t* saturation);                           // 30
    HRESULT (*put_Brightness)(IPelmora* self, int32_t brightness);                            // 31
    HRESULT (*get_Brightness)(IPelmora* self, int32_t* brightness);                           // 32
    HRESULT (*get_ExpoTime)(IPelmora* self, uint32_t* microseconds);                          // 33
    HRESULT (*put_ExpoTime)(IPelmora* self, uint32_t microseconds);                           // 34
    // Read as a percentage, 100 is unit gain and 250 is two and a half times. The uint16_t type
    // ends at 65535.
    HRESULT (*get_ExpoAGain)(IPelmora* self, uint16_t* percent);                              // 35
    HRESULT (*put_ExpoAGain)(IPelmora* self, uint16_t percent);                               // 36
    // Both arrays need four entries. The 4 is documentation only, since an array parameter is a
    // plain pointer and the compiler accepts a shorter array.
    HRESULT (*put_LevelRange)(IPelmora* self, const uint16_t low[4], const uint16_t high[4]); // 37
    HRESULT (*get_LevelRange)(IPelmora* self, uint16_t low[4], uint16_t high[4]);             // 38
    HRESULT (*get_Contrast)(IPelmora* self, int32_t* contrast);                               // 39
    HRESULT (*put_Contrast)(IPelmora* self, int32_t contrast);                                // 40
    HRESULT (*get_Gamma)(IPelmora* self, int32_t* gamma);                                     // 41
    HRESULT (*put_Gamma)(IPelmora* self, int32_t gamma);                                      // 42
    HRESULT (*get_Chrome)(IPelmora* self, int32_t* mono);                                     // 43
    HRESULT (*put_Chrome)(IPelmora* self, int32_t mono);                                      // 44
    HRESULT (*get_VFlip)(IPelmora* self, int32_t* flip);                                      // 45
    HRESULT (*put_VFlip)(IPelmora* self, int32_t flip);                                       // 46
    HRESULT (*get_HFlip)(IPelmora* self, int32_t* flip);                                      // 47
    HRESULT (*put_HFlip)(IPelmora* self, int32_t flip);                                       // 48
    HRESULT (*put_Speed)(IPelmora* self, uint16_t level);                                     // 49
    HRESULT (*get_Speed)(IPelmora* self, uint16_t* level);                                    // 50
    // No output argument: what it reports travels in the HRESULT, where negative values mean
    // failure. The entries at 51, 59, 72, 75, 89 and 91 share this shape, so their callers must
    // test the sign and not compare with zero.
    HRESULT (*get_MaxSpeed)(IPelmora* self);                                                  // 51
    HRESULT (*put_HZ)(IPelmora* self, int32_t frequency);                                     // 52
    HRESULT (*get_HZ)(IPelmora* self, int32_t* frequency);                                    // 53
    HRESULT (*put_Mode)(IPelmora* self, int32_t skip);                                        // 54
    HRESULT (*get_Mode)(IPelmora* self, int32_t* skip);                                       // 55
    HRESULT (*put_ChromeCallback)(IPelmora* self, PelmoraNotifyCallback callback, void* ctx); // 56
    // Minimum, maximum and default, in this order, through pointers of one type; a swapped pair
    // compiles and gives plausible but wrong limits. The gain range that follows has the same
    // order with uint16_t.
    HRESULT (*get_ExpTimeRange)
    (IPelmora* self, uint32_t* minimum, uint32_t* maximum, uint32_t* defaultValue); // 57
    HRESULT (*get_ExpoAGainRange)
    (IPelmora* self, uint16_t* minimum, uint16_t* maximum, uint16_t* defaultValue); // 58
    HRESULT (*get_ResolutionNumber)(IPelmora* self);                                // 59
    // The index should stay below the number that entry 59 reports; width and height come back
    // through the pointers.
    HRESULT (*get_Resolution)
    (IPelmora* self, uint32_t index, int32_t* width, int32_t* height);                 // 60
    HRESULT (*put_TempTint)(IPelmora* self, int32_t temperature, int32_t tint);        // 61
    HRESULT (*get_TempTint)(IPelmora* self, int32_t* temperature, int32_t* tint);      // 62
    HRESULT (*put_VignetAmountInt)(IPelmora* self, int32_t amount);                    // 63
    HRESULT (*get_VignetAmountInt)(IPelmora* self, int32_t* amount);                   // 64
    HRESULT (*put_VignetMidPointInt)(IPelmora* self, int32_t midpoint);                // 65
    HRESULT (*get_VignetMidPointInt)(IPelmora* self, int32_t* midpoint);               // 66
    // The callback type is the temperature and tint one, so a function written for AwbInit does
    // not fit here.
    HRESULT (*AwbOnce)(IPelmora* self, PelmoraTempTintCallback callback, void* ctx);   // 67
    HRESULT (*put_AWBAuxRect)(IPelmora* self, const PelmoraRect* rect);                // 68
    HRESULT (*get_AWBAuxRect)(IPelmora* self, PelmoraRect* rect);                      // 69
    HRESULT (*put_AEAuxRect)(IPelmora* self, const PelmoraRect* rect);                 // 70
    HRESULT (*get_AEAuxRect)(IPelmora* self, PelmoraRect* rect);                       // 71
    // S_OK and S_FALSE are both successes in COM, so the SUCCEEDED test alone cannot tell one
    // successful answer from another.
    HRESULT (*get_MonoMode)(IPelmora* self);                                           // 72
    // The matching getter is far away at 130, and the pair for the minimum is at 131 and 132. They
    // cannot be brought together, because that would renumber everything between them.
    HRESULT (*put_MaxAutoExpoTimeAGain)(IPelmora* self, uint32_t time, uint16_t gain); // 73
    HRESULT (*get_RealExpoTime)(IPelmora* self, uint32_t* microseconds);               // 74
    HRESULT (*get_MaxBitDepth)(IPelmora* self);                                        // 75
    HRESULT (*get_BitDepth)(IPelmora* self, int32_t* deep);                            // 76
    HRESULT (*put_BitDepth)(IPelmora* self, int32_t deep);                             // 77
    // A signed 16-bit number in tenths, so -105 stands for -10.5 and the range ends near 3276
    // either way.
    HRESULT (*get_Temperature)(IPelmora* self, int16_t* tenths);                       // 78
    HRESULT (*put_Temperature)(IPelmora* self, int16_t tenths);                        // 79
    // Four uint32_t values in a row. An offset cannot be negative: a caller's -1 would arrive as
    // 4294967295.
    HRESULT (*put_Roi)
    (IPelmora* self, uint32_t x, uint32_t y, uint32_t width, uint32_t height); // 80
    HRESULT (*get_Roi)
    (IPelmora* self, uint32_t* x, uint32_t* y, uint32_t* width, uint32_t* height); // 81
    HRESULT (*get_FanSpeed)(IPelmora* self, uint16_t* speed);                      // 82
    HRESULT (*put_FanSpeed)(IPelmora* self, uint16_t speed);                       // 83
    HRESULT (*get_TecEnable)(IPelmora* self, int32_t* on);                         // 84
    HRESULT (*put_TecEnable)(IPelmora* self, int32_t on);                          // 85
    // The ratio is returned as two integers, so a third stays exact as 1 and 3 where a float would
    // round it. Callers must not divide before checking the denominator.
    HRESULT (*get_ResolutionRatio)
    (IPelmora* self, uint32_t index, int32_t* numerator, int32_t* denominator);             // 86
    HRESULT (*get_TecTarget)(IPelmora* self, int16_t* tenths);                              // 87
    // The types of this pair differ: the getter gives int16_t, while the setter takes uint32_t. A
    // target of -100 converts to 0xFFFFFF9C, whose low 16 bits, 0xFF9C, are still -100 as an
    // int16_t.
    HRESULT (*put_TecTarget)(IPelmora* self, uint32_t value);                               // 88
    HRESULT (*get_Field)(IPelmora* self);                                                   // 89
    HRESULT (*get_PixelSize)(IPelmora* self, uint32_t resolutionIndex, float* x, float* y); // 90
    HRESULT (*get_FanMaxSpeed)(IPelmora* self);                                             // 91
    // The rate comes as a frame count and a time span, so the caller divides: 45 frames in 1500 ms
    // make 45 * 1000 / 1500 = 30 per second. A span of 0 must be ruled out first.
    HRESULT (*get_FrameRate)
    (IPelmora* self, uint32_t* frames, uint32_t* milliseconds, uint32_t* totalFrames);     // 92
    // One entry serves many settings, told apart by a number, so a further option does not need a
    // further slot.
    HRESULT (*put_Option)(IPelmora* self, uint32_t option, int32_t value);                 // 93
    HRESULT (*get_Option)(IPelmora* self, uint32_t option, int32_t* value);                // 94
    // Offers an 8-bit and a 16-bit table together, without lengths. Both sides have to agree on
    // the number of entries, and a table that is too short cannot be detected.
    HRESULT (*put_Linear)(IPelmora* self, const uint8_t* table8, const uint16_t* table16); // 95
    HRESULT (*put_Curve)(IPelmora* self, const uint8_t* table8, const uint16_t* table16);  // 96
    // Nine doubles, 72 bytes, in the same shape that get_DefaultColorMatrix at 155 fills.
    HRESULT (*put_ColorMatrix)(IPelmora* self, const double matrix[9]);                    // 97
    // Takes the shape that get_DefaultWBGain at 156 fills, so a default can be passed back without
    // conversion.
    HRESULT (*put_InitWBGain)(IPelmora* self, const uint16_t gain[3]);                     // 98
    HRESULT (*put_BlackBalance)(IPelmora* self, const uint16_t offset[3]);                 // 99
    HRESULT (*get_BlackBalance)(IPelmora* self, uint16_t offset[3]);                       // 100
    HRESULT (*AbbOnce)(IPelmora* self, PelmoraBlackBalanceCallback callback, void* ctx);   // 101
    HRESULT (*put_ABBAuxRect)(IPelmora* self, const PelmoraRect* rect);                    // 102
    HRESULT (*get_ABBAuxRect)(IPelmora* self, PelmoraRect* rect);                          // 103
    HRESULT (*get_PixelFormat)(IPelmora* self, int32_t* format);                           // 104
    HRESULT (*put_PixelFormat)(IPelmora* self, int32_t format);                            // 105
    HRESULT (*FfcOnce)(IPelmora* self);                                                    // 106
    HRESULT (*get_FfcFrames)(IPelmora* self, int32_t* frames);                             // 107
    HRESULT (*put_FfcFrames)(IPelmora* self, int32_t frames);                              // 108
    // Carries both directions in one call: outValue goes by value towards the camera, and inValue
    // is where an answer can be written.
    HRESULT (*IoControl)
    (IPelmora* self, uint32_t line, uint32_t type, int32_t outValue, int32_t* inValue);     // 109
    HRESULT (*DfcOnce)(IPelmora* self);                                                     // 110
    HRESULT (*get_DfcFrames)(IPelmora* self, int32_t* frames);                              // 111
    HRESULT (*put_DfcFrames)(IPelmora* self, int32_t frames);                               // 112
    HRESULT (*put_RealTime)(IPelmora* self, int32_t mode);                                  // 113
    HRESULT (*get_RealTime)(IPelmora* self, int32_t* mode);                                 // 114
    HRESULT (*Flush)(IPelmora* self);                                                       // 115
    HRESULT (*put_Negative)(IPelmora* self, int32_t on);                                    // 116
    HRESULT (*get_Negative)(IPelmora* self, int32_t* on);                                   // 117
    HRESULT (*put_LEDState)(IPelmora* self, uint16_t led, uint16_t state, uint16_t period); // 118
    // The length counts bytes of the caller's buffer, and the address comes before the buffer.
    // Reading and writing differ only in const, so a writable buffer is accepted by both.
    HRESULT (*read_EEPROM)
    (IPelmora* self, uint32_t address, uint8_t* buffer, uint32_t length); // 119
    HRESULT (*write_EEPROM)
    (IPelmora* self, uint32_t address, const uint8_t* buffer, uint32_t length);         // 120
    HRESULT (*read_UART)(IPelmora* self, uint8_t* buffer, uint32_t length);             // 121
    HRESULT (*write_UART)(IPelmora* self, const uint8_t* buffer, uint32_t length);      // 122
    // Paths are UTF-16. On Linux, wchar_t is 32 bits wide, so a literal needs the u prefix; one
    // with L has the wrong type.
    HRESULT (*DfcExport)(IPelmora* self, const char16_t* file);                         // 123
    HRESULT (*DfcImport)(IPelmora* self, const char16_t* file);                         // 124
    HRESULT (*FfcExport)(IPelmora* self, const char16_t* file);                         // 125
    HRESULT (*FfcImport)(IPelmora* self, const char16_t* file);                         // 126
    // The pipe number comes first and the buffer is untyped. feed_Pipe at 129 takes the number
    // alone.
    HRESULT (*read_Pipe)(IPelmora* self, uint32_t pipe, void* buffer, uint32_t length); // 127
    HRESULT (*write_Pipe)
    (IPelmora* self, uint32_t pipe, const void* buffer, uint32_t length);                // 128
    HRESULT (*feed_Pipe)(IPelmora* self, uint32_t pipe);                                 // 129
    // Getter for the limits that entry 73 sets; the widths match, uint32_t for time and uint16_t
    // for gain.
    HRESULT (*get_MaxAutoExpoTimeAGain)(IPelmora* self, uint32_t* time, uint16_t* gain); // 130
    HRESULT (*put_MinAutoExpoTimeAGain)(IPelmora* self, uint32_t time, uint16_t gain);   // 131
    HRESULT (*get_MinAutoExpoTimeAGain)(IPelmora* self, uint32_t* time, uint16_t* gain); // 132
    HRESULT (*get_AfParam)(IPelmora* self, PelmoraAfParam* param);                       // 133
    HRESULT (*get_FinalSize)(IPelmora* self, int32_t* width, int32_t* height);           // 134
    // Adds a mode and a rectangle in front of the two arrays of entry 37. Here mode goes by value;
    // in the getter at 136 it goes by pointer.
    HRESULT (*put_LevelRangeV2)
    (IPelmora* self, uint16_t mode, const PelmoraRect* rect, const uint16_t low[4],
     const uint16_t high[4]); // 135
    HRESULT (*get_LevelRangeV2)
    (IPelmora* self, uint16_t* mode, PelmoraRect* rect, uint16_t low[4], uint16_t high[4]); // 136
    // Pelmora_deBayer takes the same two facts, but its bit depth is a uint8_t, so the value from
    // here has to be narrowed before it is passed on.
    HRESULT (*get_RawFormat)(IPelmora* self, uint32_t* fourcc, uint32_t* bitDepth);         // 137
    HRESULT (*Trigger)(IPelmora* self, uint16_t count);                                     // 138
    HRESULT (*get_ModelFlags)(IPelmora* self, uint64_t* flags);                             // 139
    // Brings every way of starting into one call, with eleven arguments after self. The data
    // callbacks of three generations, the internal frame callback and the buffer provider have a
    // single dataCtx between them, while events have a context of their own. A window and message
    // pair covers notification by message. The arguments are long and alike, so keep to the order
    // given here.
    HRESULT (*start)
    (IPelmora* self, PelmoraPushCallbackV1 pushV1, PelmoraPushCallbackV2 pushV2,
     PelmoraPushCallbackV4 pushV4, PelmoraInternalFrameCallback internalFrame,
     PelmoraBufferProvider bufferProvider, void* dataCtx, PelmoraEventCallback eventCallback,
     void* eventCtx, void* window, uint32_t message, int32_t reserved); // 140
    HRESULT (*Stop)(IPelmora* self);                                    // 141
    // Reports a result, unlike Destroy at 186, which returns void.
    HRESULT (*Close)(IPelmora* self);                                   // 142
    // Count and raw are separate arguments, so this one entry can express a single shot, a series
    // and a raw series.
    HRESULT (*Snap)
    (IPelmora* self, uint32_t resolutionIndex, uint32_t count, int32_t raw,
     int32_t reserved);                              // 143
    HRESULT (*Pause)(IPelmora* self, int32_t pause); // 144
    // Always takes a row pitch, so a caller without one still has to pass a value. The entry at
    // 181 has the same arguments except that it fills PelmoraFrameInfo; the record type must match
    // the entry used.
    HRESULT (*PullImageV2)
    (IPelmora* self, void* buffer, int32_t bits, int32_t rowPitch, PelmoraFrameInfoV2* info); // 145
    HRESULT (*PullStillImageV2)
    (IPelmora* self, void* buffer, int32_t bits, int32_t rowPitch, PelmoraFrameInfoV2* info); // 146
    // The buffer size stands between the buffer and the bit count. With three int32_t values in a
    // row, a call adapted from PullImageV2 that forgets it shifts the others, though the argument
    // count then fails to match.
    HRESULT (*PullPreviewDirect)
    (IPelmora* self, void* buffer, int32_t bufferSize, int32_t bits, int32_t rowPitch,
     PelmoraFrameInfo* info); // 147
    // Here raw takes the place of bits and row pitch, and an untyped wait handle follows.
    HRESULT (*pullaxstill)
    (IPelmora* self, void* buffer, int32_t bufferSize, int32_t raw, void* waitHandle,
     PelmoraFrameInfo* info);                                                             // 148
    // The four record entries, 149 to 152, share one signature, so a wrong slot number would run a
    // different operation on the same record without a type error.
    HRESULT (*PullVideoRecord)(IPelmora* self, PelmoraFrameRecord* record);               // 149
    HRESULT (*PullStillRecord)(IPelmora* self, PelmoraFrameRecord* record);               // 150
    HRESULT (*ReleaseRecord)(IPelmora* self, PelmoraFrameRecord* record);                 // 151
    HRESULT (*FreeRecord)(IPelmora* self, PelmoraFrameRecord* record);                    // 152
    HRESULT (*put_RoiMode)(IPelmora* self, int32_t mode, uint32_t x, uint32_t y);         // 153
    HRESULT (*get_RoiMode)(IPelmora* self, int32_t* mode, uint32_t* x, uint32_t* y);      // 154
    HRESULT (*get_DefaultColorMatrix)(IPelmora* self, double matrix[9]);                  // 155
    // These are uint16_t gains, so they suit put_InitWBGain at 98 but not put_WhiteBalanceGain at
    // 25.
    HRESULT (*get_DefaultWBGain)(IPelmora* self, uint16_t gain[3]);                       // 156
    HRESULT (*put_RawFrameHook)(IPelmora* self, PelmoraRawFrameHook callback, void* ctx); // 157
    // Uses a different callback type from GetHistogram at 8, so one handler cannot serve both.
    HRESULT (*put_HistogramCallback)
    (IPelmora* self, PelmoraHistogramTableCallback callback, void* ctx);                  // 158
    HRESULT (*put_Demosaic)(IPelmora* self, PelmoraDemosaicCallback callback, void* ctx); // 159
    // The same two guide operations also appear in IPelmoraST4Vtbl at 3 and 4. Only self differs
    // in type, and it points to a different place in the object, so one function cannot fill both
    // tables unchanged.
    HRESULT (*ST4PlusGuide)(IPelmora* self, uint32_t direction, uint32_t duration);       // 160
    HRESULT (*ST4PlusGuideState)(IPelmora* self);                                         // 161
    HRESULT (*put_RateLimiterBypass)(IPelmora* self, int32_t bypass);                     // 162
    HRESULT (*get_TriggerTiming)
    (IPelmora* self, int32_t* percent, int32_t* addMs, int32_t* minExtraMs); // 163
    // Length and index are both int32_t here, while VenReqRead32 at 168 has a uint32_t length.
    HRESULT (*VenReqWrite31)
    (IPelmora* self, const void* data, int32_t length, int32_t index);                     // 164
    HRESULT (*VenReqBusy34)(IPelmora* self);                                               // 165
    HRESULT (*VenReqCommand35)(IPelmora* self, uint32_t value);                            // 166
    HRESULT (*DeviceReset)(IPelmora* self);                                                // 167
    HRESULT (*VenReqRead32)(IPelmora* self, void* buffer, uint32_t length, int32_t index); // 168
    HRESULT (*VenReqRead33)(IPelmora* self, uint32_t value);                               // 169
    // The general form, in which mask, request, direction, index and value are all spelled out as
    // int32_t. The order is the only thing that tells them apart. The number of bytes moved comes
    // back separately through transferred, apart from the HRESULT.
    HRESULT (*VenReq)
    (IPelmora* self, int32_t mask, int32_t request, int32_t direction, int32_t index, int32_t value,
     void* data, int32_t length, uint32_t* transferred); // 170
    HRESULT (*VenReqCommandFE)(IPelmora* self);          // 171
    HRESULT (*query_TransportCapA)(IPelmora* self);      // 172
    // Takes the same progress callback type as Pelmora_Update, together with its context pointer.
    HRESULT (*JtagLoad)
    (IPelmora* self, int32_t kind, const void* data, uint32_t length,
     PelmoraProgressCallback progress, void* ctx); // 173
    // The first three outputs match get_FrameRate at 92 in meaning by their names, but are int32_t
    // instead of uint32_t, so the same variables cannot be passed.
    HRESULT (*get_FrameStatistics)
    (IPelmora* self, int32_t* frames, int32_t* milliseconds, int32_t* totalFrames,
     int32_t* processedFrames, int32_t* totalProcessed);                                  // 174
    HRESULT (*query_TransportCapB)(IPelmora* self);                                       // 175
    HRESULT (*get_DeviceStatistics)(IPelmora* self, PelmoraDeviceStatistics* statistics); // 176
    // Yields the two uint16_t ids in the order in which Pelmora_get_Model takes them.
    HRESULT (*get_DeviceIds)(IPelmora* self, uint16_t* vendorId, uint16_t* productId);    // 177
    HRESULT (*set_Name)(IPelmora* self, const char* name);                                // 178
    // The caller supplies 64 bytes; the size is not passed, so a smaller buffer would go
    // unnoticed.
    HRESULT (*query_Name)(IPelmora* self, char name[64]);                                 // 179
    HRESULT (*DumpSettings)(IPelmora* self, const char* target);                          // 180
    HRESULT (*pullimageV3)
    (IPelmora* self, void* buffer, int32_t bits, int32_t rowPitch, PelmoraFrameInfo* info); // 181
    HRESULT (*pullstillimageV3)
    (IPelmora* self, void* buffer, int32_t bits, int32_t rowPitch, PelmoraFrameInfo* info); // 182
    // Returns the record itself and not an HRESULT, so there is no error code to look at.
    const ModelRecord* (*query_Model)(IPelmora* self);                                      // 183
    HRESULT (*get_IspState)(IPelmora* self);                                                // 184
    HRESULT (*put_StoreRawFlag)(IPelmora* self, int32_t raw);                               // 185
    void (*Destroy)(IPelmora* self);                                                        // 186
    // The result of opening goes in as an argument here; being void, the entry gives nothing back
    // to its caller.
    void (*StartCamera)(IPelmora* self, uint32_t resolutionIndex, HRESULT openResult);      // 187
    void (*StopCamera)(IPelmora* self);                                                     // 188
    void (*SetStillMode)(IPelmora* self, uint32_t resolutionIndex, int32_t still,
                         int32_t flag); // 189
    // Only output has a size beside it; raw and deep are passed without one. The return type is a
    // plain int32_t, so HRESULT tests should not be applied to it without checking what it means.
    int32_t (*GrabStill)(IPelmora* self, PelmoraFrameInfo* destination, void* output, void* raw,
                         void* deep, uint32_t outputSize, uint32_t width, uint32_t height,
                         int32_t bitCount, void* waitHandle); // 190
} IPelmoraVtbl;
// One more than the highest index, 190. An enum is a constant expression in C as well as in C++,
// where a const int would not be one in C.
enum { kPelmoraSlotCount = 191 };
// Catches an entry that was added or removed without updating the count. With 8-byte pointers the
// table takes 191 * 8 = 1528 bytes.
static_assert(sizeof(IPelmoraVtbl) == kPelmoraSlotCount * sizeof(void*));
// Swapping two entries leaves the size unchanged, so the total alone would not show it; these
// position checks do. After an insertion, the first one that fails shows where the shift begins.
static_assert(offsetof(IPelmoraVtbl, QueryInterface) == 0 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, AddRef) == 1 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, Release) == 2 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_Size) == 3 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_Size) == 4 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_eSize) == 5 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_eSize) == 6 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, LevelRangeAuto) == 7 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, GetHistogram) == 8 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_ExpoCallback) == 9 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_AutoExpoEnable) == 10 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_AutoExpoEnable) == 11 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_AutoExpoTarget) == 12 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_AutoExpoTarget) == 13 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, AwbInit) == 14 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_AuxRect) == 15 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_AuxRect) == 16 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_AuxRectShow) == 17 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_AuxRectShow) == 18 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_VignetEnable) == 19 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_VignetEnable) == 20 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_VignetAmount) == 21 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_VignetAmount) == 22 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_VignetMidPoint) == 23 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_VignetMidPoint) == 24 * sizeof(void*));
// With 8-byte pointers, this entry lies at byte 25 * 8 = 200. Writing the offset as a multiple of
// sizeof(void*) keeps the check right for 4-byte pointers too, where it is byte 100.
static_assert(offsetof(IPelmoraVtbl, put_WhiteBalanceGain) == 25 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_WhiteBalanceGain) == 26 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_Hue) == 27 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_Hue) == 28 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_Saturation) == 29 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_Saturation) == 30 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_Brightness) == 31 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_Brightness) == 32 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_ExpoTime) == 33 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_ExpoTime) == 34 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_ExpoAGain) == 35 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_ExpoAGain) == 36 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_LevelRange) == 37 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_LevelRange) == 38 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_Contrast) == 39 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_Contrast) == 40 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_Gamma) == 41 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_Gamma) == 42 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_Chrome) == 43 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_Chrome) == 44 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_VFlip) == 45 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_VFlip) == 46 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_HFlip) == 47 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_HFlip) == 48 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_Speed) == 49 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_Speed) == 50 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_MaxSpeed) == 51 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_HZ) == 52 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_HZ) == 53 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_Mode) == 54 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_Mode) == 55 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_ChromeCallback) == 56 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_ExpTimeRange) == 57 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_ExpoAGainRange) == 58 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_ResolutionNumber) == 59 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_Resolution) == 60 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_TempTint) == 61 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_TempTint) == 62 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_VignetAmountInt) == 63 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_VignetAmountInt) == 64 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_VignetMidPointInt) == 65 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_VignetMidPointInt) == 66 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, AwbOnce) == 67 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_AWBAuxRect) == 68 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_AWBAuxRect) == 69 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_AEAuxRect) == 70 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_AEAuxRect) == 71 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_MonoMode) == 72 * sizeof(void*));
// Position 73 is byte 584 with 8-byte pointers, and its getter at 130 is byte 1040. The checks
// hold such separated pairs in place.
static_assert(offsetof(IPelmoraVtbl, put_MaxAutoExpoTimeAGain) == 73 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_RealExpoTime) == 74 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_MaxBitDepth) == 75 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_BitDepth) == 76 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_BitDepth) == 77 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_Temperature) == 78 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_Temperature) == 79 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_Roi) == 80 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_Roi) == 81 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_FanSpeed) == 82 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_FanSpeed) == 83 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_TecEnable) == 84 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_TecEnable) == 85 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_ResolutionRatio) == 86 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_TecTarget) == 87 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_TecTarget) == 88 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_Field) == 89 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_PixelSize) == 90 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_FanMaxSpeed) == 91 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_FrameRate) == 92 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_Option) == 93 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_Option) == 94 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_Linear) == 95 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_Curve) == 96 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_ColorMatrix) == 97 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_InitWBGain) == 98 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_BlackBalance) == 99 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_BlackBalance) == 100 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, AbbOnce) == 101 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_ABBAuxRect) == 102 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_ABBAuxRect) == 103 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_PixelFormat) == 104 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_PixelFormat) == 105 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, FfcOnce) == 106 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_FfcFrames) == 107 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_FfcFrames) == 108 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, IoControl) == 109 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, DfcOnce) == 110 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_DfcFrames) == 111 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_DfcFrames) == 112 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_RealTime) == 113 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_RealTime) == 114 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, Flush) == 115 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_Negative) == 116 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_Negative) == 117 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_LEDState) == 118 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, read_EEPROM) == 119 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, write_EEPROM) == 120 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, read_UART) == 121 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, write_UART) == 122 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, DfcExport) == 123 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, DfcImport) == 124 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, FfcExport) == 125 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, FfcImport) == 126 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, read_Pipe) == 127 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, write_Pipe) == 128 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, feed_Pipe) == 129 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_MaxAutoExpoTimeAGain) == 130 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_MinAutoExpoTimeAGain) == 131 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_MinAutoExpoTimeAGain) == 132 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_AfParam) == 133 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_FinalSize) == 134 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_LevelRangeV2) == 135 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_LevelRangeV2) == 136 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_RawFormat) == 137 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, Trigger) == 138 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_ModelFlags) == 139 * sizeof(void*));
// The checks compare positions, not signatures: changing the long argument list of this entry
// would still pass here, yet break callers built against the former list.
static_assert(offsetof(IPelmoraVtbl, start) == 140 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, Stop) == 141 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, Close) == 142 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, Snap) == 143 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, Pause) == 144 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, PullImageV2) == 145 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, PullStillImageV2) == 146 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, PullPreviewDirect) == 147 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, pullaxstill) == 148 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, PullVideoRecord) == 149 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, PullStillRecord) == 150 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, ReleaseRecord) == 151 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, FreeRecord) == 152 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_RoiMode) == 153 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_RoiMode) == 154 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_DefaultColorMatrix) == 155 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_DefaultWBGain) == 156 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_RawFrameHook) == 157 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_HistogramCallback) == 158 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_Demosaic) == 159 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, ST4PlusGuide) == 160 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, ST4PlusGuideState) == 161 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_RateLimiterBypass) == 162 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_TriggerTiming) == 163 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, VenReqWrite31) == 164 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, VenReqBusy34) == 165 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, VenReqCommand35) == 166 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, DeviceReset) == 167 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, VenReqRead32) == 168 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, VenReqRead33) == 169 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, VenReq) == 170 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, VenReqCommandFE) == 171 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, query_TransportCapA) == 172 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, JtagLoad) == 173 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_FrameStatistics) == 174 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, query_TransportCapB) == 175 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_DeviceStatistics) == 176 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_DeviceIds) == 177 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, set_Name) == 178 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, query_Name) == 179 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, DumpSettings) == 180 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, pullimageV3) == 181 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, pullstillimageV3) == 182 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, query_Model) == 183 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, get_IspState) == 184 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, put_StoreRawFlag) == 185 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, Destroy) == 186 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, StartCamera) == 187 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, StopCamera) == 188 * sizeof(void*));
static_assert(offsetof(IPelmoraVtbl, SetStillMode) == 189 * sizeof(void*));
// The last entry starts at byte 190 * 8 = 1520 with 8-byte pointers and ends at 1528, which agrees
// with the size check. An appended entry needs a check after this one and a higher count.
static_assert(offsetof(IPelmoraVtbl, GrabStill) == 190 * sizeof(void*));

// Nothing but the table pointer may live here: the object header relies on each interface being
// exactly one pointer wide. A call such as h->vtbl->Stop(h) passes the same h as self. The table
// is const, so many objects can share one.
struct IPelmora {
    const IPelmoraVtbl* vtbl;
};

// Repeats for still images the size and resolution queries of the main table, which stand there at
// 3 to 6, 59 and 60. Here they follow each other directly, so the numbers for the resolution
// queries differ.
typedef struct IPelmoraStillImageVtbl {
    HRESULT (*QueryInterface)(IPelmoraStillImage* self, const PelmoraGuid* iid, void** out); // 0
    uint32_t (*AddRef)(IPelmoraStillImage* self);                                            // 1
    uint32_t (*Release)(IPelmoraStillImage* self);                                           // 2
    HRESULT (*put_StillSize)(IPelmoraStillImage* self, int32_t width, int32_t height);       // 3
    HRESULT (*get_StillSize)(IPelmoraStillImage* self, int32_t* width, int32_t* height);     // 4
    HRESULT (*put_eStillSize)(IPelmoraStillImage* self, uint32_t index);                     // 5
    HRESULT (*get_eStillSize)(IPelmoraStillImage* self, uint32_t* index);                    // 6
    // The count comes back in the HRESULT, as with get_ResolutionNumber in the main table.
    HRESULT (*get_StillResolutionNumber)(IPelmoraStillImage* self);                          // 7
    HRESULT (*get_StillResolution)
    (IPelmoraStillImage* self, uint32_t index, int32_t* width, int32_t* height); // 8
} IPelmoraStillImageVtbl;
// The checks begin at 3, so the order of the three COM entries before it has to be kept by hand.
// No total size is checked for this table either, so an appended entry needs its own line here.
static_assert(offsetof(IPelmoraStillImageVtbl, put_StillSize) == 3 * sizeof(void*));
static_assert(offsetof(IPelmoraStillImageVtbl, get_StillSize) == 4 * sizeof(void*));
static_assert(offsetof(IPelmoraStillImageVtbl, put_eStillSize) == 5 * sizeof(void*));
static_assert(offsetof(IPelmoraStillImageVtbl, get_eStillSize) == 6 * sizeof(void*));
static_assert(offsetof(IPelmoraStillImageVtbl, get_StillResolutionNumber) == 7 * sizeof(void*));
static_assert(offsetof(IPelmoraStillImageVtbl, get_StillResolution) == 8 * sizeof(void*));
// Its address lies one pointer after the start of the camera object, so a pointer to it must not
// be cast to IPelmora; QueryInterface is the way across.
struct IPelmoraStillImage {
    const IPelmoraStillImageVtbl* vtbl;
};

// Two text queries behind the COM entries. The serial number states its buffer size, 32 bytes, in
// the signature.
typedef struct IPelmoraSerialNumberVtbl {
    HRESULT (*QueryInterface)(IPelmoraSerialNumber* self, const PelmoraGuid* iid, void** out); // 0
    uint32_t (*AddRef)(IPelmoraSerialNumber* self);                                            // 1
    uint32_t (*Release)(IPelmoraSerialNumber* self);                                           // 2
    HRESULT (*get_SerialNumber)(IPelmoraSerialNumber* self, char serial[32]);                  // 3
    // Gives no buffer length at all, so the caller has to know how much may be written.
    HRESULT (*get_ModelName)(IPelmoraSerialNumber* self, char* text);                          // 4
} IPelmoraSerialNumberVtbl;
static_assert(offsetof(IPelmoraSerialNumberVtbl, get_SerialNumber) == 3 * sizeof(void*));
static_assert(offsetof(IPelmoraSerialNumberVtbl, get_ModelName) == 4 * sizeof(void*));
struct IPelmoraSerialNumber {
    const IPelmoraSerialNumberVtbl* vtbl;
};

// Holds settings that are kept apart from the main table; a caller reaches them by asking for
// IID_IPelmoraInternal.
typedef struct IPelmoraInternalVtbl {
    HRESULT (*QueryInterface)(IPelmoraInternal* self, const PelmoraGuid* iid, void** out); // 0
    uint32_t (*AddRef)(IPelmoraInternal* self);                                            // 1
    uint32_t (*Release)(IPelmoraInternal* self);                                           // 2
    HRESULT (*get_ResolutionParameter)(IPelmoraInternal* self, int32_t* a, int32_t* b);    // 3
    // The same two outputs as the entry before, but for a resolution given by index.
    HRESULT (*get_ResolutionParameterAt)
    (IPelmoraInternal* self, uint32_t index, int32_t* a, int32_t* b); // 4
    // The mode comes after the context pointer, unlike the usual ending in callback and ctx.
    HRESULT (*put_PipelineTriple)
    (IPelmoraInternal* self, PelmoraPipelineTripleCallback callback, void* ctx, int32_t mode); // 5
    // The trigger argument tells which exposure time is meant, and the getter at 7 needs the same
    // value to read it back.
    HRESULT (*put_ModeExpoTime)
    (IPelmoraInternal* self, int32_t trigger, uint32_t microseconds); // 6
    HRESULT (*get_ModeExpoTime)
    (IPelmoraInternal* self, int32_t trigger, uint32_t* microseconds);   // 7
    HRESULT (*put_PipelineMode)(IPelmoraInternal* self, int32_t value);  // 8
    HRESULT (*get_PipelineMode)(IPelmoraInternal* self, int32_t* value); // 9
} IPelmoraInternalVtbl;
// Three pointers come before this entry, so it lies at byte 24 with 8-byte pointers.
static_assert(offsetof(IPelmoraInternalVtbl, get_ResolutionParameter) == 3 * sizeof(void*));
static_assert(offsetof(IPelmoraInternalVtbl, get_ResolutionParameterAt) == 4 * sizeof(void*));
static_assert(offsetof(IPelmoraInternalVtbl, put_PipelineTriple) == 5 * sizeof(void*));
static_assert(offsetof(IPelmoraInternalVtbl, put_ModeExpoTime) == 6 * sizeof(void*));
static_assert(offsetof(IPelmoraInternalVtbl, get_ModeExpoTime) == 7 * sizeof(void*));
static_assert(offsetof(IPelmoraInternalVtbl, put_PipelineMode) == 8 * sizeof(void*));
static_assert(offsetof(IPelmoraInternalVtbl, get_PipelineMode) == 9 * sizeof(void*));
struct IPelmoraInternal {
    const IPelmoraInternalVtbl* vtbl;
};

// Stores and recalls numbered presets. Names are UTF-16, and records pass as untyped pointers, so
// the compiler cannot check that a caller's buffer has the right layout.
typedef struct IPelmoraPresetVtbl {
    HRESULT (*QueryInterface)(IPelmoraPreset* self, const PelmoraGuid* iid, void** out); // 0
    uint32_t (*AddRef)(IPelmoraPreset* self);                                            // 1
    uint32_t (*Release)(IPelmoraPreset* self);                                           // 2
    HRESULT (*get_PresetCount)(IPelmoraPreset* self);                                    // 3
    // Takes neither an index nor a buffer length; the caller gets no help from the signature on
    // how much is written.
    HRESULT (*get_PresetName)(IPelmoraPreset* self, char16_t* buffer);                   // 4
    HRESULT (*get_Preset)(IPelmoraPreset* self, int32_t index, void* record480);         // 5
    HRESULT (*SavePreset)(IPelmoraPreset* self, const char16_t* name);                   // 6
    HRESULT (*LoadPreset)(IPelmoraPreset* self, int32_t index);                          // 7
    // The index is unsigned here but signed in LoadPreset, so a -1 that stays -1 there becomes
    // 4294967295 here.
    HRESULT (*UpdatePreset)(IPelmoraPreset* self, uint32_t index);                       // 8
    // Count is a number of records and not of bytes. The record size is not passed, so both sides
    // must use the same one.
    HRESULT (*put_Presets)(IPelmoraPreset* self, const void* records, uint32_t count);   // 9
} IPelmoraPresetVtbl;
static_assert(offsetof(IPelmoraPresetVtbl, get_PresetCount) == 3 * sizeof(void*));
static_assert(offsetof(IPelmoraPresetVtbl, get_PresetName) == 4 * sizeof(void*));
static_assert(offsetof(IPelmoraPresetVtbl, get_Preset) == 5 * sizeof(void*));
static_assert(offsetof(IPelmoraPresetVtbl, SavePreset) == 6 * sizeof(void*));
static_assert(offsetof(IPelmoraPresetVtbl, LoadPreset) == 7 * sizeof(void*));
static_assert(offsetof(IPelmoraPresetVtbl, UpdatePreset) == 8 * sizeof(void*));
static_assert(offsetof(IPelmoraPresetVtbl, put_Presets) == 9 * sizeof(void*));
struct IPelmoraPreset {
    const IPelmoraPresetVtbl* vtbl;
};

// Tells the receiver that something changed, without saying to what: each function gets only self,
// so new values have to be fetched through the getters. All seven share one signature, so entries
// filled in the wrong order would compile.
typedef struct PelmoraImplCallbackVtbl {
    void (*OnExpoChanged)(PelmoraImplCallback* self);      // 0
    void (*OnTempTintChanged)(PelmoraImplCallback* self);  // 1
    void (*OnWbGainChanged)(PelmoraImplCallback* self);    // 2
    void (*OnChromeChanged)(PelmoraImplCallback* self);    // 3
    void (*OnBlackBalanceDone)(PelmoraImplCallback* self); // 4
    void (*OnFfcDone)(PelmoraImplCallback* self);          // 5
    void (*OnDfcDone)(PelmoraImplCallback* self);          // 6
} PelmoraImplCallbackVtbl;
// Checked from 0 because no COM entries precede the notifications here.
static_assert(offsetof(PelmoraImplCallbackVtbl, OnExpoChanged) == 0 * sizeof(void*));
static_assert(offsetof(PelmoraImplCallbackVtbl, OnTempTintChanged) == 1 * sizeof(void*));
static_assert(offsetof(PelmoraImplCallbackVtbl, OnWbGainChanged) == 2 * sizeof(void*));
static_assert(offsetof(PelmoraImplCallbackVtbl, OnChromeChanged) == 3 * sizeof(void*));
static_assert(offsetof(PelmoraImplCallbackVtbl, OnBlackBalanceDone) == 4 * sizeof(void*));
static_assert(offsetof(PelmoraImplCallbackVtbl, OnFfcDone) == 5 * sizeof(void*));
static_assert(offsetof(PelmoraImplCallbackVtbl, OnDfcDone) == 6 * sizeof(void*));
struct PelmoraImplCallback {
    const PelmoraImplCallbackVtbl* vtbl;
};

// Reads version texts into small buffers whose sizes differ: 16 bytes for the versions but 10 for
// the production date, so one shared buffer must have the larger size.
typedef struct IPelmoraVersionVtbl {
    HRESULT (*QueryInterface)(IPelmoraVersion* self, const PelmoraGuid* iid, void** out); // 0
    uint32_t (*AddRef)(IPelmoraVersion* self);                                            // 1
    uint32_t (*Release)(IPelmoraVersion* self);                                           // 2
    HRESULT (*get_FwVersion)(IPelmoraVersion* self, char version[16]);                    // 3
    HRESULT (*get_HwVersion)(IPelmoraVersion* self, char version[16]);                    // 4
    HRESULT (*get_ProductionDate)(IPelmoraVersion* self, char date[10]);                  // 5
    HRESULT (*get_FpgaVersion)(IPelmoraVersion* self, char version[16]);                  // 6
    // The only number among these queries; it needs a uint16_t, not a text buffer.
    HRESULT (*get_Revision)(IPelmoraVersion* self, uint16_t* revision);                   // 7
} IPelmoraVersionVtbl;
static_assert(offsetof(IPelmoraVersionVtbl, get_FwVersion) == 3 * sizeof(void*));
static_assert(offsetof(IPelmoraVersionVtbl, get_HwVersion) == 4 * sizeof(void*));
static_assert(offsetof(IPelmoraVersionVtbl, get_ProductionDate) == 5 * sizeof(void*));
static_assert(offsetof(IPelmoraVersionVtbl, get_FpgaVersion) == 6 * sizeof(void*));
static_assert(offsetof(IPelmoraVersionVtbl, get_Revision) == 7 * sizeof(void*));
struct IPelmoraVersion {
    const IPelmoraVersionVtbl* vtbl;
};

// Offers the two guide operations without the rest of the camera interface. In the main table they
// are at 160 and 161.
typedef struct IPelmoraST4Vtbl {
    HRESULT (*QueryInterface)(IPelmoraST4* self, const PelmoraGuid* iid, void** out);  // 0
    uint32_t (*AddRef)(IPelmoraST4* self);                                             // 1
    uint32_t (*Release)(IPelmoraST4* self);                                            // 2
    HRESULT (*ST4PlusGuide)(IPelmoraST4* self, uint32_t direction, uint32_t duration); // 3
    HRESULT (*ST4PlusGuideState)(IPelmoraST4* self);                                   // 4
} IPelmoraST4Vtbl;
// Positions count within this table alone, so 3 here and 160 in the main table name the same
// operation for different self pointers.
static_assert(offsetof(IPelmoraST4Vtbl, ST4PlusGuide) == 3 * sizeof(void*));
static_assert(offsetof(IPelmoraST4Vtbl, ST4PlusGuideState) == 4 * sizeof(void*));
struct IPelmoraST4 {
    const IPelmoraST4Vtbl* vtbl;
};

// The interface pointers at the head of every camera object, in base order:
// a companion finds the main interface by its fixed offset.
typedef struct PelmoraObjectHeader {
    // At offset 0, so the address of the object and that of its main interface are equal, and C
    // allows a cast between the two.
    IPelmora main;
    // With 8-byte pointers this lies at byte 8, so code that receives it as self steps back 8
    // bytes to find the main interface.
    IPelmoraStillImage stillImage;
    IPelmoraSerialNumber serialNumber;
    IPelmoraInternal internal;
    IPelmoraPreset preset;
    // Occupies a place like the others although no IID is declared for it, so it is not among the
    // interfaces a caller can ask for. Taking it out would move the version and ST4 interfaces.
    PelmoraImplCallback implCallback;
    IPelmoraVersion version;
    // The farthest from the start: 7 * 8 = 56 bytes with 8-byte pointers. Further object data can
    // follow the header, but nothing may be put between or before these members.
    IPelmoraST4 st4;
} PelmoraObjectHeader;
// These checks hold only while each interface struct is a single pointer. A second field in any of
// the first seven would move the ones after it and fail the build here.
static_assert(offsetof(PelmoraObjectHeader, main) == 0);
static_assert(offsetof(PelmoraObjectHeader, stillImage) == 1 * sizeof(void*));
static_assert(offsetof(PelmoraObjectHeader, serialNumber) == 2 * sizeof(void*));
static_assert(offsetof(PelmoraObjectHeader, internal) == 3 * sizeof(void*));
static_assert(offsetof(PelmoraObjectHeader, preset) == 4 * sizeof(void*));
static_assert(offsetof(PelmoraObjectHeader, implCallback) == 5 * sizeof(void*));
static_assert(offsetof(PelmoraObjectHeader, version) == 6 * sizeof(void*));
// A wrong distance would make a companion treat the wrong address as the main interface, which the
// type system cannot see after a cast; this is why each offset is pinned.
static_assert(offsetof(PelmoraObjectHeader, st4) == 7 * sizeof(void*));

// Declared here and defined once elsewhere, as extern requires. COM asks that a query for this id
// give the same pointer whichever interface of the object is asked, so that callers can compare
// identity.
extern const PelmoraGuid IID_IUnknown;
extern const PelmoraGuid IID_IPelmoraStillImage;
extern const PelmoraGuid IID_IPelmoraSerialNumber;
extern const PelmoraGuid IID_IPelmoraInternal;
extern const PelmoraGuid IID_IPelmoraPreset;
extern const PelmoraGuid IID_IPelmoraVersion;
extern const PelmoraGuid IID_IPelmoraST4;
// Identifies the main interface, so a caller holding a companion can get back to it through
// QueryInterface instead of computing offsets.
extern const PelmoraGuid IID_IPelmora;

#ifdef __cplusplus
} // extern "C"

namespace pelmora {
// Stands outside the C block because references and namespaces exist only in C++. QueryInterface
// receives the address of the caller's own GUID, which need not be one of the constants above, so
// ids have to be matched by content and not by address.
bool SameGuid(const PelmoraGuid& a, const PelmoraGuid& b);
} // namespace pelmora
#endif
