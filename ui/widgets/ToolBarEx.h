// Toolbars with localised tooltips from one program-wide table, locked pane toolbars, theme
// colours for their edit fields, and a combo box button with tooltips.
#pragma once

#include "ui/ToolBarResources.h"
#include "ui/ToolTipMap.h"

#include <QComboBox>
#include <QIcon>
#include <QToolBar>

#include <functional>
#include <optional>
#include <vector>

class RegistryProfile;

class CMFCToolBarEx : public QToolBar {
public:
    explicit CMFCToolBarEx(const QString& title = QString(), QWidget* parent = nullptr);

    // Registers the table's tooltips, then fills the toolbar from the resource: one action per
    // button (actionFor gives the frame's or pane's action of a command, null for none) with the
    // image of the resource's SVG strip when the action has no icon yet. A locked toolbar is
    // never customised and never saved. False when the resource is unknown.
    bool LoadToolBarWithTips(uint32_t resourceId, bool locked, const ToolTipEntry* table,
                             const std::function<QAction*(uint32_t)>& actionFor);

    bool IsLocked() const { return m_locked; }
    // Whether the toolbar is offered on the customisation dialog's toolbar list.
    bool AllowShowOnList() const { return !m_locked; }

    // The tooltip of a button (see ToolBarButtonToolTip).
    std::optional<QString> OnUserToolTip(const QAction* action) const;

    // The toolbar's buttons in the profile (section, entry "<title>-Buttons"); a locked toolbar
    // reads nothing (false) and writes nothing (true).
    bool LoadState(const RegistryProfile& profile, const QString& section,
                   const std::function<QAction*(uint32_t)>& actionFor);
    bool SaveState(const RegistryProfile& profile, const QString& section) const;

    // Command id of an action as the frame keeps it (QAction::data), 0 for none.
    static uint32_t CommandId(const QAction* action);

protected:
    void actionEvent(QActionEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void recolorEdits();

    bool m_locked = false;
};

// Images of a toolbar resource's SVG strip at its button size scaled to the screen DPI.
std::vector<QIcon> ToolBarStripIcons(const ToolBarResource& resource);

// A combo box inside a toolbar: its tooltip comes from the owning toolbar's table, else from
// the frame's text for the command; its field is drawn in the theme colours.
class CMFCToolBarComboBoxButtonTooltip : public QComboBox {
public:
    CMFCToolBarComboBoxButtonTooltip(uint32_t commandId, QWidget* parent = nullptr);
    uint32_t commandId() const { return m_commandId; }
    // The frame's tooltip text of a toolbar command, asked when the table has none.
    void setFrameToolTip(std::function<QString(uint32_t)> frameToolTip);
    std::optional<QString> OnGetCustomToolTipText() const;

protected:
    bool event(QEvent* event) override;

private:
    void recolor();

    uint32_t m_commandId;
    std::function<QString(uint32_t)> m_frameToolTip;
};
