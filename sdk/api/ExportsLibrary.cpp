// ExportsLibrary: exported functions that need no open camera: identity, flags, enumeration, names.
#include "sdk/api/ApiTrace.h"
#include "sdk/api/ExportMacros.h"
#include "sdk/api/GreyExpand.h"
#include "sdk/api/LibraryIdentity.h"
#include "sdk/api/PelmoraExports.h"
#include "sdk/api/PelmoraInterface.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/TextConvert.h"
#include "sdk/device/CameraName.h"
#include "sdk/device/FrameConversion.h"
#include "sdk/device/GuidePort.h"
#include "sdk/device/ModelTable.h"
#include "sdk/device/gige/GMngr.h"
#include "sdk/pipeline/ClarityFactor.h"
#include "sdk/pipeline/RawFrame.h"
#include "sdk/pipeline/WhiteBalance.h"
#include "sdk/platform/DeviceDirectory.h"

#include <cstring>

using namespace pelmora;

namespace {

constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

bool Empty(const char16_t* s)
{
    return s == nullptr || s[0] == 0;
}

} // namespace

PELMORA_EXPORT const char16_t* Pelmora_Version()
{
    return kVersionWide;
}
PELMORA_EXPORT const char* DllVersion()
{
    return kVersionText;
}
PELMORA_EXPORT const char* DllPrefix()
{
    return kPrefix;
}
PELMORA_EXPORT const char16_t* DllCompany()
{
    return kBrandCompany;
}
PELMORA_EXPORT const char16_t* DllCamName()
{
    return kBrandCameraName;
}
PELMORA_EXPORT const char16_t* DllMmgrName()
{
    return kBrandCameraName;
}
PELMORA_EXPORT void DllAppName(const char* name)
{
    SetApplicationName(name);
}

PELMORA_EXPORT int32_t DllputPrivateFlag(int32_t value, int32_t mask)
{
    PutPrivateFlags(static_cast<uint32_t>(value), static_cast<uint32_t>(mask));
    return 0;
}

PELMORA_EXPORT int32_t DllgetPrivateFlag()
{
    return static_cast<int32_t>(PrivateFlags());
}

PELMORA_EXPORT int32_t DllGetDefAE(int32_t* expoTime, uint16_t* gain)
{
    if (expoTime)
        *expoTime = 350000;
    if (gain)
        *gain = 500;
    return 0;
}

// Camera sources (kernel driver, USB devices, GigE) join in a later stage of
// the library; until then no camera is found and nothing is opened.
PELMORA_EXPORT uint32_t Pelmora_EnumV2(PelmoraDeviceRecord*)
{
    return 0;
}
PELMORA_EXPORT uint32_t DllEnumV2(PelmoraDeviceRecord*)
{
    return 0;
}
PELMORA_EXPORT uint32_t DllEnumCamera(PelmoraDeviceRecord*)
{
    return 0;
}
PELMORA_EXPORT uint32_t Pelmora_EnumWithName(PelmoraDeviceRecord*)
{
    return 0;
}
PELMORA_EXPORT uint32_t Pelmora_Enum(PelmoraDeviceRecord*)
{
    return 0;
}

PELMORA_EXPORT IPelmora* Pelmora_Open(const char16_t* id)
{
    if (TraceOn())
        ApiTrace("Pelmora_Open", "%s", Utf8(id).c_str());
    return nullptr;
}

PELMORA_EXPORT IPelmora* DllOpen(const char16_t* id)
{
    return Pelmora_Open(id);
}

PELMORA_EXPORT IPelmora* Pelmora_OpenByIndex(uint32_t index)
{
    if (TraceOn())
        ApiTrace("Pelmora_OpenByIndex", "%u", index);
    return nullptr;
}

PELMORA_EXPORT int32_t Pelmora_Replug(const char16_t* id)
{
    if (TraceOn())
        ApiTrace("Pelmora_Replug", "%s", Utf8(id).c_str());
    if (Empty(id))
        return HrInvalidArg;
    // Exactly the camera the id names leaves and comes back on the bus.
    std::u16string_view text(id);
    if (!text.empty() && std::u16string_view(u"!@#$%&*").find(text[0]) != std::u16string_view::npos)
        text.remove_prefix(1);
    return Succeeded(Devices().Replug(text, kCameraVendorId)) ? 1 : 0;
}

PELMORA_EXPORT int32_t DllReplug(const char16_t* id)
{
    return Pelmora_Replug(id);
}

PELMORA_EXPORT void DllDumpStack(const char16_t*, char16_t**) {}

PELMORA_EXPORT HRESULT Pelmora_put_Name(const char16_t* id, const char* name)
{
    if (TraceOn())
        ApiTrace("Pelmora_put_Name", "%s, %s", Utf8(id).c_str(), TraceText(name));
    if (name == nullptr)
        return HrPointer;
    if (Empty(id) || strnlen(name, 64) >= 64)
        return HrInvalidArg;
    return WriteCameraName(id, name);
}

PELMORA_EXPORT HRESULT DllputName(const char16_t* id, const char* name)
{
    return Pelmora_put_Name(id, name);
}

PELMORA_EXPORT HRESULT Pelmora_get_Name(const char16_t* id, char name[64])
{
    if (name == nullptr)
        return HrPointer;
    if (Empty(id))
        return HrInvalidArg;
    return ReadCameraName(id, name);
}

PELMORA_EXPORT HRESULT DllgetName(const char16_t* id, char name[64])
{
    return Pelmora_get_Name(id, name);
}

PELMORA_EXPORT const ModelRecord* Pelmora_get_Model(uint16_t vendorId, uint16_t productId)
{
    return Models().GetModel(vendorId, productId);
}

// Starts the GigE engine; the callback hears of every newly found camera (on
// the engine's thread).
PELMORA_EXPORT HRESULT DllGigeEnable(PelmoraNotifyCallback callback, void* ctx)
{
    return gige::gige_init([callback, ctx] {
        if (callback != nullptr)
            callback(ctx);
    });
}

// The stand-alone guide port: an ST4 camera opened for guiding, or the HID accessory.
PELMORA_EXPORT int32_t DllST4Connect(int32_t connect)
{
    return GuidePortConnect(connect);
}
PELMORA_EXPORT int32_t DllST4PlusGuide(uint32_t direction, uint32_t duration)
{
    return GuidePortPulse(direction, duration);
}
PELMORA_EXPORT int32_t DllST4PlusGuideState()
{
    return GuidePortState();
}

PELMORA_EXPORT int32_t DllAwbOnce(void* data, int32_t width, int32_t height, int32_t left,
                                  int32_t top, int32_t right, int32_t bottom, int32_t bitDepth)
{
    return pel::AwbOnceBitmap(static_cast<uint8_t*>(data), width, height, left, top, right, bottom,
                              bitDepth);
}

PELMORA_EXPORT double Pelmora_calc_ClarityFactorV2(const void* image, int32_t bits, int32_t width,
                                                   int32_t height, int32_t left, int32_t top,
                                                   int32_t windowWidth, int32_t windowHeight)
{
    // Negative sizes or positions read as huge unsigned values, which the
    // measure refuses as lying outside the image.
    return pel::CalcClarityFactor(image, bits, static_cast<uint32_t>(width),
                                  static_cast<uint32_t>(height), static_cast<uint32_t>(left),
                                  static_cast<uint32_t>(top), static_cast<uint32_t>(windowWidth),
                                  static_cast<uint32_t>(windowHeight));
}

PELMORA_EXPORT double Pelmora_calc_ClarityFactor(const void* image, int32_t bits, uint32_t width,
                                                 uint32_t height)
{
    return pel::CalcClarityFactorCentred(image, bits, width, height);
}

PELMORA_EXPORT void Pelmora_deBayerV2(uint32_t fourcc, int32_t width, int32_t height,
                                      const void* input, void* output, uint8_t bitDepth,
                                      uint8_t bitCount)
{
    if (input == nullptr || output == nullptr || width <= 0 || height <= 0)
        return;
    if (fourcc == FourCC('Y', 'U', 'Y', '2') || fourcc == FourCC('Y', 'U', 'Y', 'V')) {
        ConvertYuv422ToRgb24(static_cast<const uint8_t*>(input), static_cast<uint8_t*>(output),
                             width, height);
        return;
    }
    if (fourcc == FourCC('M', 'O', 'N', 'O') || fourcc == FourCC('Y', 'Y', 'Y', 'Y')) {
        ExpandGrey(input, output, width, height, bitDepth, bitCount);
        return;
    }
    // The export has no result; an unsupported depth or count writes nothing.
    pel::DeBayerRaw(fourcc, width, height, input, output, bitDepth, bitCount);
}

PELMORA_EXPORT void Pelmora_deBayer(uint32_t fourcc, int32_t width, int32_t height,
                                    const void* input, void* output, uint8_t bitDepth)
{
    Pelmora_deBayerV2(fourcc, width, height, input, output, bitDepth, 24);
}

PELMORA_EXPORT HRESULT Pelmora_Update(const char16_t* id, const char16_t* file,
                                      PelmoraProgressCallback progress, void* ctx)
{
    if (TraceOn())
        ApiTrace("Pelmora_Update", "%s, %s, %p, %p", Utf8(id).c_str(), Utf8(file).c_str(),
                 reinterpret_cast<void*>(progress), ctx);
    if (id == nullptr || file == nullptr)
        return HrPointer;
    if (id[0] == 0 || file[0] == 0)
        return HrInvalidArg;
    return HrNotImpl; // the camera to update cannot be opened yet
}
