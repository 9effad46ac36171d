// CCountAutoDlg: the modeless tool window in which the user counts objects of one image view
// automatically, by categories that pick pixels by thresholds or colour samples.
#pragma once

#include "count/CountRecords.h"
#include "count/wnd/CountColorCubeDlg.h"
#include "count/wnd/CountHistogramDlg.h"
#include "view/CountDialogLink.h"

#include <QDialog>
#include <QPointer>

#include <vector>

class CScopeView;
class CCountAutoListCtrl;
class CCountColorCubeDlg;
class CCountHistogramDlg;
class CountPresetButton;
class QPushButton;

namespace CountAutoCmd {
inline constexpr uint32_t AddRgb = 30255;
inline constexpr uint32_t AddHsv = 30254;
inline constexpr uint32_t AddColorCube = 30262;
// Message the dialog posts to itself after a change of the categories.
inline constexpr uint32_t Resegment = 1172;
} // namespace CountAutoCmd

class CCountAutoDlg : public QDialog, public CountDialogLink {
public:
    explicit CCountAutoDlg(CScopeView* view);
    ~CCountAutoDlg() override;

    CScopeView* view() const { return m_view; }
    std::vector<CountAutoCategory>& categories();
    std::vector<CountAutoSave>& presets() { return m_presets; }
    CCountAutoListCtrl* list() const { return m_list; }
    CCountHistogramDlg* histogramDlg() const { return m_histogram; }
    CCountColorCubeDlg* colorCubeDlg() const { return m_colorCube; }
    int SelectedRow() const;

    // Commands of the add menu, the buttons and the preset menu.
    void OnAdd(uint32_t command);
    void OnEdit();
    void OnDelete();
    void OnOptions();
    void OnPreset(uint32_t command);
    void SavePreset();
    void ManagePresets();
    void LoadPreset(int index);
    // Posts a segmentation with all categories (several posts in a row run once).
    void PostResegment();
    void RunSegmentation();
    // The tool dialogs report their end.
    void OnHistogramDlgClosed(bool accepted);
    void OnColorCubeDlgClosed(bool accepted);
    void SetToolWindowsClosable(bool closable);

    // CountDialogLink.
    Tool OpenTool() const override;
    void ShowPixelColor(int32_t c0, int32_t c1, int32_t c2) override;
    void AddColorSample(const int32_t reading[3]) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdateButtons();
    void AfterLibraryChange();
    void CloseToolDialogs();
    static int ScaleDialogWidth();

    CScopeView* m_view;
    QPointer<CCountHistogramDlg> m_histogram;
    QPointer<CCountColorCubeDlg> m_colorCube;
    std::vector<CountAutoSave> m_presets;
    CCountAutoListCtrl* m_list;
    QPushButton* m_add;
    QPushButton* m_delete;
    QPushButton* m_edit;
    QPushButton* m_options;
    CountPresetButton* m_preset;
    bool m_resegmentPosted = false;
};
