// CCameraRoiDlg: the camera's region of interest, typed in CRoiDlg or taken from ROI presets.
#pragma once

#include "camerapane/records/RoiPresetStore.h"
#include "camerapane/wnd/CameraBaseDlg.h"

#include <QDialog>

#include <optional>

class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

// Even-down: truncate and clear bit 0; even-up: truncate and add 1 to odd values.
int32_t EvenDown(double v);
int32_t EvenUp(double v);

// The numeric ROI: x offset, y offset, width, height within a maximum size.
class CRoiDlg : public QDialog {
public:
    CRoiDlg(uint32_t maxWidth, uint32_t maxHeight, QWidget* parent = nullptr);
    void setValues(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    // With a region in force the numbers count within it, so a refusal says how to get back
    // to the whole picture.
    void setRegionApplied(bool applied) { m_regionApplied = applied; }
    void accept() override;

    uint32_t x = 0, y = 0, width = 0, height = 0;
    std::array<QLineEdit*, 4> edits{};

private:
    // The refusal of a value outside the numbers the box takes, with that range.
    QString RangeRefusal(uint32_t low, uint32_t high) const;
    QString ClearFirstLine() const;

    uint32_t m_maxWidth, m_maxHeight;
    bool m_regionApplied = false;
};

// Menu commands of the preset button.
namespace RoiMenu {
inline constexpr uint32_t Defaults = 31410;
inline constexpr uint32_t Save = 31630;
inline constexpr uint32_t FirstLoad = 30270;
inline constexpr uint32_t Management = 31635;
} // namespace RoiMenu

class CCameraRoiDlg : public CCameraBaseDlg {
public:
    explicit CCameraRoiDlg(const CameraStateRefs& state, QWidget* parent = nullptr);

    void Refresh() override;
    void OnCameraStateChanged(bool set, uint32_t bits) override;
    void Reload(int factory) override;

    // The box drawn on the live view as the camera would take it (preview pixels).
    std::optional<RoiPreset> selection;
    // The size button shows the drawn box in pixels of the binned live image.
    void ShowSelectionSize();
    // The box the user drew on the live view (camera orientation, video pixels): it becomes
    // the selection, with even sides as the camera takes an ROI, and its size is shown.
    void ShowLiveSelection(double left, double top, double right, double bottom);
    void OnApply();
    void OnClear();
    void OnSizeButton();
    // Fills the preset menu as it is about to show.
    void BuildPresetMenu(QMenu& menu);
    void OnPresetMenu(uint32_t command);
    const std::vector<RoiPreset>& presets() const { return m_presets; }

private:
    // An SDK camera outside a trigger run: ROI, presets.
    bool roiAllowed() const;
    // A video device whose vendor property sets carry an ROI.
    bool videoDeviceRoi() const;
    // The live window may take an apply or clear from this panel.
    bool liveRoiAllowed() const;
    RoiModel model() const;
    uint32_t currentResolution() const;
    void LoadPresets();
    void SavePresets();
    void ApplyRoi(const RoiPreset& rect);

    QPushButton* m_apply;
    QPushButton* m_clear;
    QPushButton* m_size;
    QToolButton* m_presetButton;
    std::vector<RoiPreset> m_presets;
};
