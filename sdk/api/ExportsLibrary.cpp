// ExportsLibrary: exported functions that need no open camera: identity, flags, enumeration, names.
#include "sdk/api/ApiTrace.h"
#include "sdk/api/CameraOpen.h"
#include "sdk/api/DeviceNodes.h"
#include "sdk/api/ExportMacros.h"
#include "sdk/api/FirmwareUpdater.h"
#include "sdk/api/GreyExpand.h"
#include "sdk/api/LibraryIdentity.h"
#include "sdk/api/Log.h"
#include "sdk/api/PelmoraExports.h"
#include "sdk/api/PelmoraInterface.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/TextConvert.h"
#include "sdk/api/camera/ImplGam.h"
#include "sdk/device/CameraName.h"
#include "sdk/device/FrameConversion.h"
#include "sdk/device/GuidePort.h"
#include "sdk/device/ModelTable.h"
#include "sdk/device/gige/GMngr.h"
#include "sdk/pipeline/ClarityFactor.h"
#include "sdk/pipeline/RawFrame.h"
#include "sdk/pipeline/WhiteBalance.h"
#include "sdk/platform/DeviceDirectory.h"

#include <chrono>
#include <cstring>
#include <thread>

using namespace pelmora;

namespace {

// Library-wide exports that take no camera handle: identity strings, private flags, device lists,
// access by id, the guide port and image helpers. Listing calls take a fresh list from EnumCameras
// and fill the caller's array from it, while the open calls end in OpenFirst or OpenInternal.
// Calls by id check their strings here and leave the device work to helpers. Several Dll names
// simply call their Pelmora counterpart, so a change to one shows in both.
constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    // The first character lands in the lowest byte, so 'Y','U','Y','2' gives 0x32595559. Going
    // through uint8_t keeps a negative char from spreading sign bits over the other bytes.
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

// Both arguments are handled as bit patterns, so the sign of either has no meaning. The result is
// 0 in every case.
PELMORA_EXPORT int32_t DllputPrivateFlag(int32_t value, int32_t mask)
{
    PutPrivateFlags(static_cast<uint32_t>(value), static_cast<uint32_t>(mask));
    return 0;
}

PELMORA_EXPORT int32_t DllgetPrivateFlag()
{
    return static_cast<int32_t>(PrivateFlags());
}

// Gives fixed defaults without asking a camera; a null output is skipped.
PELMORA_EXPORT int32_t DllGetDefAE(int32_t* expoTime, uint16_t* gain)
{
    if (expoTime)
        *expoTime = 350000;
    if (gain)
        *gain = 500;
    return 0;
}

PELMORA_EXPORT uint32_t Pelmora_EnumV2(PelmoraDeviceRecord* records)
{
    return CopyRecords(EnumCameras(false), records);
}
PELMORA_EXPORT uint32_t DllEnumV2(PelmoraDeviceRecord* records)
{
    return Pelmora_EnumV2(records);
}
PELMORA_EXPORT uint32_t DllEnumCamera(PelmoraDeviceRecord* records)
{
    return CopyRecords(EnumCameras(true), records);
}

PELMORA_EXPORT uint32_t Pelmora_EnumWithName(PelmoraDeviceRecord* records)
{
    std::vector<PelmoraDeviceRecord> list = EnumCameras(true);
    // Names are replaced in place. A camera whose name cannot be read or used stays in the list
    // with the display name it had, so the count does not depend on the names.
    for (PelmoraDeviceRecord& r : list) {
        char name[64] = {};
        if (ReadCameraName(r.id, name) != HrOk)
            continue;
        // strnlen stops at the buffer's end, so a name filling all 64 bytes without a terminator
        // is still read within bounds.
        const std::u16string wide = Utf16(std::string_view(name, strnlen(name, sizeof name)));
        // A name that is not valid text keeps the numbered display name.
        if (wide.find(u'\uFFFD') != std::u16string::npos || wide.empty())
            continue;
        // At most 63 units are copied, which leaves the last of the 64 for the terminator. A name
        // of 5 units fills 0 to 4, and the fill below clears 5 to 63 so that nothing of the old
        // display name remains.
        const size_t n = std::min<size_t>(wide.size(), 63);
        std::memcpy(r.displayName, wide.data(), n * sizeof(char16_t));
        std::fill(r.displayName + n, r.displayName + 64, u'\0');
    }
    return CopyRecords(list, records);
}

PELMORA_EXPORT uint32_t Pelmora_Enum(PelmoraDeviceRecord* records)
{
    const std::vector<PelmoraDeviceRecord> list = EnumCameras(false);
    const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(list.size()), kPelmoraMaxDevices);
    // A null array is a way to ask for the count alone, already limited to kPelmoraMaxDevices.
    if (records == nullptr)
        return n;
    // Filled field by field rather than copied whole, because the model pointer differs: the list
    // refers to a ModelRecord, while callers of this export receive a LegacyModelRecord.
    for (uint32_t i = 0; i < n; ++i) {
        std::memcpy(records[i].displayName, list[i].displayName, sizeof list[i].displayName);
        std::memcpy(records[i].id, list[i].id, sizeof list[i].id);
        if (const LegacyModelRecord* legacy =
                Models().LegacyFor(static_cast<const ModelRecord*>(list[i].model)))
            records[i].model = legacy;
    }
    return n;
}

PELMORA_EXPORT IPelmora* Pelmora_Open(const char16_t* id)
{
    if (TraceOn())
        ApiTrace("Pelmora_Open", "%s", Utf8(id).c_str());
    if (Empty(id))
        return OpenFirst(0);
    // Only a lone '$' or '@' selects OpenFirst; "$abc" goes whole to OpenInternal. Reading id[1]
    // is in bounds because Empty has already ruled out a string with no first character.
    if ((id[0] == u'$' || id[0] == u'@') && id[1] == 0)
        return OpenFirst(id[0]);
    return OpenInternal(id);
}

PELMORA_EXPORT IPelmora* DllOpen(const char16_t* id)
{
    return Pelmora_Open(id);
}

PELMORA_EXPORT IPelmora* Pelmora_OpenByIndex(uint32_t index)
{
    if (TraceOn())
        ApiTrace("Pelmora_OpenByIndex", "%u", index);
    // The index counts into a list taken now, not into one the caller fetched earlier, so it may
    // mean another camera if devices have come or gone since.
    const std::vector<PelmoraDeviceRecord> list = EnumCameras(false);
    if (index >= list.size())
        return nullptr;
    return OpenInternal(std::u16string(list[index].id, U16Length(list[index].id, 64)));
}

// Returns HrInvalidArg for an empty id, 0 if the replug fails and 1 otherwise. The 1 does not tell
// whether the later reopen or reset worked; those results are at most logged.
PELMORA_EXPORT int32_t Pelmora_Replug(const char16_t* id)
{
    if (TraceOn())
        ApiTrace("Pelmora_Replug", "%s", Utf8(id).c_str());
    if (Empty(id))
        return HrInvalidArg;
    // Exactly the camera the id names leaves and comes back on the bus.
    std::u16string_view text(id);
    // Drops a single leading mark, so "@abc" becomes "abc". The bare text serves both the replug
    // and the reopen below.
    if (!text.empty() && std::u16string_view(u"!@#$%&*").find(text[0]) != std::u16string_view::npos)
        text.remove_prefix(1);
    if (Failed(Devices().Replug(text, kCameraVendorId)))
        return 0;
    // Back on the bus, the camera is opened for a device reset alone: it comes back within a
    // few seconds, so it is tried until then rather than after a fixed wait.
    const std::u16string reopen = std::u16string(text) + u";updatefw";
    // A steady clock keeps the wait at three seconds even if the system time is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);
    IPelmora* h = nullptr;
    // The open comes first in the condition, so it is tried at least once and a success ends the
    // loop whatever the time. With 100 ms pauses that makes about 30 tries at most, fewer if each
    // open is slow.
    while ((h = OpenInternal(reopen)) == nullptr && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (h != nullptr) {
        if (TraceOn())
            LogPrintf("%s: device reset", "replug");
        const HRESULT hr = h->vtbl->put_Option(h, 34, 1);
        if (TraceOn())
            LogPrintf("%s: device reset, hr = 0x%08x", "replug", static_cast<uint32_t>(hr));
        // The handle was opened here and is not given to the caller, so it is closed whether or
        // not the option call succeeded.
        h->vtbl->Close(h);
    }
    return 1;
}

PELMORA_EXPORT int32_t DllReplug(const char16_t* id)
{
    return Pelmora_Replug(id);
}

// lines: up to 16 buffers of 256 UTF-16 units each; a null entry ends the array early.
PELMORA_EXPORT void DllDumpStack(const char16_t* id, char16_t** lines)
{
    if (Empty(id) || lines == nullptr)
        return;
    const std::vector<std::u16string> stack = DumpDeviceStack(id);
    // The limit is tested before lines[i] is read, so a full array needs no null entry after its
    // last buffer.
    for (size_t i = 0; i < stack.size() && i < kStackLines && lines[i] != nullptr; ++i) {
        // The extra unit carries the terminator: a line of 10 units copies 22 bytes.
        std::memcpy(lines[i], stack[i].c_str(), (stack[i].size() + 1) * sizeof(char16_t));
    }
}

PELMORA_EXPORT HRESULT Pelmora_put_Name(const char16_t* id, const char* name)
{
    if (TraceOn())
        ApiTrace("Pelmora_put_Name", "%s, %s", Utf8(id).c_str(), TraceText(name));
    // Has to precede the length test, which reads through name.
    if (name == nullptr)
        return HrPointer;
    // A name of 63 bytes passes and one of 64 is refused, which leaves room for the terminator in
    // the 64-byte buffer that Pelmora_get_Name takes. No more than 64 bytes are read, even if the
    // terminator is absent.
    if (Empty(id) || strnlen(name, 64) >= 64)
        return HrInvalidArg;
    return WriteCameraName(id, name);
}

PELMORA_EXPORT HRESULT DllputName(const char16_t* id, const char* name)
{
    return Pelmora_put_Name(id, name);
}

// The 64 in the parameter is not enforced by the language, which sees a plain pointer; the caller
// must supply that much room.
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
    // Enumeration and open reach the engine's cameras from now on; without a running engine
    // the source lists and opens nothing.
    InstallGigeCameraSource();
    // The callback and its context are captured by value because the engine calls the lambda after
    // this function has returned. What ctx points to must therefore outlive the call. A null
    // callback is allowed and the engine still starts.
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
// Needs no camera handle, unlike Pelmora_ST4PlusGuide; it acts on the port that DllST4Connect
// manages.
PELMORA_EXPORT int32_t DllST4PlusGuide(uint32_t direction, uint32_t duration)
{
    return GuidePortPulse(direction, duration);
}
PELMORA_EXPORT int32_t DllST4PlusGuideState()
{
    return GuidePortState();
}

// Works on an image in memory. The region is given by its four edges, not by a position and size
// as in Pelmora_calc_ClarityFactorV2.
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
    // Guards all three conversion routes below; since nothing is returned, refused input simply
    // leaves the output untouched.
    if (input == nullptr || output == nullptr || width <= 0 || height <= 0)
        return;
    // Both codes take the same route, which writes RGB24 whatever bitCount says; bitDepth is not
    // used either.
    if (fourcc == FourCC('Y', 'U', 'Y', '2') || fourcc == FourCC('Y', 'U', 'Y', 'V')) {
        ConvertYuv422ToRgb24(static_cast<const uint8_t*>(input), static_cast<uint8_t*>(output),
                             width, height);
        return;
    }
    // Grey data has no colour pattern to interpolate, so it is expanded directly and must be
    // caught before the raw route below.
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
    // The output is fixed at 24 bits per pixel; all else follows Pelmora_deBayerV2.
    Pelmora_deBayerV2(fourcc, width, height, input, output, bitDepth, 24);
}

PELMORA_EXPORT HRESULT Pelmora_Update(const char16_t* id, const char16_t* file,
                                      PelmoraProgressCallback progress, void* ctx)
{
    if (TraceOn())
        ApiTrace("Pelmora_Update", "%s, %s, %p, %p", Utf8(id).c_str(), Utf8(file).c_str(),
                 reinterpret_cast<void*>(progress), ctx);
    // Null and empty strings get different errors, and null must be ruled out first because the
    // next test reads the first character of each. A null progress callback is not refused here
    // but passed on.
    if (id == nullptr || file == nullptr)
        return HrPointer;
    if (id[0] == 0 || file[0] == 0)
        return HrInvalidArg;
    return UpdateFirmware(id, file, progress, ctx);
}
