// Whether an SDK camera's frames come through the camera's own image processor: such frames are
// already processed, so a RAW capture has to take the camera's still path.
#include "platform/tesvik/SdkSource.h"
#include "platform/tesvik/TesvikLibrary.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/win/InterfaceSlots.h"

namespace {

constexpr size_t SlotIspState = 184;
using IspStateFn = int32_t (*)(void* self);

} // namespace

int32_t tesvik_en_isp(TesvikHandle handle)
{
    const std::shared_ptr<CaptureSource> source = TesvikFindSource(handle);
    const auto* sdk = dynamic_cast<const SdkSource*>(source.get());
    void* camera = sdk ? sdk->Interface() : nullptr;
    const auto query = InterfaceSlots::Slot<IspStateFn>(camera, SlotIspState);
    return query && query(camera) > 0 ? 1 : 0;
}
