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

    bool showObjects() const { return m_showObjects; }
    void SetShowObjects(bool objects);
    // A header click: same column reverses, another column sorts ascending.
    void ApplySort(int column, bool ascending);
    int sortColumn() const { return m_sortColumn[m_showObjects ? 0 : 1]; }
    bool sortAscending() const { return m_ascending[m_showObjects ? 0 : 1]; }

    QTreeWidget* list() const { return m_list; }
    // The current mode has data rows (the exports are offered).
    bool HasDataRows() const;
    // Export of the rows shown, in display order; an empty result or the error text.
    QString ExportCsvTo(const QString& path) const;
    QString ExportWorkbookTo(const QString& path) const;
    void UpdateActions();

private:
    void SetupColumns();
    void Resort();
    void FillList();
    void OnSelectionChanged();
    void OnHeaderClicked(int column);
    void ExportCsv();
    void ExportWorkbook();
    void RunGlobalSettings();
    std::vector<QStringList> ExportRows(std::vector<bool>& numeric) const;
    void RefreshContext();

    QToolBar* m_toolBar = nullptr;
    QTreeWidget* m_list = nullptr;
    QAction* m_auto = nullptr;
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
    bool m_fitColumns = true;
    int m_sortColumn[2] = {-1, -1};
    bool m_ascending[2] = {true, true};
    CountResultContext m_ctx;
    std::vector<SegmObject> m_objectRows;
    std::vector<CountCategoryStats> m_categoryRows;
};
