// CCountColorCubeDlg: one counting category defined by colour boxes picked on the image.
#pragma once

#include "count/CountRecords.h"

#include <QDialog>

#include <vector>

class CCountAutoDlg;
class CountPresetButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// Lives beside the image view: AddColorSample collects readings into m_samples and previews them,
// and the accessors give the owner the result. The owner must outlive the dialog, whose destructor
// calls it.
class CCountColorCubeDlg : public QDialog {
public:
    // A new category.
    explicit CCountColorCubeDlg(CCountAutoDlg* owner);
    // Category index of the owner's list.
    CCountColorCubeDlg(CCountAutoDlg* owner, int index, const QString& name, uint32_t color,
                       const CountOptions& options, std::vector<ColorCubeSample> samples);
    ~CCountColorCubeDlg() override;

    int classIndex() const { return m_index; }
    QString category() const { return m_category; }
    uint32_t objectColor() const { return m_color; }
    const CountOptions& options() const { return m_options; }
    const std::vector<ColorCubeSample>& samples() const { return m_samples; }
    // Points to the dialog's own three values in the order red, green, blue, valid only while the
    // dialog exists.
    const int32_t* tolerances() const { return m_tolerance; }
    // The channel must be 0, 1 or 2; it is not checked.
    QSpinBox* toleranceEdit(int channel) const { return m_tolEdit[channel]; }
    bool accepted() const { return m_accepted; }
    QPushButton* okButton() const { return m_ok; }
    QLabel* readout() const { return m_readout; }

    // A reading (red, green, blue) under a click: one more sample, preview.
    void AddColorSample(const int32_t reading[3]);
    // A negative red value clears the readout.
    void ShowReading(int32_t r, int32_t g, int32_t b);
    void UpdatePreview();
    void SetExclude(bool exclude);
    // An index outside the preset list does nothing.
    void ApplyPreset(int index);
    void accept() override;

private:
    void Build();
    void Preview();
    void UpdateOk();
    void OnPreset(uint32_t command);
    int bitCount() const;

    CCountAutoDlg* m_owner;
    // Stays -1 for a new category; otherwise it is the index handed in by the owner.
    int m_index = -1;
    // The name as of opening, the last preset or OK; text being typed is only in m_name.
    QString m_category;
    uint32_t m_color = 255;
    CountOptions m_options;
    std::vector<ColorCubeSample> m_samples;
    std::vector<CountColorCubeSave> m_presets;
    // Red, green, blue; Build replaces these with the values stored for the image's bit depth.
    int32_t m_tolerance[3] = {10, 10, 10};
    bool m_initialised = false;
    // Remains false on Cancel or a plain close, which tells the owner to discard the values.
    bool m_accepted = false;
    QComboBox* m_average = nullptr;
    QSpinBox* m_tolEdit[3] = {};
    QLabel* m_readout = nullptr;
    QPushButton* m_plus = nullptr;
    QPushButton* m_minus = nullptr;
    CountPresetButton* m_preset = nullptr;
    QPushButton* m_optionsButton = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_ok = nullptr;
};
