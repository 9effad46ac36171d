// Docking panes with a localised pane menu on their caption and localised caption-button tips.
#pragma once

#include <QDockWidget>

#include <functional>

class QMenu;

// Prepares a pane's context menu before it shows: the item at position 2 goes; outside English
// the items 0..3 take "ids_panefloating", "ids_panedocking", "ids_paneautohide" and
// "ids_panehide" where those texts exist, keeping their commands and states. Returns true
// (show the menu).
bool LocalizePaneMenu(QMenu* menu);

// Base of the program's panes (property, layer, measurement, count result, histogram,
// undo/redo, folders). Right-clicking the caption opens the pane menu; the caption's close
// button shows "ids_close" and its float button "ids_panefloating".
class CDockablePaneEx : public QDockWidget {
public:
    explicit CDockablePaneEx(const QString& title, QWidget* parent = nullptr);

    // The pane menu as it shows: Floating, Docking, Auto Hide, Hide, then the pane's own
    // items. Auto Hide needs the main window's auto-hide strips (CAutoHidePanes).
    QMenu* CreatePaneMenu(QWidget* parent);
    // Adds the pane's own items to its menu after the docking items (the camera pane's
    // settings command).
    void setPaneMenuItems(std::function<void(QMenu*)> addItems)
    {
        m_addItems = std::move(addItems);
    }
    // Sets the caption-button tooltips in the current language.
    void LocalizeCaptionButtons();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::function<void(QMenu*)> m_addItems;
};
