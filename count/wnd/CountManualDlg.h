// CCountManualDlg: the tool window in which the user counts objects by clicking on them. The
// categories and their marks belong to the image view; the dialog holds the attached view's
// list while attached and gives it back when it moves on or closes.
#pragma once

#include "count/ManualCount.h"
#include "count/ManualCountPresets.h"
#include "view/ManualCountLink.h"

#include <QDialog>

#include <optional>
#include <vector>

class CScopeView;
class CCountManualListCtrl;
class CountPresetButton;
class QCheckBox;
class QMenu;
class QPushButton;

namespace CountManualCmd {
inline constexpr uint32_t ExportExcel = 31562;
inline constexpr uint32_t ExportClipboard = 31563;
inline constexpr uint32_t ExportImage = 31589;
} // namespace CountManualCmd

class CCountManualDlg : public QDialog, public ManualCountLink {
public:
    explicit CCountManualDlg(CScopeView* view);
    ~CCountManualDlg() override;
    // The one dialog of the program, or null.
    static CCountManualDlg* Instance();
    // Templates the last committed dialog left for views without categories.
    static const std::optional<std::vector<CountManualCategory>>& DefaultCategories();
    static ManualCountTexts Texts();

    CScopeView* view() const { return m_view; }
    std::vector<CountManualCategory>& categories() { return m_categories; }
    int32_t currentCategory() const { return m_current; }
    bool showSequence() const { return m_showSequence; }
    const std::vector<CountManualSaveV2>& presets() const { return m_presets; }
    CCountManualListCtrl* list() const { return m_list; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* resetButton() const { return m_reset; }
    QPushButton* eraseButton() const { return m_erase; }
    QPushButton* exportButton() const { return m_export; }
    QCheckBox* sequenceCheck() const { return m_sequence; }

    // The list's check box: -1 or a category becomes current (erase mode goes off).
    void PickCategory(int32_t index);
    void OnAdd();
    // The add dialog's result without the dialog (tests and OnAdd).
    void AddCategory(const QString& name, COLORREF color, int32_t size, int32_t shape);
    void OnDelete();
    void OnReset();
    void OnErase(bool on);
    void OnShowSequence(bool on);
    void OnPreset(uint32_t command);
    void SavePreset();
    void LoadPreset(int index);
    void ManagePresets();
    void OnExport(uint32_t command);
    void ExportToClipboard();
    void ExportToExcel();
    // Writes the table to a workbook at a path (an empty text when it went well).
    QString ExportWorkbookTo(const QString& path) const;
    void ExportImage();
    void RepaintView();
    void SetToolWindowsClosable(bool closable);
    // Hands the categories back to the view and leaves it.
    void CommitToView();

    // ManualCountLink.
    void OnImageClick(const QPoint& client) override;
    void DrawMarks(QPainter& painter, const ViewTransform& transform) override;
    void DrawMarksForExport(QPainter& painter, int32_t weight, int32_t scalePercent) override;
    bool EraseMode() const override { return m_eraseMode; }
    bool HasCurrentCategory() const override { return m_current >= 0; }
    void MoveToView(QWidget* view) override;

    // Close, Escape and the close box end the dialog: the view gets its categories back at
    // once (the window itself goes later).
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Leave();
    void AttachTo(CScopeView* view);
    void RefreshNames();
    void UpdateButtons();

    CScopeView* m_view = nullptr;
    std::vector<CountManualCategory> m_categories;
    int32_t m_current = -1;
    bool m_eraseMode = false;
    bool m_showSequence = false;
    std::vector<CountManualSaveV2> m_presets;
    CCountManualListCtrl* m_list;
    QPushButton* m_add;
    QPushButton* m_delete;
    QPushButton* m_reset;
    QPushButton* m_erase;
    QCheckBox* m_sequence;
    CountPresetButton* m_preset;
    QPushButton* m_export;
    QMenu* m_exportMenu;
};
