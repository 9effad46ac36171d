// The count result pane: a vertical toolbar and the report list of the attached image view's
// counted objects (one row per object, or per category), sorting by a header click, and the
// CSV and workbook exports of the rows shown.
#pragma once

#include "count/CountResults.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class CScopeView;
class QAction;
class QResizeEvent;
class QShowEvent;
class QToolBar;
class QTreeWidget;

class CCountResultPane : public QWidget {
public:
    explicit CCountResultPane(QWidget* parent = nullptr);
    ~CCountResultPane() override;

    // The one pane of the program (null before the main window made it).
    static CCountResultPane* Instance();

    // attach: the view becomes the attached one (null: none) and its results are read;
    // detach: only when it is the attached view, the list empties.
    void UpdateForImage(CScopeView* view, bool attach);
    // Re-reads the attached view's segmentation and refills.
    void UpdateResults();
    // Detaches the view and empties both modes.
    void Clear();
    CScopeView* attachedView() const { return m_view; }

    // Reads the mode again and rebuilds the columns for it and the counting settings: the pane
    // is made before the program has read its profile.
    void ReloadSettings();
    bool showObjects() const { return m_showObjects; }
    void SetShowObjects(bool objects);
    // A header click: same column reverses, another column sorts ascending.
    void ApplySort(int column, bool ascending);
    int sortColumn() const { return m_sortColumn[m_showObjects ? 0 : 1]; }
    bool sortAscending() const { return m_ascending[m_showObjects ? 0 : 1]; }

    QTreeWidget* list() const { return m_list; }
    // Column widths as fractions of the usable width, one profile value per column count;
    // restoring does nothing while the list's width is the one of the last restore (unless
    // forced), saving nothing before the widths were restored once.
    void SaveColumnWidths();
    void RestoreColumnWidths(bool force);
    // The current mode has data rows (the exports are offered).
    bool HasDataRows() const;
    // Export of the rows shown, in display order; an empty result or the error text.
    QString ExportCsvTo(const QString& path) const;
    QString ExportWorkbookTo(const QString& path) const;
    void UpdateActions();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void SetupColumns();
    void Resort();
    void FillList();
    void OnSelectionChanged();
    void OnHeaderClicked(int column);
    void ExportCsv();
    void ExportWorkbook();
    void RunGlobalSettings();
    // The attached view's image as the workbook's picture (none without an image).
    CountWorkbookPicture WorkbookPicture() const;
    std::vector<QStringList> ExportRows(std::vector<bool>& numeric) const;
    void RefreshContext();

    QToolBar* m_toolBar = nullptr;
    QTreeWidget* m_list = nullptr;
    QAction* m_auto = nullptr;
    QAction* m_split = nullptr;
    QAction* m_roi = nullptr;
    QAction* m_objects = nullptr;
    QAction* m_categories = nullptr;
    QAction* m_excel = nullptr;
    QAction* m_csv = nullptr;
    QAction* m_settings = nullptr;
    QPointer<CScopeView> m_view;
    QMetaObject::Connection m_viewGone;
    bool m_showObjects = true;
    bool m_filling = false;
    bool m_widthsRestored = false;
    bool m_settingWidths = false;
    int m_restoredClientWidth = -1;
    int m_sortColumn[2] = {-1, -1};
    bool m_ascending[2] = {true, true};
    CountResultContext m_ctx;
    std::vector<SegmObject> m_objectRows;
    std::vector<CountCategoryStats> m_categoryRows;
};
