// CScopeFrame: the sequencer plan a camera with trigger support brings from the profile.
#include "view/wnd/ScopeFrame.h"

#include "platform/win/RegistryProfile.h"
#include "video/CameraOpenSettings.h"
#include "video/SequencerPlan.h"
#include "view/ViewServices.h"

#include <cstring>

void CScopeFrame::LoadSequencerPlan()
{
    m_framesReceived = 0;
    const RegistryProfile* profile = TheViewServices().profile;
    if (m_source.kind != 1 || !m_source.model || !profile)
        return;
    // The SDK's model record: the display name's pointer at byte 0, the flag word at byte 8.
    const auto* record = reinterpret_cast<const uint8_t*>(m_source.model);
    const char16_t* name = nullptr;
    uint64_t flags = 0;
    std::memcpy(&name, record, sizeof name);
    std::memcpy(&flags, record + 8, sizeof flags);
    if (!(flags & ModelTriggerFlags) || !name || !*name)
        return;
    const std::optional<QByteArray> value =
        profile->getBinary(QStringLiteral("Sequencer"), QString::fromUtf16(name));
    if (!value)
        return;
    SequencerPlan plan;
    if (CurrentPlanFromProfileValue(reinterpret_cast<const uint8_t*>(value->constData()),
                                    size_t(value->size()), plan))
        m_sequencerList = std::move(plan);
}
