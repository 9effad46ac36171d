// Start and stop of the capture library and its device list.
#include "platform/tesvik/Tesvik.h"

#include "platform/tesvik/LiveOverlay.h"
#include "platform/tesvik/SdkDeviceRecord.h"
#include "platform/tesvik/TesvikLibrary.h"
#include "platform/tesvik/Utf8Path.h"
#include "platform/tesvik/V4l2Source.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::u16string CopyText(const char16_t* text)
{
    return text ? std::u16string(text) : std::u16string();
}

// A device list handed out: the entries and the texts they point into.
struct DeviceList {
    std::vector<std::u16string> texts;
    std::vector<CaptureDevice> entries;
};

struct Library {
    std::mutex mutex;
    TesvikState state;
    std::u16string company, product, version, sdkLibrary, networkLibrary;
    void* sdk = nullptr; // the SDK the program has loaded; never closed here
    PfnSdkEnumV2 sdkEnum = nullptr;
    SdkCameraApi camera;
    NetworkApi network;
    bool networkCameras = false;
    TesvikMessages messages;
    TesvikPoster poster = nullptr;
    bool uvcDevices = false;
    bool rgbGain = false;
    void (*triggerFrame)() = nullptr;
    std::map<CaptureDevice*, std::unique_ptr<DeviceList>> lists;
};

Library& Lib()
{
    static Library lib;
    return lib;
}

// Device names of the kernel are UTF-8.
std::u16string Utf16(const std::string& s)
{
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = c;
        size_t n = 1;
        if (c >= 0xE0 && i + 2 < s.size()) {
            cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            n = 3;
        } else if (c >= 0xC0 && i + 1 < s.size()) {
            cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
            n = 2;
        }
        out.push_back(cp > 0xFFFF ? u'?' : char16_t(cp));
        i += n;
    }
    return out;
}

// A GigE camera was found: the program lists its cameras again.
void OnGigeCameraFound(void*)
{
    Library& lib = Lib();
    TesvikPoster poster = nullptr;
    uint64_t window = 0;
    uint32_t message = 0;
    {
        std::lock_guard lock(lib.mutex);
        poster = lib.poster;
        window = lib.state.notifyWindow;
        message = lib.state.msgDeviceChange;
    }
    if (poster && window && message)
        poster(window, message, 0, 0);
}

// The SDK sees GigE cameras only once its GigE engine runs; it is started once per process.
void EnableGige(void* sdk)
{
    using PfnGigeEnable = int32_t (*)(void (*)(void*), void*);
    static std::once_flag once;
    auto enable = reinterpret_cast<PfnGigeEnable>(dlsym(sdk, "DllGigeEnable"));
    if (enable)
        std::call_once(once, [enable] { enable(&OnGigeCameraFound, nullptr); });
}

// Binds the SDK's enumeration through the library the program already loaded.
void BindSdk(Library& lib)
{
    lib.sdkEnum = nullptr;
    lib.camera = SdkCameraApi{};
    if (lib.sdkLibrary.empty())
        return;
    lib.sdk = dlopen(TesvikUtf8(lib.sdkLibrary).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!lib.sdk)
        return;
    auto prefixFn = reinterpret_cast<const char* (*)()>(dlsym(lib.sdk, "DllPrefix"));
    const char* prefix = prefixFn ? prefixFn() : nullptr;
    if (!prefix)
        return;
    char name[256];
    std::snprintf(name, sizeof name, "%s_%s", prefix, "EnumV2");
    lib.sdkEnum = reinterpret_cast<PfnSdkEnumV2>(dlsym(lib.sdk, name));
    BindSdkCameraApi(lib.sdk, lib.camera);
}

std::vector<std::string> NetworkCameraAddresses()
{
    std::vector<std::string> out;
    const char* text = std::getenv("VARNEST_CAMERAS");
    if (!text)
        return out;
    std::string current;
    for (const char* p = text;; ++p) {
        if (*p == 0 || *p == ' ' || *p == '\t' || *p == '\n') {
            if (!current.empty())
                out.push_back(current);
            current.clear();
            if (*p == 0)
                break;
        } else {
            current.push_back(*p);
        }
    }
    return out;
}

// Keeps what the record says the library needs, and binds the SDK.
void InitLocked(Library& lib, const TesvikInitParams& record)
{
    const TesvikInitParams* params = &record;
    lib.company = CopyText(params->company);
    lib.product = CopyText(params->product);
    lib.version = CopyText(params->version);
    lib.sdkLibrary = CopyText(params->sdkLibrary);
    lib.networkLibrary = CopyText(params->networkLibrary);
    lib.state.initialised = true;
    lib.state.astronomy = params->astronomy != 0;
    lib.state.notifyWindow = params->notifyWindow;
    lib.state.msgDeviceChange = params->msgDeviceChange;
    lib.state.demosaic = params->demosaic;
    lib.state.waitDialog = params->waitDialog;
    lib.uvcDevices = params->uvcDevices != 0;
    lib.rgbGain = params->rgbGain != 0;
    lib.triggerFrame = params->triggerFrame;
    lib.messages.cameraEvent = params->msgCameraEvent;
    lib.messages.videoSize = params->msgVideoSize;
    lib.messages.captureState = params->msgCaptureState;
    lib.messages.redraw = params->msgRedraw;
    lib.messages.stillDone = params->msgCaptureRequest;
    lib.messages.vendorProperty = params->msgVendorProperty;
    BindSdk(lib);
    lib.networkCameras = params->networkCameras != 0;
    lib.network = BindNetworkApi(lib.networkLibrary);
}

} // namespace

int32_t tesvik_init(const TesvikInitParams* params)
{
    if (!params)
        return -1;
    Library& lib = Lib();
    void* sdk = nullptr;
    std::string markerStore;
    {
        std::lock_guard lock(lib.mutex);
        InitLocked(lib, *params);
        sdk = lib.sdk;
        markerStore = TesvikMarkerSettingsPath(lib.company, lib.product);
    }
    // The overlay settings have their own lock, taken after (never inside) the library's.
    TesvikKeepMarkerSettings(markerStore);
    // Outside the lock: the engine may report a camera at once.
    if (sdk)
        EnableGige(sdk);
    return 0;
}

void tesvik_fini()
{
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    lib.state = TesvikState{};
    lib.sdkEnum = nullptr;
    lib.camera = SdkCameraApi{};
    lib.network = NetworkApi{};
    lib.sdk = nullptr;
}

void tesvik_put_poster(TesvikPoster poster)
{
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    lib.poster = poster;
}

TesvikLibraryContext TesvikContext()
{
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    // Cameras open in the program's white-balance mode, and keep their settings (presets,
    // sizes, regions) in a store that the settings export can write out.
    std::u16string options = lib.rgbGain ? u";wb=rgb;registry" : u";registry";
    return TesvikLibraryContext{
        lib.camera,       lib.network,        lib.messages,          lib.poster,
        lib.triggerFrame, std::move(options), lib.state.notifyWindow};
}

TesvikNotify TesvikProgramNotifier(const TesvikLibraryContext& context)
{
    if (!context.poster || context.notifyWindow == 0)
        return {};
    return [window = context.notifyWindow,
            poster = context.poster](uint32_t message, uint64_t wParam, int64_t lParam) {
        if (message)
            poster(window, message, wParam, lParam);
    };
}

int32_t marker_init(uint64_t, const char16_t*, const char16_t*)
{
    return 0;
}

void marker_fini() {}

TesvikState tesvik_state()
{
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    return lib.state;
}

CaptureDevice* tesvik_enum_device()
{
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    auto list = std::make_unique<DeviceList>();
    struct Found {
        int32_t kind;
        const void* model;
    };
    std::vector<Found> found;
    if (lib.sdkEnum) {
        std::vector<SdkDeviceRecord> records(SdkMaxDevices);
        uint32_t count = lib.sdkEnum(records.data());
        if (count > SdkMaxDevices)
            count = SdkMaxDevices;
        for (uint32_t i = 0; i < count; ++i) {
            const SdkDeviceRecord& r = records[i];
            // The record's texts need not be terminated; never read past their arrays.
            auto bounded = [](const char16_t* s, size_t n) {
                size_t len = 0;
                while (len < n && s[len])
                    ++len;
                return std::u16string(s, len);
            };
            list->texts.push_back(bounded(r.id, 64));
            list->texts.push_back(bounded(r.displayName, 64));
            found.push_back(Found{1, r.model});
        }
    }
    // Kernel video devices (UVC cameras, webcams) when the program lists them.
    if (lib.uvcDevices)
        for (const V4l2DeviceEntry& d : EnumerateV4l2Devices()) {
            list->texts.push_back(Utf16(d.path));
            list->texts.push_back(Utf16(d.name));
            found.push_back(Found{3, nullptr});
        }
    // Network cameras the stand-in knows by address (VARNEST_CAMERAS, addresses separated by
    // blanks), when the program uses network cameras and the network library is there.
    if (lib.networkCameras && lib.network.Complete())
        for (const std::string& address : NetworkCameraAddresses()) {
            list->texts.push_back(Utf16(address));
            list->texts.push_back(Utf16("Network camera " + address));
            found.push_back(Found{2, nullptr});
        }
    if (found.empty())
        return nullptr;
    for (size_t i = 0; i < found.size(); ++i)
        list->entries.push_back(CaptureDevice{list->texts[2 * i].c_str(),
                                              list->texts[2 * i + 1].c_str(), found[i].kind, 0,
                                              found[i].model});
    list->entries.push_back(CaptureDevice{nullptr, nullptr, 0, 0, nullptr});
    CaptureDevice* head = list->entries.data();
    lib.lists.emplace(head, std::move(list));
    return head;
}

void tesvik_free_dsvi(CaptureDevice* list)
{
    if (!list)
        return;
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    lib.lists.erase(list);
}
