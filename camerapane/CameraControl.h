// CameraControl: the camera interface the pane's panels drive. For an SDK camera it forwards
// to the SDK's camera object; a video device maps what it can onto its own controls. Every
// call answers with an HRESULT; what a camera cannot do answers E_NOTIMPL.
#pragma once

#include <cstdint>

namespace CameraResult {
inline constexpr int32_t Ok = 0;
inline constexpr int32_t False = 1;
inline constexpr int32_t NotImpl = int32_t(0x80004001u);
inline constexpr int32_t NoInterface = int32_t(0x80004002u);
inline constexpr int32_t InvalidArg = int32_t(0x80070057u);
inline constexpr int32_t Pointer = int32_t(0x80004003u);
inline constexpr int32_t Unexpected = int32_t(0x8000FFFFu);
inline constexpr int32_t Fail = int32_t(0x80004005u);
} // namespace CameraResult

inline bool Succeeded(int32_t hr)
{
    return hr >= 0;
}

// Camera options the panels read or write (get_Option / put_Option).
namespace CameraOption {
inline constexpr uint32_t AutoExposurePolicy = 16;
inline constexpr uint32_t AutoExposureThreshold = 41;
inline constexpr uint32_t FocusPosition = 36;
inline constexpr uint32_t FocusMotor = 37;
inline constexpr uint32_t FocusStatus = 39;
// Image format: bit depth, binning, rotation and the raw pixel format.
inline constexpr uint32_t BitDepth = 6;
inline constexpr uint32_t Binning = 23;
inline constexpr uint32_t Rotate = 24;
inline constexpr uint32_t PixelFormat = 26;
inline constexpr uint32_t Denoise = 53;
// Cooling and heating: fan speed, TEC on/off, TEC target (tenths of a degree Celsius), the
// TEC's present and highest voltage, the heater's highest level and its level.
inline constexpr uint32_t Fan = 7;
inline constexpr uint32_t Tec = 8;
inline constexpr uint32_t TecTarget = 15;
inline constexpr uint32_t TecVoltage = 32;
inline constexpr uint32_t TecVoltageMax = 33;
inline constexpr uint32_t HeatMax = 54;
inline constexpr uint32_t Heat = 55;
// Flat-field and dark-field correction state words.
inline constexpr uint32_t FlatField = 27;
inline constexpr uint32_t DarkField = 29;
} // namespace CameraOption

// Camera properties of a video device, numbered as the panels ask for them.
namespace VideoDeviceProperty {
inline constexpr int32_t Exposure = 4;
inline constexpr int32_t LowLightCompensation = 19;
} // namespace VideoDeviceProperty

// Picture controls of a video device, numbered as the panels ask for them.
namespace VideoProcAmpProperty {
inline constexpr int32_t Brightness = 0;
inline constexpr int32_t Contrast = 1;
inline constexpr int32_t Hue = 2;
inline constexpr int32_t Saturation = 3;
inline constexpr int32_t Sharpness = 4;
inline constexpr int32_t Gamma = 5;
} // namespace VideoProcAmpProperty

// Value and capability flags of a video device's controls.
namespace VideoDeviceFlags {
inline constexpr int32_t Auto = 0x1;
inline constexpr int32_t Manual = 0x2;
} // namespace VideoDeviceFlags

// The focus motor's range: steps, its travel in micrometres and the autofocus zones.
struct AfParam {
    int32_t maximum = 0;
    int32_t minimum = 0;
    int32_t defaultValue = 0;
    int32_t maximumMicrons = 0;
    int32_t minimumMicrons = 0;
    int32_t zoneColumns = 0;
    int32_t zoneRows = 0;
};
static_assert(sizeof(AfParam) == 28);

class CameraControl {
public:
    using NotifyCallback = void (*)(void* context);
    using TempTintCallback = void (*)(int32_t temperature, int32_t tint, void* context);
    using WbGainCallback = void (*)(const int32_t gain[3], void* context);
    // One histogram of the next frame: four 256-bin tables as fractions of the pixels (grey,
    // red, green, blue) and whether the frame was grey (then all four tables are equal).
    using HistogramCallback = void (*)(const float* histA, const float* histR, const float* histG,
                                       const float* histB, int32_t mono, void* context);

    virtual ~CameraControl() = default;

    // Exposure (microseconds) and analog gain (percent, 100 = unity).
    virtual int32_t get_ExpTimeRange(uint32_t* minimum, uint32_t* maximum, uint32_t* defaultValue);
    virtual int32_t get_ExpoAGainRange(uint16_t* minimum, uint16_t* maximum,
                                       uint16_t* defaultValue);
    virtual int32_t get_ExpoTime(uint32_t* microseconds);
    virtual int32_t get_RealExpoTime(uint32_t* microseconds);
    virtual int32_t put_ExpoTime(uint32_t microseconds);
    virtual int32_t get_ExpoAGain(uint16_t* percent);
    virtual int32_t put_ExpoAGain(uint16_t percent);
    virtual int32_t get_AutoExpoEnable(int32_t* mode);
    virtual int32_t put_AutoExpoEnable(int32_t mode);
    virtual int32_t get_AutoExpoTarget(uint16_t* target);
    virtual int32_t put_AutoExpoTarget(uint16_t target);
    // Called on the camera's own thread after auto exposure changed exposure or gain; a null
    // callback removes it.
    virtual int32_t put_ExpoCallback(NotifyCallback callback, void* context);

    virtual int32_t get_Option(uint32_t option, int32_t* value);
    virtual int32_t put_Option(uint32_t option, int32_t value);
    // The auto-exposure limits: time in microseconds, gain in percent.
    virtual int32_t put_MaxAutoExpoTimeAGain(uint32_t microseconds, uint16_t gain);
    virtual int32_t put_VignetEnable(int32_t on);
    // The fan's highest speed, or a failure when the camera has no fan. The speed, the TEC
    // switch and its target are the options Fan, Tec and TecTarget.
    virtual int32_t get_FanMaxSpeed();

    // Orientation.
    virtual int32_t get_HFlip(int32_t* flip);
    virtual int32_t put_HFlip(int32_t flip);
    virtual int32_t get_VFlip(int32_t* flip);
    virtual int32_t put_VFlip(int32_t flip);

    // White balance: temperature/tint or RGB gains, one-shot balance.
    virtual int32_t get_TempTint(int32_t* temperature, int32_t* tint);
    virtual int32_t put_TempTint(int32_t temperature, int32_t tint);
    virtual int32_t get_WhiteBalanceGain(int32_t gain[3]);
    virtual int32_t put_WhiteBalanceGain(const int32_t gain[3]);
    virtual int32_t AwbOnce(TempTintCallback callback, void* context);
    virtual int32_t AwbInit(WbGainCallback callback, void* context);
    // White-balance range of a video device (minimum, maximum, step, default, capability
    // flags: 0x1 automatic, 0x2 manual).
    virtual int32_t getRange_WhiteBalance(int32_t* minimum, int32_t* maximum, int32_t* step,
                                          int32_t* defaultValue, int32_t* flags);
    // Value flags of a video device's controls: 0x1 automatic, 0x2 manual.
    virtual int32_t get_WhiteBalance(int32_t* value, int32_t* flags);
    virtual int32_t put_WhiteBalance(int32_t value, int32_t flags);

    // A video device's exposure (the base-2 logarithm of the time in seconds) and gain
    // (the device's own units), with ranges as getRange_WhiteBalance gives them.
    virtual int32_t getRange_Exposure(int32_t* minimum, int32_t* maximum, int32_t* step,
                                      int32_t* defaultValue, int32_t* flags);
    virtual int32_t get_Exposure(int32_t* value, int32_t* flags);
    virtual int32_t put_Exposure(int32_t value, int32_t flags);
    virtual int32_t getRange_Gain(int32_t* minimum, int32_t* maximum, int32_t* step,
                                  int32_t* defaultValue, int32_t* flags);
    virtual int32_t get_Gain(int32_t* value, int32_t* flags);
    virtual int32_t put_Gain(int32_t value, int32_t flags);
    // A video device's camera properties by number (VideoDeviceProperty).
    virtual int32_t getRange_CameraProperty(int32_t property, int32_t* minimum, int32_t* maximum,
                                            int32_t* step, int32_t* defaultValue, int32_t* flags);
    virtual int32_t get_CameraProperty(int32_t property, int32_t* value, int32_t* flags);
    virtual int32_t put_CameraProperty(int32_t property, int32_t value, int32_t flags);

    // Colour adjustments of an SDK camera's picture: hue -180..180, saturation 0..255,
    // brightness -64..64, contrast -100..100, gamma 20..180 (100 is linear).
    virtual int32_t get_Hue(int32_t* hue);
    virtual int32_t put_Hue(int32_t hue);
    virtual int32_t get_Saturation(int32_t* saturation);
    virtual int32_t put_Saturation(int32_t saturation);
    virtual int32_t get_Brightness(int32_t* brightness);
    virtual int32_t put_Brightness(int32_t brightness);
    virtual int32_t get_Contrast(int32_t* contrast);
    virtual int32_t put_Contrast(int32_t contrast);
    virtual int32_t get_Gamma(int32_t* gamma);
    virtual int32_t put_Gamma(int32_t gamma);
    // The picture as its negative (SDK and network cameras).
    virtual int32_t get_Negative(int32_t* on);
    virtual int32_t put_Negative(int32_t on);
    // The focus motor's range (options FocusPosition and FocusMotor move it).
    virtual int32_t get_AfParam(AfParam* param);
    // A video device's picture controls by number (VideoProcAmpProperty), with ranges as
    // getRange_WhiteBalance gives them.
    virtual int32_t getRange_ProcAmp(int32_t property, int32_t* minimum, int32_t* maximum,
                                     int32_t* step, int32_t* defaultValue, int32_t* flags);
    virtual int32_t get_ProcAmp(int32_t property, int32_t* value, int32_t* flags);
    virtual int32_t put_ProcAmp(int32_t property, int32_t value, int32_t flags);

    // Mains frequency for anti-flicker of an SDK camera: 0 60 Hz, 1 50 Hz, 2 DC.
    virtual int32_t get_HZ(int32_t* frequency);
    virtual int32_t put_HZ(int32_t frequency);
    // A video device's power-line frequency, with its range as getRange_WhiteBalance gives it:
    // 0 off (DC), 1 50 Hz, 2 60 Hz.
    virtual int32_t getRange_PowerlineFrequency(int32_t* minimum, int32_t* maximum, int32_t* step,
                                                int32_t* defaultValue, int32_t* flags);
    virtual int32_t get_PowerlineFrequency(int32_t* value, int32_t* flags);
    virtual int32_t put_PowerlineFrequency(int32_t value, int32_t flags);

    // Flat-field and dark-field correction frames (options 27 and 29 switch them and set the
    // frames to average): capture one now, or write and read it as a file (UTF-16 path).
    virtual int32_t FfcOnce();
    virtual int32_t DfcOnce();
    virtual int32_t FfcImport(const char16_t* path);
    virtual int32_t FfcExport(const char16_t* path);
    virtual int32_t DfcImport(const char16_t* path);
    virtual int32_t DfcExport(const char16_t* path);

    // Colour or grey output.
    virtual int32_t get_Chrome(int32_t* mono);
    virtual int32_t put_Chrome(int32_t mono);
    // Speed, bin or skip sampling and the per-channel black offsets.
    virtual int32_t get_Speed(uint16_t* level);
    virtual int32_t put_Speed(uint16_t level);
    virtual int32_t get_MaxSpeed(); // the largest level, or a failure
    virtual int32_t get_Mode(int32_t* skip);
    virtual int32_t put_Mode(int32_t skip);
    virtual int32_t get_MaxBitDepth(); // the largest sample depth, or a failure
    virtual int32_t get_BlackBalance(uint16_t offset[3]);
    virtual int32_t put_BlackBalance(const uint16_t offset[3]);
    using BlackBalanceCallback = void (*)(const uint16_t offset[3], void* context);
    virtual int32_t AbbOnce(BlackBalanceCallback callback, void* context);

    // Resolutions and region of interest.
    virtual int32_t get_ResolutionNumber();
    virtual int32_t get_Resolution(uint32_t index, int32_t* width, int32_t* height);
    virtual int32_t get_eSize(uint32_t* index);
    virtual int32_t put_eSize(uint32_t index);
    virtual int32_t get_Size(int32_t* width, int32_t* height);
    virtual int32_t get_Roi(uint32_t* x, uint32_t* y, uint32_t* width, uint32_t* height);
    virtual int32_t put_Roi(uint32_t x, uint32_t y, uint32_t width, uint32_t height);

    // Histogram and level range.
    virtual int32_t GetHistogram(HistogramCallback callback, void* context);
    virtual int32_t get_LevelRange(uint16_t low[4], uint16_t high[4]);
    virtual int32_t put_LevelRange(const uint16_t low[4], const uint16_t high[4]);
    virtual int32_t LevelRangeAuto();

    // Live histograms: four blocks of 256 values (grey, red, green, blue) on the camera's
    // thread; mode 3 every processed frame, 0 (or a null callback) none.
    using HistogramBlocksCallback = void (*)(const float* const blocks[4], void* context);
    virtual int32_t put_HistogramCallback(HistogramBlocksCallback callback, void* context,
                                          int32_t mode);
    // Called on the camera's thread when the colour/grey state changed.
    virtual int32_t put_ChromeCallback(NotifyCallback callback, void* context);
    // Level range with its mode word (0 manual, 1 once, 2 continuous, 0xFFFE off); null
    // arrays leave the levels alone.
    virtual int32_t get_LevelRangeV2(uint16_t* mode, uint16_t low[4], uint16_t high[4]);
    virtual int32_t put_LevelRangeV2(uint16_t mode, const uint16_t* low, const uint16_t* high);
    virtual int32_t get_RawFormat(uint32_t* fourcc, uint32_t* bitDepth);

    // Parameter presets kept by the camera; get_PresetCount is negative when the camera keeps
    // none. Records are 480 bytes (PresetRecord).
    virtual int32_t get_PresetCount();
    virtual int32_t get_PresetModel(char16_t name[64]);
    virtual int32_t get_Preset(int32_t index, void* record480);
    virtual int32_t AddPreset(const char16_t* name);
    virtual int32_t ApplyPreset(int32_t index); // -1: factory settings
    virtual int32_t UpdatePreset(int32_t index);
    virtual int32_t put_Presets(const void* records480, uint32_t count);

    // Settings and identity of an SDK camera. The production date is digits, year first, in a
    // buffer of 64 bytes; E_NOINTERFACE when the camera has no version interface.
    virtual int32_t get_ProductionDate(char date[64]);
    // Bytes of the camera's EEPROM; the count read, or a negative result.
    virtual int32_t read_EEPROM(uint32_t address, uint8_t* buffer, uint32_t length);
    // Writes the camera's settings store: "*" into its EEPROM, any other text to that file
    // (JSON for a ".json" name, INI otherwise). E_NOTIMPL when the camera keeps no store.
    virtual int32_t ExportSettings(const char* target);
    // 1 when the camera's frames pass through its own image processor (GigE cameras that have
    // one), else 0.
    virtual int32_t QueryIspState();
    // Still resolutions a camera offers besides its preview resolutions: their number (0 or a
    // failure when it has none), each size, and the one a still is taken at.
    virtual int32_t get_StillResolutionNumber();
    virtual int32_t get_StillResolution(uint32_t index, int32_t* width, int32_t* height);
    virtual int32_t get_eStillSize(uint32_t* index);
    virtual int32_t put_eStillSize(uint32_t index);
    virtual int32_t get_StillSize(int32_t* width, int32_t* height);

    // A network camera's parameters by id and its device record (1672 bytes, null when the
    // camera has none).
    virtual int32_t get_Para(uint32_t id, int32_t* value);
    virtual int32_t put_Para(uint32_t id, int32_t value);
    virtual const void* get_Device();

    // One raw USB vendor request (service work): direction 0 sends data to the camera, any
    // other reads from it; obscure is the SDK's mask flag.
    virtual int32_t VenReq(int32_t obscure, int32_t request, int32_t direction, int32_t index,
                           int32_t value, void* data, int32_t length, uint32_t* transferred);

    // Triggered capture (SdkCameraControlTrigger.cpp): a software trigger of count frames
    // (0 stops, 0xffff runs on), the IO lines (odd types read into *in, even types write out),
    // the exposure kept per mode (trigger true: the trigger mode's), the watchdog timing and
    // whether the transport asks for one trigger per frame (S_OK yes).
    virtual int32_t Trigger(uint16_t count);
    virtual int32_t IoControl(uint32_t line, uint32_t type, int32_t out, int32_t* in);
    virtual int32_t put_ModeExpoTime(bool trigger, uint32_t microseconds);
    virtual int32_t get_ModeExpoTime(bool trigger, uint32_t* microseconds);
    virtual int32_t get_TriggerTiming(int32_t* percent, int32_t* addMs, int32_t* minExtraMs);
    virtual int32_t query_TransportCapB();
};

// Whether get_RawFormat's FourCC is a raw sensor format: a Bayer mosaic or raw mono.
bool IsRawFourCc(uint32_t fourcc);
