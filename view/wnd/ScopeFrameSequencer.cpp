// CScopeFrame: the sequencer plan a camera with trigger support brings from the profile.
#include "view/wnd/ScopeFrame.h"

#include "platform/win/RegistryProfile.h"
#include "video/CameraOpenSettings.h"
#include "video/SequencerPlan.h"
#include "view/ViewServices.h"
#include "view/wnd/TriggerSheet.h"

#include <cstring>

void CScopeFrame::LoadSequencerPlan()
{
    // Reset ahead of the early returns, so the count starts again even when no plan is loaded.
    m_framesReceived = 0;
    const RegistryProfile* profile = TheViewServices().profile;
    if (m_source.kind != 1 || !m_source.model || !profile)
        return;
    // The SDK's model record: the display name's pointer at byte 0, the flag word at byte 8.
    const auto* record = reinterpret_cast<const uint8_t*>(m_source.model);
    const char16_t* name = nullptr;
    uint64_t flags = 0;
    // Fields are copied out by byte offset, which needs no declaration of the record and makes no
    // demand on its alignment.
    std::memcpy(&name, record, sizeof name);
    std::memcpy(&flags, record + 8, sizeof flags);
    // The model name is also the name of the profile value, so a camera without one has no plan to
    // look up.
    if (!(flags & ModelTriggerFlags) || !name || !*name)
        return;
    const std::optional<QByteArray> value =
        profile->getBinary(QStringLiteral("Sequencer"), QString::fromUtf16(name));
    if (!value)
        return;
    // The value is decoded into a local plan, and only a successful decode replaces the current
    // list. A missing or rejected value leaves m_sequencerList unchanged.
    SequencerPlan plan;
    if (CurrentPlanFromProfileValue(reinterpret_cast<const uint8_t*>(value->constData()),
                                    size_t(value->size()), plan))
        m_sequencerList = std::move(plan);
}

// Runs the trigger dialog for an open camera. False means there was no camera to set up; true says
// only that the dialog was shown, not how it was closed.
bool CScopeFrame::OpenTriggerSheet(TriggerSheetContext context)
{
    if (m_source.kind != 1 || !m_captureHandle)
        return false;
    // The sheet works on the frame's own mode and plan through these pointers, so neither needs
    // copying back.
    context.sequencerMode = &m_sequencerMode;
    context.sequencerList = &m_sequencerList;
    // The UART values pass through members of the types the sheet's pointers need, and go back to
    // the camera features after the dialog closes.
    m_uartEnable = m_cameraFeatures.uartEnable ? 1 : 0;
    m_uartLinemode = m_cameraFeatures.uartLinemode ? 1 : 0;
    m_uartBaudrate = m_cameraFeatures.uartBaudrate;
    context.uartEnable = &m_uartEnable;
    context.uartLinemode = &m_uartLinemode;
    context.uartBaudrate = &m_uartBaudrate;
    context.sequencerSupported = m_cameraFeatures.sequencerSupported;
    context.globalResetSupported = m_cameraFeatures.globalResetSupported;
    context.ioControl47Supported = m_cameraFeatures.ioControl47Supported;
    if (m_source.model) {
        // The SDK's model record: the display name's pointer at byte 0, IO lines at byte 32.
        const auto* record = reinterpret_cast<const uint8_t*>(m_source.model);
        const char16_t* name = nullptr;
        uint32_t ioCount = 0;
        std::memcpy(&name, record, sizeof name);
        std::memcpy(&ioCount, record + 32, sizeof ioCount);
        if (name)
            context.modelName = QString::fromUtf16(name);
        context.ioCount = int32_t(ioCount);
    }
    // The context is moved into the sheet, so every field must be filled in before this line.
    CTriggerSheet sheet(std::move(context), this);
    sheet.exec();
    // Copied back whatever exec returned, so the members hold what the sheet left in them.
    m_cameraFeatures.uartEnable = m_uartEnable != 0;
    m_cameraFeatures.uartLinemode = m_uartLinemode != 0;
    m_cameraFeatures.uartBaudrate = m_uartBaudrate;
    // The mode and the plan's length both appear in the frame rate pane, which is brought up to
    // date without waiting for the status timer.
    UpdateFrameRateStatus();
    return true;
}
