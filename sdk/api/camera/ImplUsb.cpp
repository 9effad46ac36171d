// ImplUsb: building a USB camera object, its transport operations and the rows' factory.
#include "sdk/api/camera/ImplUsb.h"

#include "sdk/api/Log.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/camera/CameraRegistry.h"
#include "sdk/device/ModelTable.h"
#include "sdk/device/models/UsbCameraModels.h"

#include <cstring>

namespace pelmora {
namespace {

// Compares the record's address, not its content, so a copy of a record finds nothing. The first
// row that uses the record wins, and the result is null when no row does.
const ModelTableRow* RowOf(const ModelRecord* model)
{
    const ModelTable& t = Models();
    for (int i = 0; i < t.UsedRows(); ++i) {
        if (t.Row(i).model == model)
            return &t.Row(i);
    }
    return nullptr;
}

} // namespace

// Two used rows of different records that both show "Cam", with model ids "m1" and "m2", give "Cam
// [m1]" for the first record and "Cam [m2]" for the second. A record outside the table keeps its
// plain name, since there is no model id to add.
std::u16string SettingsKeyFor(const ModelRecord* model)
{
    const std::u16string name = model != nullptr && model->name ? model->name : u"";
    const ModelTableRow* own = RowOf(model);
    if (own == nullptr)
        return name;
    const ModelTable& t = Models();
    for (int i = 0; i < t.UsedRows(); ++i) {
        const ModelTableRow& r = t.Row(i);
        // Another record with the same name and the same model id is no clash: both then keep the
        // plain name and share one key.
        if (r.model != model && r.model->name != nullptr && name == r.model->name &&
            std::strcmp(r.modelId, own->modelId) != 0) {
            std::u16string key = name + u" [";
            for (const char* c = own->modelId; *c; ++c)
                key += static_cast<char16_t>(*c);
            return key + u"]";
        }
    }
    return name;
}

ImplUsb::ImplUsb(Key, std::unique_ptr<UsbCameraModel> model, std::unique_ptr<Implcfg> settings,
                 const ModelRecord* record, std::u16string_view presetOwner)
    : BaseImpl(model->Profile().largestFrameBuffer, model->Profile().initialResolution, record,
               std::move(settings), ValuesOf(model->Profile()).resolutions),
      model_(std::move(model))
{
    // Settings() is used here because the store has already moved into the base. The member order
    // in the class matters: binding_ comes after model_, so it is destroyed first.
    binding_ = std::make_unique<PlUsb>(*model_, record, Settings(), presetOwner);
    Bind(&model_->Device(), &model_->Device(), binding_.get());
}

ImplUsb::~ImplUsb()
{
    // The workers use the binding and the device: they end before either goes.
    if (Started())
        Stop();
    // The members are destroyed only after this body, so the device still exists here; without its
    // sink it can no longer report into a half-destroyed camera object.
    model_->Device().eventSink = {};
}

std::unique_ptr<ImplUsb> ImplUsb::Create(std::u16string_view id, std::unique_ptr<Implcfg> settings,
                                         const ModelRecord* model)
{
    if (!settings)
        return nullptr;
    auto device = MakeUsbCameraModel(model, id, settings.get());
    if (!device)
        return nullptr;
    // Copied before the store is moved away in the next statement; the constructor's string view
    // refers to this local, which outlives the call.
    const std::u16string owner = settings->cameraKey;
    auto camera =
        std::make_unique<ImplUsb>(Key{}, std::move(device), std::move(settings), model, owner);
    camera->FirstOpen();
    // A device that is not there, or is taken by another open, gives no camera; one that opened
    // but did not become ready is handed out, its operations reporting the open's result.
    if (!camera->model_->Device().HasHandle())
        return nullptr;
    return camera;
}

HRESULT ImplUsb::StartCamera(uint32_t resolutionIndex, HRESULT openResult)
{
    (void)openResult;
    // Set before the device starts, so that the binding already knows the resolution when frames
    // arrive.
    binding_->resolutionIndex = static_cast<uint8_t>(resolutionIndex);
    return model_->StartCamera(static_cast<uint8_t>(resolutionIndex));
}

void ImplUsb::StopCamera()
{
    model_->StopCamera();
}

HRESULT ImplUsb::SetStillMode(uint32_t resolutionIndex, bool still, bool)
{
    return model_->SetStillMode(static_cast<uint8_t>(resolutionIndex), still);
}

StillResult ImplUsb::GrabStill(void* processed, void* raw, uint32_t bitCount, Event* wait,
                               uint32_t width, uint32_t height, uint32_t realWidth,
                               uint32_t realHeight, uint32_t resolutionIndex)
{
    // ReadFrame takes the real size before the nominal one, the reverse of this method's own
    // order. All four are uint32_t, so the compiler would not notice a swap.
    return binding_->ReadFrame(processed, raw, bitCount, wait, realWidth, realHeight, width, height,
                               resolutionIndex);
}

void ImplUsb::CloseDevice()
{
    model_->Device().CloseUSB();
    model_->Device().CloseInternalHandle();
}

IPelmora* UsbCameraFactory(const char16_t* id, Implcfg* settings, const ModelRecord* model)
{
    // Takes ownership first, so that the store is also freed when the id is null.
    std::unique_ptr<Implcfg> store(settings);
    if (id == nullptr)
        return nullptr;
    return RegisterCamera(ImplUsb::Create(id, std::move(store), model));
}

} // namespace pelmora
