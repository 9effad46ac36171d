// CUrImplPane: the undo history pane's content: the steps of the active image view, a check
// mark on the current one, and a toolbar to undo, redo, open a step as an image and remove
// steps.
#pragma once

#include "image/PackedDib.h"

#include <QWidget>

class QAction;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

class CUrImplPane : public QWidget {
public:
    explicit CUrImplPane(QWidget* parent = nullptr);
    ~CUrImplPane() override;

    // The program's pane (null before the main frame made it).
    static CUrImplPane* Instance();
    // Shows the history of a view (null: none) in the pane.
    static void ShowUndoHistory(const void* view);
    // The steps of a view changed; the pane follows when it shows that view.
    static void OnHistoryChanged(const void* view);
    // The view whose history the pane shows (none when null).
    static const void* CurrentView();

    QTreeWidget* list() const { return m_list; }
    QAction* undoAction() const { return m_undo; }
    QAction* redoAction() const { return m_redo; }
    QAction* openAction() const { return m_open; }
    QAction* removeAction() const { return m_remove; }

    void OnUndo();
    void OnRedo();
    void OnOpenStepAsImage();
    void OnRemove();
    // A row dragged out of the list: its step's picture as a copy (image steps only).
    void OnBeginDrag(int row);
    // The picture a row drags out, step 0 filled with the unedited image first; null for a
    // segmentation row or a step without data.
    const PackedDib* StepImageForDrag(int row);
    void Rebuild();
    void UpdateButtons();

private:
    void OnItemClicked(QTreeWidgetItem* item, int column);
    void OnItemDoubleClicked(QTreeWidgetItem* item, int column);

    QToolBar* m_toolbar = nullptr;
    QTreeWidget* m_list = nullptr;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QAction* m_open = nullptr;
    QAction* m_remove = nullptr;
    bool m_rebuilding = false;
};
