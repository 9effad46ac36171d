// CCameraBinningDlg: the SDK camera's software binning: the factor (1x1 .. 8x8) and whether
// the binned pixels are summed or averaged; a change goes through the live window, which keeps
// its picture geometry in step.
#pragma once

#include "camerapane/wnd/CameraBaseDlg.h"

#include <cstdint>

class QComboBox;

// The camera's BINNING value for a choice: the factor (1..8), with 0x80 when averaged and the
// factor is above 1.
int32_t BinningValueOf(int32_t factor, bool average);
// The choice a BINNING value shows: the factor (1 outside 1..8) and the averaging bit.
struct BinningChoice {
    int32_t factor = 1;
    bool average = false;
};
BinningChoice BinningChoiceOf(int32_t value);

class CCameraBinningDlg : public CCameraBaseDlg {
public:
    explicit CCameraBinningDlg(const CameraStateRefs& state, QWidget* parent = nullptr);

    void Init(const QString& dialogName) override;
    void Refresh() override;
    void Reload(int factory) override;
    void OnCameraStateChanged(bool set, uint32_t bits) override;

    QComboBox* factorList() const { return m_factor; }
    QComboBox* methodList() const { return m_method; }

private:
    bool sdkCamera() const;
    // The camera's value (1 when it cannot be read).
    int32_t ReadBinning() const;
    void Show(int32_t value);
    void OnSelection();

    QComboBox* m_factor;
    QComboBox* m_method;
};
