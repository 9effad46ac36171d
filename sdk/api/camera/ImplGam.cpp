// ImplGam: building a GigE camera object, its transport operations, its frame-buffer hooks and
// the GigE source of enumeration and open.
#include "sdk/api/camera/ImplGam.h"

#include "sdk/api/CameraOpen.h"
#include "sdk/api/Log.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/TextConvert.h"
#include "sdk/api/camera/CameraRegistry.h"
#include "sdk/device/gige/GMngr.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

namespace pelmora {
namespace {

// Joins a GigE device to the common camera object and supplies the enumerate and open functions
// for such cameras. Opening finds the camera, claims its id in a process-wide set so that it
// cannot be opened twice, and builds the device and the object around it. While streaming, the
// device calls Provide for a front buffer to receive into and Done to hand it back, filled or not.
// The claim lasts until CloseDevice or the object's destruction.
struct HeldCameras {
    std::mutex mutex;
    std::set<std::u16string> ids;
};

HeldCameras& Held()
{
    static HeldCameras held;
    return held;
}

} // namespace

std::unique_ptr<GigeOpenClaim> GigeOpenClaim::Take(std::u16string id)
{
    HeldCameras& held = Held();
    std::lock_guard lock(held.mutex);
    // The insert itself is the test: it reports false if the id was already held, so checking and
    // claiming are one step under the mutex.
    if (!held.ids.insert(id).second)
        return nullptr;
    return std::make_unique<GigeOpenClaim>(std::move(id));
}

GigeOpenClaim::~GigeOpenClaim()
{
    HeldCameras& held = Held();
    std::lock_guard lock(held.mutex);
    held.ids.erase(id_);
}

ImplGam::ImplGam(Key, std::unique_ptr<gige::GImpl> device, std::unique_ptr<Implcfg> settings)
    : BaseImpl(
          static_cast<uint32_t>(std::min<uint64_t>(device->Values().maxRawFrameBytes, UINT32_MAX)),
          device->Values().initialResolution, device->model, std::move(settings),
          ValuesOf(device->Values()).resolutions),
      device_(std::move(device))
{
    // The base class has already read its sizes and model from the device, which is moved into
    // device_ only afterwards. The binding is built and bound before Open installs the callbacks,
    // because Done reads the frame size through it.
    device_->settings = &Settings();
    binding_ = std::make_unique<PlGige>(*device_, Model(), Settings(), Settings().cameraKey);
    Bind(device_.get(), nullptr, binding_.get(), device_.get());
    device_->Open([this](gige::GigeFrameBuffer& b) { return Provide(b); },
                  [this](bool success, gige::GigeFrameBuffer& b) { Done(success, b); },
                  [this](gige::GigeFrameBuffer& b) { Done(false, b); });
}

ImplGam::~ImplGam()
{
    // The workers and the stream thread use the binding and the device: they end before
    // either goes.
    if (Started())
        Stop();
    device_->StopCamera();
    // Empty callbacks replace those that captured this, so the device keeps no way back into an
    // object being destroyed.
    device_->Open({}, {});
    device_->eventSink = {};
}

std::unique_ptr<ImplGam> ImplGam::Create(std::shared_ptr<gige::GCam> camera,
                                         std::unique_ptr<Implcfg> settings)
{
    if (!camera || !settings || camera->Record().model == nullptr ||
        camera->Info().resolutions.empty())
        return nullptr;
    // The claim comes before the device is built, while camera still holds the record. Any early
    // exit after this point releases the id through the claim's destructor.
    std::unique_ptr<GigeOpenClaim> claim = GigeOpenClaim::Take(camera->Record().id);
    if (!claim) {
        if (ErrorLogOn())
            LogPrintf("%s: %s is open already", "OpenInternal",
                      Utf8(camera->Record().id).c_str());
        return nullptr;
    }
    // The device gets a plain pointer to the settings, whose ownership moves to the object on the
    // next line; the settings themselves stay at the same address.
    auto device = std::make_unique<gige::GImpl>(std::move(camera), settings.get());
    auto object = std::make_unique<ImplGam>(Key{}, std::move(device), std::move(settings));
    object->claim_ = std::move(claim);
    object->FirstOpen();
    return object;
}

HRESULT ImplGam::StartCamera(uint32_t resolutionIndex, HRESULT openResult)
{
    (void)openResult;
    const auto index = static_cast<uint8_t>(resolutionIndex);
    // The index is set before the device starts because Done uses it to look up the size of
    // full-resolution frames.
    binding_->resolutionIndex = index;
    binding_->InitPipeLineStep1(index);
    return device_->StartCamera(index);
}

void ImplGam::StopCamera()
{
    device_->StopCamera();
}

HRESULT ImplGam::SetStillMode(uint32_t, bool, bool)
{
    return HrOk;
}

StillResult ImplGam::GrabStill(void*, void*, uint32_t, Event*, uint32_t, uint32_t, uint32_t,
                               uint32_t, uint32_t)
{
    // Stills of a GigE camera come from its stream only.
    StillResult r;
    r.status = -1;
    r.pixelFormat = kPixelFormatUnread;
    return r;
}

void ImplGam::CloseDevice()
{
    device_->Close();
    // The id is released only after the device has closed, so a new open cannot claim the camera
    // while this one is still closing.
    claim_.reset();
}

// Frames in assembly hold front buffers they are being received into; giving them up returns
// those buffers, so that stop does not wait for frames that may never complete.
void ImplGam::RecallTransportBuffers()
{
    // Only frames still in assembly are given up here.
    device_->DropFramesInAssembly();
}

void ImplGam::LogTransportStatistics()
{
    gige::GigeStreamStatistics s;
    device_->GetTransportStatistics(&s);
    LogPrintf("%s: recv = %llu, lost = %llu, total = %u, discard = %u, ack = %u", "stop_step",
              static_cast<unsigned long long>(s.received), static_cast<unsigned long long>(s.lost),
              s.frames, s.discarded, s.acks);
}

bool ImplGam::Provide(gige::GigeFrameBuffer& b)
{
    FrontBuffer* fb = SupplyFrontBuffer();
    // Without a free front buffer the request is refused and b is left untouched.
    if (fb == nullptr)
        return false;
    // Done finds the front buffer again through owner, so it has to come back unchanged.
    b.owner = fb;
    b.data = fb->data;
    b.capacity = fb->capacity;
    b.pixelFormat = fb->pixelFormat;
    // The camera sends what it reads: the aligned region, or the whole resolution.
    b.roi = fb->hardwareRect;
    b.rect = fb->hardware;
    return true;
}

void ImplGam::Done(bool success, gige::GigeFrameBuffer& b)
{
    auto* fb = static_cast<FrontBuffer*>(b.owner);
    // No front buffer was attached, so there is nothing to give back.
    if (fb == nullptr)
        return;
    if (success) {
        uint32_t w = 0, h = 0;
        if (fb->hardwareRect) {
            // A rectangle with negative extent counts as empty; cast directly, it would become a
            // huge unsigned size.
            w = static_cast<uint32_t>(std::max(0, fb->hardware.Width()));
            h = static_cast<uint32_t>(std::max(0, fb->hardware.Height()));
        } else {
            const ResolutionEntry& r = binding_->Resolution(binding_->resolutionIndex);
            w = r.width;
            h = static_cast<uint32_t>(std::max(0, r.height));
        }
        const bool deep = binding_->IsDeepFormat(fb->pixelFormat);
        fb->width = w;
        fb->height = h;
        fb->trailerLength = b.trailerLength;
        // Deep formats take two bytes a pixel: 1920 by 1080 gives 4147200 bytes plus the trailer.
        // The product is formed in 64 bits and narrowed at the end.
        fb->bytes = static_cast<uint32_t>(uint64_t{w} * h * (deep ? 2 : 1) + b.trailerLength);
        // The copy below is bytewise, so the two info structures must agree in layout; this check
        // catches only a difference in size.
        static_assert(sizeof(fb->info) == sizeof(b.info));
        std::memcpy(&fb->info, &b.info, sizeof fb->info);
    }
    // Failed frames come through here too, with size and info left as they were, so the buffer is
    // handed back either way.
    ReturnFrontBuffer(fb, success);
}

// --- The GigE source ---

IPelmora* OpenGigeCamera(std::u16string_view id, std::u16string_view options)
{
    std::shared_ptr<gige::GCam> camera = gige::gige_find(Utf8(id));
    if (!camera || camera->Record().model == nullptr)
        return nullptr;
    const ModelRecord* model = camera->Record().model;
    if (TraceOn())
        LogPrintf("%s: %s, %s", "OpenInternal", Utf8(model->name).c_str(), "gige");
    auto store = std::make_unique<Implcfg>(model->name ? model->name : u"", options);
    // Create gives null if the camera is already held or has no resolutions, and that null is
    // passed on to RegisterCamera.
    return RegisterCamera(ImplGam::Create(std::move(camera), std::move(store)));
}

void EnumGigeCameras(std::vector<PelmoraDeviceRecord>& out)
{
    std::vector<gige::GigeDeviceRecord> found;
    gige::gige_enum(found);
    for (const gige::GigeDeviceRecord& g : found) {
        PelmoraDeviceRecord r{};
        // Text is cut to 63 UTF-16 units. The record was zeroed above, so the units after a
        // shorter text stay zero.
        const size_t name = std::min<size_t>(g.displayName.size(), 63);
        std::memcpy(r.displayName, g.displayName.data(), name * sizeof(char16_t));
        const size_t id = std::min<size_t>(g.id.size(), 63);
        std::memcpy(r.id, g.id.data(), id * sizeof(char16_t));
        r.model = g.model;
        out.push_back(r);
    }
}

void InstallGigeCameraSource()
{
    CameraSource source;
    source.enumerate = &EnumGigeCameras;
    source.open = &OpenGigeCamera;
    SetCameraSource(source);
}

} // namespace pelmora
