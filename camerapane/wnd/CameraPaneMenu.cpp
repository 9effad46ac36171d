// CCameraPane: the items it adds to its caption's context menu and their commands.
#include "camerapane/wnd/CameraPane.h"

#include "camerapane/wnd/CameraTaskGroup.h"
#include "platform/i18n/I18n.h"

#include <QAction>
#include <QMenu>

namespace {

constexpr uint32_t ExpandAllCommand = 30240;
constexpr uint32_t CollapseAllCommand = 30241;
constexpr uint32_t SettingsCommand = 30242;

QString Tr(const char* key)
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
    menu->addSeparator();
    add(CollapseAllCommand, Tr("ids_collapseall"));
    add(ExpandAllCommand, Tr("ids_expandall"));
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
    case SettingsCommand:
        if (m_cfg.showPreferences)
            m_cfg.showPreferences(SettingsCommand);
        break;
    default:
        break;
    }
    return true;
}
