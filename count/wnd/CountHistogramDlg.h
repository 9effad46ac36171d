// CCountHistogramDlg: one counting category defined by low and high levels of three channels
// (RGB or HSV), set on the image's histogram or typed.
#pragma once

#include "analysis/widgets/HistogramGraph.h"
#include "count/CountRecords.h"

#include <QDialog>

class CCountAutoDlg;
class CountPresetButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class CCountHistogramDlg : public QDialog, public IHistogramGraph {
public:
    CCountHistogramDlg(CCountAutoDlg* owner, bool rgb);
    CCountHistogramDlg(CCountAutoDlg* owner, bool rgb, int index, const uint16_t low[3],
                       const uint16_t high[3], const QString& name, uint32_t color,
                       const CountOptions& options);
    ~CCountHistogramDlg() override;

    bool rgbMode() const { return m_rgb; }
    int classIndex() const { return m_index; }
    QString category() const { return m_category; }
    uint32_t objectColor() const { return m_color; }
    const CountOptions& options() const { return m_options; }
    const uint16_t* low() const { return m_low; }
    const uint16_t* high() const { return m_high; }
    int32_t channelMax() const { return m_max; }
    int channel() const;
    CHistogramGraph* graph() const { return m_graph; }
    QSpinBox* lowEdit() const { return m_lowEdit; }
    QSpinBox* highEdit() const { return m_highEdit; }
    QLabel* readout() const { return m_readout; }
    int previewsRun() const { return m_previews; }

    // The segmentation parameters of the levels.
    CountAutoParam BuildRequest() const;
    // A level typed or stepped for the selected channel.
    void ApplyEditValue(bool isLow, int64_t value);
    void SelectChannel(int channel);
    void ShowPixelValue(int32_t c0, int32_t c1, int32_t c2);
    void ApplyPreset(int index);
    // Runs the preview once the events of the moment are handled: while levels move fast
    // only the newest levels are segmented.
    void SchedulePreview();
    void UpdatePreview();
    void accept() override;

    // IHistogramGraph.
    void GetRange(uint16_t low[4], uint16_t high[4]) override;
    void SetRange(const uint16_t low[4], const uint16_t high[4]) override;

private:
    void Build(bool newClass);
    void ShowLevels();
    void OnPreset(uint32_t command);
    int bitCount() const;
    QString presetSection() const;

    CCountAutoDlg* m_owner;
    bool m_rgb;
    int m_index = -1;
    int32_t m_max = 255;
    uint16_t m_low[3] = {0, 0, 0};
    uint16_t m_high[3] = {255, 255, 255};
    QString m_category;
    uint32_t m_color = 255;
    CountOptions m_options;
    std::vector<CountHistogramSave> m_presets;
    bool m_accepted = false;
    bool m_previewPending = false;
    int m_previews = 0;
    CHistogramGraph* m_graph = nullptr;
    QSpinBox* m_lowEdit = nullptr;
    QSpinBox* m_highEdit = nullptr;
    QComboBox* m_channel = nullptr;
    QCheckBox* m_showAll = nullptr;
    QLabel* m_readout = nullptr;
    CountPresetButton* m_preset = nullptr;
    QPushButton* m_optionsButton = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_ok = nullptr;
};
