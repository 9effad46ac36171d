// The application object's UI style switch and its preferences sheet.
#include "app/ScopeApp.h"

#include "app/CapturePage.h"
#include "app/MessageIds.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/WindowMessages.h"
#include "ui/PreferencesPages.h"
#include "ui/widgets/PreferencesSheet.h"
#include "ui/widgets/UiStyleSwitch.h"

void CScopeApp::ApplyUiStyle(int32_t code)
{
    m_settings.uiStyle = ::ApplyUiStyle(code, m_profile.get(), m_frame.data());
}

PreferencesContext CScopeApp::MakePreferencesContext()
{
    PreferencesContext context;
    context.astro = m_settings.astro;
    // The value of the camera pane's exposure or trigger panel; the pane has no panels yet,
    // which is the "other panel layouts" case.
    context.astroPageValue = 0;
    context.profile = m_profile.get();
    if (m_profile)
        context.batchRecord = ReadBatchRecordValues(*m_profile);
    context.gridColor = m_settings.gridColor;
    context.reticuleColor = m_settings.reticuleColor;
    context.targets = m_targets;
    context.naming = {m_naming.prefix, m_naming.extension, m_naming.nameStyle,
                      m_naming.dateSubfolder};
    context.uiStyle = m_settings.uiStyle;

    context.setTargetList = [this](const QStringList& targets) { SetTargetList(targets); };
    context.setNaming = [this](const PreferencesNaming& naming) {
        // Prefix, extension and name style go to the profile at exit; the page writes the
        // date sub-folder itself.
        m_naming.prefix = naming.prefix;
        m_naming.extension = naming.extension;
        m_naming.nameStyle = naming.nameStyle;
        m_naming.dateSubfolder = naming.dateSubfolder;
        m_settings.autoSubdir = uint32_t(naming.dateSubfolder);
    };
    context.applyUiStyle = [this](int32_t code) { ApplyUiStyle(code); };
    return context;
}

void CScopeApp::ShowPreferences(uint32_t command)
{
    if (!m_frame)
        return;
    CapturePageHooks capture;
    capture.refuse = [this](const QString& text) {
        if (m_opt.messages)
            m_opt.messages(MessageIcon::Exclamation, text);
    };
    const WindowHandle frame = m_frame->handle();
    capture.applied = [frame] { PostMessage(frame, Msg::OverlayPage, 3, 0); };
    RegisterCapturePage(std::move(capture));
    CPreferencesSheet sheet(m_frame.data(), MakePreferencesContext(),
                            PreferencesStartPage(command, m_settings.astro));
    sheet.exec();
}
