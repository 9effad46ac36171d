// CMeasurementPane: the docking pane of the measurement list, with its toolbar (exports,
// deletion log, sub-objects); CMeasureList: the list itself.
#pragma once

#include "measure/layers/MeasureEvent.h"
#include "ui/widgets/DockablePaneEx.h"

#include <QTableView>

#include <cstdint>
#include <functional>
#include <vector>

class MeasureController;
class MeasureListModel;
class QAction;
class QMenu;
class QToolBar;

class CMeasureList : public QTableView {
public:
    explicit CMeasureList(QWidget* parent = nullptr);

    MeasureListModel* listModel() const { return m_model; }
    // The current layer of the active controller, from scratch. This, SyncItemCount and
    // InsertColumns end with the rows of the image's selection selected again.
    void ResetItems();
    void SyncItemCount();
    void RedrawItems();
    // Selects the rows of the selected shapes and scrolls to the active one.
    void SelectActiveShapeRow();
    // Columns again from the live layout (widths from its slots).
    void InsertColumns();
    // The widths of the shown columns into the live layout.
    void SaveColumnWidths();
    void OnMeasureEvent(MeasureController& c, MeasureEvent event, const void* arg);

    // The selected rows (all when none is selected) as text: cells separated by a tab, rows
    // joined by CR LF.
    QString SelectedRowsText() const;
    // Ctrl+C in the list, and Edit's Copy while the list has the focus: SelectedRowsText onto
    // the clipboard (nothing changes when the list is empty).
    void CopyRows();
    // Hides the column of a header section (not the index column).
    void HideColumn(int section);
    // The header's menu for a section (-1: the empty part of the header).
    void FillHeaderMenu(QMenu& menu, int section);
    // Keeps the current columns as a new preset under name and saves the presets.
    void AddColumnPreset(const QString& name);
    // Puts preset index in place of the columns; false (nothing changed) when it no longer fits
    // the columns of today.
    bool ApplyColumnPreset(int index);

protected:
    // Copy and Delete belong to the list while it has the focus, before any window shortcut.
    bool event(QEvent* event) override;
    // The rows the user selects are the shapes the view selects.
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A press of any button but the left one only gives the list the focus: the rows, and the
    // shapes they stand for, stay selected as they are.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    // A cell whose text does not fit shows it whole as a tooltip.
    bool viewportEvent(QEvent* event) override;

private:
    // The view's selection becomes the shapes of the selected rows (a measurement object's row
    // stands for its members; no shape row selected: none).
    void OnRowActivated();
    // Positions in the current layer of the shapes the selected rows stand for, ascending.
    std::vector<int32_t> SelectedShapePositions() const;
    void OnHeaderMenu(const QPoint& pos);
    // True (and the event taken) for a button other than the left one.
    bool OtherButtonOnlyFocuses(QMouseEvent* event);

    MeasureListModel* m_model;
    bool m_selecting = false; // the list sets its rows itself (events, model changes)
    bool m_pushing = false;   // the rows' shapes are being given to the view
};

class CMeasurementPane : public CDockablePaneEx {
public:
    static constexpr int kPaneId = 541;
    // Toolbar commands.
    static constexpr uint32_t CmdSettings = 30338;
    static constexpr uint32_t CmdHtml = 30327;
    static constexpr uint32_t CmdExcel = 31565;
    static constexpr uint32_t CmdCsv = 31566;
    static constexpr uint32_t CmdDeletionLog = 31567;
    static constexpr uint32_t CmdShowSubobj = 31584;
    // Header menu commands.
    static constexpr uint32_t CmdHideColumn = 31575;
    static constexpr uint32_t CmdSelectColumns = 31576;
    static constexpr uint32_t CmdAddPreset = 31598;
    static constexpr uint32_t CmdPresetManagement = 31599;
    static constexpr uint32_t CmdFirstPreset = 31600;

    explicit CMeasurementPane(QWidget* parent = nullptr);
    ~CMeasurementPane() override;

    CMeasureList* list() const { return m_list; }
    QAction* command(uint32_t id) const;
    // Enables and checks the toolbar commands for the active controller.
    void UpdateCommands();

    // The deletion log: the file rows of deleted shapes are appended to; empty while off.
    const QString& deletionLogPath() const { return m_logPath; }
    void SetDeletionLogPath(const QString& path);

    // The exports; each reports its own failure. path empty asks for one (CSV) or takes a new
    // name among the user's reports (HTML, workbook, which then open in the desktop's program;
    // without one the user is told where the file is).
    bool ExportCsv(QString path = {});
    bool ExportHtmlReport(QString path = {}, bool open = true);
    bool ExportWorkbook(QString path = {}, bool open = true);
    void ToggleDeletionLog();
    void ToggleShowSubobj();

private:
    void ShowWriteFailure(const QString& path, const QString& reason);
    static MeasureController* ControllerForExport();
    bool WriteWhenSettled(std::function<bool()> write);
    bool WriteCsv(const QString& path);

    CMeasureList* m_list;
    QToolBar* m_toolBar;
    QString m_logPath;
};

// Where the exports read the "CSVUTF8" switch of the profile (installed by the application;
// without it CSV files are written in the locale's encoding).
void SetCsvUtf8Source(std::function<bool()> source);
bool CsvUtf8Enabled();

// Opens the measurement options on a page (3: the measurement list), installed by the
// application; the pane's settings button and the header's "Select..." call it.
void SetMeasureOptionsOpener(std::function<void(int page)> opener);

// The program's one measurement pane (null before it is made and after it is gone).
CMeasurementPane* MeasurementPane();
