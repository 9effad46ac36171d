// CPropertyPane: the docking pane that holds the property grid of the selected shapes.
#pragma once

#include "ui/widgets/DockablePaneEx.h"

class CPropertyList;

class CPropertyPane : public CDockablePaneEx {
public:
    // Control id and icon resource of the pane.
    static constexpr int kPaneId = 535;

    explicit CPropertyPane(QWidget* parent = nullptr);
    ~CPropertyPane() override;

    CPropertyList* list() const { return m_list; }
    // True while the pane's contents can be seen (shown, and the front tab when tabbed).
    bool IsPaneVisible() const;

private:
    class Body;
    Body* m_body;
    CPropertyList* m_list;
};

// The program's one property pane (null before it is made and after it is gone).
CPropertyPane* PropertyPane();

// Routes the measurement pane events to the property list: rebuilds on selection, layer and
// view changes, in-place refreshes on shape, unit, pixel-source and style changes. Hooks
// installed before stay and run first.
void InstallPropertyPaneHooks();
