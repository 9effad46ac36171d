// CLayerPane: the layers of the active controller with their visibility and the current layer;
// a toolbar and a context menu create, rename, remove and empty layers.
#pragma once

#include "measure/layers/MeasureEvent.h"
#include "ui/widgets/DockablePaneEx.h"

#include <QTreeWidget>

class MeasureController;
class QToolBar;

// Row 0 stands for no current layer (the background); row n is layer n - 1.
class CLayerList : public QTreeWidget {
public:
    explicit CLayerList(QWidget* parent = nullptr);
    // count + 1 rows for the active controller, none without one.
    void ResetItems();
    // Check boxes and names again from the layers.
    void RedrawItems();
    void OnMeasureEvent(MeasureController& c, MeasureEvent event);
    // The one selected row, -1 unless exactly one is selected.
    int SelectedRow() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void OnItemChanged(QTreeWidgetItem* item, int column);
    bool m_filling = false;
};

class CLayerPane : public CDockablePaneEx {
public:
    static constexpr int kPaneId = 520;
    static constexpr uint32_t CmdNew = 30333;
    static constexpr uint32_t CmdRemove = 30334;
    static constexpr uint32_t CmdRename = 30335;
    static constexpr uint32_t CmdShowHide = 30336;
    static constexpr uint32_t CmdCurrent = 30337;
    static constexpr uint32_t CmdClearLayers = 30245;
    static constexpr uint32_t CmdClearObjects = 30328;

    explicit CLayerPane(QWidget* parent = nullptr);
    ~CLayerPane() override;

    CLayerList* list() const { return m_list; }
    QAction* command(uint32_t id) const;
    void UpdateCommands();
    void Run(uint32_t id);

private:
    CLayerList* m_list;
    QToolBar* m_toolBar;
};

CLayerPane* LayerPane();

// Asks a name and appends a layer to the active controller (asking first about a name in use).
void CreateLayerWithDialog(QWidget* parent);
// Renames a layer through the name dialog; false when out of range or cancelled.
bool RenameLayer(MeasureController& c, QWidget* parent, int32_t index);
// Empties the active controller after a question: every layer's shapes (objectsOnly) or every
// layer.
void ClearLayers(bool objectsOnly, QWidget* parent);
