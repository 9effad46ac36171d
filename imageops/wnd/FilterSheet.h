// The filter sheet: four pages of filters (enhancement, edges, morphology, user kernels) that
// run on the image of the view that opened it, each Apply one undo step, with an Undo button
// of its own for the filters applied while it is open.
#pragma once

#include "imageops/LivePreview.h"
#include "imageops/wnd/FilterPage.h"

#include <QDialog>

#include <array>

class QPushButton;
class QTabWidget;

class CFilterSheet : public QDialog, public FilterPageHost {
public:
    // target: the view's image pointer, its redraw and the view (the key of its undo history).
    CFilterSheet(const QString& caption, PreviewTarget target, QWidget* parent = nullptr);
    ~CFilterSheet() override;

    // The filters applied and not undone since the sheet opened.
    int32_t appliedCount() const { return m_applied; }
    int activePage() const { return m_active; }
    CFilterPage* page(int index) const { return m_pages[size_t(index)]; }
    QTabWidget* tabs() const { return m_tabs; }
    QPushButton* undoButton() const { return m_undo; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* okButton() const { return m_ok; }
    bool modified() const { return m_modified; }

    // Apply: the active page's values checked and written; when anything changed since the
    // last apply, its filter runs on the image. False when a value is out of range.
    bool Apply();
    // Takes back the newest filter applied while the sheet is open.
    void OnUndo();
    // Shows a page as a click on its tab does (the page left must accept its values).
    void SelectPage(int index);

    const PackedDib* image() const override;
    void SetModified() override;

    void accept() override;
    void reject() override;

private:
    void OnTabChanged(int index);
    void ClosePages();

    PreviewTarget m_target;
    QTabWidget* m_tabs = nullptr;
    std::array<CFilterPage*, FilterPageCount> m_pages{};
    QPushButton* m_undo = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_ok = nullptr;
    int m_active = 0;
    int32_t m_applied = 0;
    bool m_modified = true;
    bool m_closed = false;
};
