// The rulers' context menu of grid and unit commands.
#include "view/wnd/GridContextMenu.h"

#include "platform/i18n/I18n.h"
#include "view/GridLines.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeView.h"

#include <QMenu>
#include <QPointer>

namespace {

QString GridMenuText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// Adds one entry whose state is asked of the view once, while the menu is built; it does not
// follow later changes. A command for which the view gives no enabled state counts as enabled, and
// one without a checked state gets no check mark at all.
QAction* AddCommand(QMenu* menu, CScopeView* view, uint32_t id, const QString& text)
{
    QAction* a = menu->addAction(text);
    a->setData(id);
    a->setEnabled(view->OnUpdateCommand(id).value_or(true));
    if (const std::optional<bool> checked = view->OnCheckCommand(id)) {
        a->setCheckable(true);
        a->setChecked(*checked);
    }
    // The view may be destroyed while the menu still exists. The guarded pointer then turns null
    // and the entry does nothing.
    QPointer<CScopeView> target(view);
    QObject::connect(a, &QAction::triggered, menu, [target, id] {
        if (target)
            target->OnCommand(id);
    });
    return a;
}

} // namespace

// The first unit shows its name alone. A single "&" in a Qt menu marks a shortcut letter, so it is
// doubled, and last, to cover name and abbreviation alike: unit 2 named "A&B" with "ab" becomes
// "A&&B (ab)".
QString LengthUnitMenuText(const ViewLengthUnit& unit, size_t k)
{
    QString text = unit.name;
    if (k > 0)
        text += QStringLiteral(" (") + unit.abbreviation + QStringLiteral(")");
    return text.replace(u'&', QStringLiteral("&&"));
}

// The menu belongs to `parent`; without one, the caller has to delete it.
QMenu* BuildGridContextMenu(CScopeView* view, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const ViewServices& s = TheViewServices();
    // The unit menu needs a provider of units as well as an edition other than astronomy; without
    // either the menu starts with the grid commands.
    if (!s.astronomy && s.lengthUnits) {
        // The unit list as the unit buttons show it: "name (abbreviation)", "&" doubled.
        QMenu* units = menu->addMenu(GridMenuText("ids_unit"));
        const std::vector<ViewLengthUnit> list = s.lengthUnits();
        // The command number carries the list position, so entry 3 sends LengthUnitCommandFirst +
        // 3. Units beyond the last reserved number are left out, as they would run into other
        // commands.
        for (size_t k = 0; k < list.size() && LengthUnitCommandFirst + k <= LengthUnitCommandLast;
             ++k) {
            AddCommand(units, view, LengthUnitCommandFirst + uint32_t(k),
                       LengthUnitMenuText(list[k], k));
            if (k == 0)
                units->addSeparator();
        }
        menu->addSeparator();
    }
    AddCommand(menu, view, ViewCmd::GridNone, GridMenuText("ids_menu_nogrids"));
    AddCommand(menu, view, ViewCmd::GridAuto, GridMenuText("ids_menu_autogrids"));
    AddCommand(menu, view, ViewCmd::GridManual, GridMenuText("ids_menu_manualgrids"));
    AddCommand(menu, view, ViewCmd::GridDivide, GridMenuText("ids_menu_divide"));
    AddCommand(menu, view, ViewCmd::GridRemoveAll, GridMenuText("ids_menu_removegrids"));
    menu->addSeparator();
    AddCommand(menu, view, ViewCmd::GridAddPreset, GridMenuText("ids_menu_addpreset"));
    QMenu* presets = menu->addMenu(GridMenuText("ids_menu_gridpresets"));
    const std::vector<GridPreset>& list = TheGridPresets();
    // Presets are numbered the same way from GridPresetFirst, so a command means a position in the
    // list as it stood when the menu was built.
    for (size_t i = 0; i < list.size() && i < MaxGridPresetCommands; ++i)
        AddCommand(presets, view, ViewCmd::GridPresetFirst + uint32_t(i), list[i].name);
    // An empty submenu would give no hint, so a disabled entry fills it; it has no command number
    // and no connection to the view.
    if (list.empty())
        presets->addAction(GridMenuText("ids_na"))->setEnabled(false);
    return menu;
}
