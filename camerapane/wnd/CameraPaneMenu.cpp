// CCameraPane: the items it adds to its caption's context menu and their commands.
#include "camerapane/wnd/CameraPane.h"

#include "camerapane/CameraControl.h"
#include "camerapane/wnd/CameraPaneServices.h"
#include "camerapane/wnd/CameraTaskGroup.h"
#include "platform/i18n/I18n.h"
#include "platform/win/FileNameText.h"

#include <QAction>
#include <QFile>
#include <QMenu>

#include <cstring>

namespace {

// Adds the camera items to a context menu and carries out the chosen command. BuildContextMenu
// ties each item to a command number that OnContextCommand later dispatches. The export items
// appear only for an SDK camera with both a capture handle and an interface, yet both export
// methods check the interface again, because they run at the click and not when the menu is built.
constexpr uint32_t ExpandAllCommand = 30240;
constexpr uint32_t CollapseAllCommand = 30241;
constexpr uint32_t SettingsCommand = 30242;
constexpr uint32_t ExportFileCommand = 31673;
constexpr uint32_t ExportEepromCommand = 31674;

// Cameras made after this date (digits, year first) may lack a writable settings area in their
// EEPROM; older ones always have it.
constexpr const char* EepromProbeDate = "20180101";

QString PaneMenuText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

} // namespace

void CCameraPane::BuildContextMenu(QMenu* menu)
{
    const auto add = [this, menu](uint32_t command, const QString& text) {
        QAction* a = menu->addAction(text);
        a->setData(command);
        connect(a, &QAction::triggered, this, [this, command] { OnContextCommand(command); });
    };
    if (m_state.kind == CameraKind::Sdk && m_state.captureHandle && m_state.cameraInterface) {
        menu->addSeparator();
        add(ExportFileCommand, PaneMenuText("ids_exsf"));
        add(ExportEepromCommand, PaneMenuText("ids_exse"));
        // The EEPROM item must be the last one added at this point, since constLast() is how it is
        // found and greyed out.
        if (!EepromExportPossible(m_state.cameraInterface))
            menu->actions().constLast()->setEnabled(false);
    }
    menu->addSeparator();
    add(CollapseAllCommand, PaneMenuText("ids_collapseall"));
    add(ExpandAllCommand, PaneMenuText("ids_expandall"));
}

// Answers yes without touching the EEPROM when the date is unreadable, empty or not later than
// EepromProbeDate. For later dates, reading one byte at address 0 decides.
bool CCameraPane::EepromExportPossible(CameraControl* camera)
{
    char date[64];
    std::memset(date, 0, sizeof date);
    if (camera->get_ProductionDate(date) < 0)
        return true;
    date[sizeof date - 1] = 0;
    // Text order equals date order for year-first digits: "20180101" compares equal and passes
    // unprobed, while "20180102" goes on to the probe.
    if (date[0] == 0 || std::strcmp(date, EepromProbeDate) <= 0)
        return true;
    uint8_t byte = 0;
    return camera->read_EEPROM(0, &byte, 1) == 1;
}

void CCameraPane::ExportSettingsToFile()
{
    CameraControl* camera = m_state.cameraInterface;
    if (!camera)
        return;
    const QString filter =
        QStringLiteral("%1|%2|*.*||")
            .arg(QStringLiteral("Ini Files|*.ini|JSON Files|*.json"), PaneMenuText("ids_allfiles"));
    const QString path = PaneServices().saveFileName(this, filter, QStringLiteral("ini"));
    if (path.isEmpty())
        return;
    // File failures are not reported: the user sees the file or its absence.
    camera->ExportSettings(EncodeFileNameQt(path).constData());
}

void CCameraPane::ExportSettingsToEeprom()
{
    CameraControl* camera = m_state.cameraInterface;
    if (!camera)
        return;
    // The "*" stands where the file export passes a path. A negative result is reported here,
    // since no file would show the user the outcome.
    if (camera->ExportSettings("*") < 0)
        PaneServices().messageBox(PaneMenuText("ids_dfcexportfail"), MsgBox::IconError, this);
}

bool CCameraPane::OnContextCommand(uint32_t command)
{
    switch (command) {
    case ExpandAllCommand:
        ExpandAll();
        break;
    case CollapseAllCommand:
        CollapseAll();
        break;
    case ExportFileCommand:
        ExportSettingsToFile();
        break;
    case ExportEepromCommand:
        ExportSettingsToEeprom();
        break;
    case SettingsCommand:
        if (m_cfg.showPreferences)
            m_cfg.showPreferences(SettingsCommand);
        break;
    default:
        break;
    }
    // Unknown commands also give true.
    return true;
}
