// CCameraDfcDlg and CCameraFfcDlg: dark-field and flat-field correction: capture a correction
// frame averaged over a number of frames, switch it on and off, save it and load it again.
#pragma once

#include "camerapane/wnd/CameraBaseDlg.h"

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CUpDownControl;

// A stored or typed frame count held to 1..99: 0 becomes 1, 100 and more (read unsigned) 99.
int32_t CorrectionFrameCount(uint32_t value);

// What a correction state word shows: Enable's check and enabling (with Export's), or nothing
// for a state it does not name; the capture progress "captured / to capture" while one runs.
struct CorrectionView {
    enum class Enable { Absent, On, Off, Keep };
    Enable enable = Enable::Keep;
    QString progress;
};
CorrectionView CorrectionViewOf(uint32_t stateWord);

class CCameraFieldDlg : public CCameraBaseDlg {
public:
    void Init(const QString& dialogName) override;
    void Reload(int factory) override;
    // The correction's state as the camera reports it now (its events 9 and 10).
    virtual void RefreshState() = 0;

    QCheckBox* enableBox() const { return m_enable; }
    QPushButton* captureButton() const { return m_capture; }
    QPushButton* importButton() const { return m_import; }
    QPushButton* exportButton() const { return m_export; }
    QLineEdit* countEdit() const { return m_count; }
    QString progressText() const;

protected:
    // ids: Enable and Capture differ between the two panels.
    CCameraFieldDlg(const CameraStateRefs& state, uint32_t enableId, uint32_t captureId,
                    int height, const char* section, QWidget* parent);
    bool sdkCamera() const;
    void ShowState(uint32_t stateWord);
    // The count typed, held to 1..99 and remembered.
    // The typed frame count, stored; none when it was refused (with a word).
    std::optional<int32_t> TakeCount();
    QString FileFilter(const char* own) const;
    void ReportImport(int32_t hr);
    // error: errno as the export left it (the reason of a write that failed), 0 when none.
    void ReportExport(int32_t hr, int error);
    virtual void OnEnable() = 0;
    virtual void OnCapture() = 0;
    virtual void OnImport() = 0;
    virtual void OnExport() = 0;

    QCheckBox* m_enable;
    QPushButton* m_capture;
    QLineEdit* m_count;
    CUpDownControl* m_spin;
    QLabel* m_progress;
    QPushButton* m_import;
    QPushButton* m_export;
    const char* m_section;
};

class CCameraDfcDlg : public CCameraFieldDlg {
public:
    explicit CCameraDfcDlg(const CameraStateRefs& state, QWidget* parent = nullptr);
    void Refresh() override;
    void OnCameraStateChanged(bool set, uint32_t bits) override;
    void RefreshState() override;

private:
    void OnEnable() override;
    void OnCapture() override;
    void OnImport() override;
    void OnExport() override;
};

class CCameraFfcDlg : public CCameraFieldDlg {
public:
    explicit CCameraFfcDlg(const CameraStateRefs& state, QWidget* parent = nullptr);
    void Refresh() override;
    void OnCameraStateChanged(bool set, uint32_t bits) override;
    void RefreshState() override;

private:
    bool usable() const;
    void OnEnable() override;
    void OnCapture() override;
    void OnImport() override;
    void OnExport() override;
};
