// The adjust dialogs: brightness/contrast, colour, gamma and highlight/midtone/shadow, each
// showing its adjustment live on the image of the view that opened it.
#pragma once

#include "imageops/AdjustOps.h"
#include "imageops/LivePreview.h"

#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QGridLayout;

// What the four dialogs share: sliders whose released value previews the adjustment with all
// current values, OK (disabled until a value changed) that applies it once, Cancel that puts
// the image back.
class CAdjustDlgBase : public QDialog {
public:
    AdjustKind kind() const { return m_kind; }
    const AdjustValues& values() const { return m_values; }
    LivePreview& preview() { return *m_preview; }
    QSlider* slider(int index) const { return m_sliders[size_t(index)]; }
    QLabel* valueLabel(int index) const { return m_valueLabels[size_t(index)]; }
    QPushButton* okButton() const { return m_ok; }

    void accept() override;
    void reject() override;

protected:
    CAdjustDlgBase(AdjustKind kind, PreviewTarget target, QWidget* parent);
    // A slider row in the grid: name label (id 0 for none), slider, value label.
    QSlider* AddSlider(QGridLayout* grid, int row, const QString& name, int nameId, int sliderId,
                       int labelId, const AdjustSlider& spec);
    // Adds OK and Cancel below the rows and applies the localised layout.
    void Finish(QGridLayout* grid, const char* layoutKey, const QString& caption);
    void SetSlider(int index, const AdjustSlider& spec);
    // The text of a value label.
    virtual QString ValueText(int index) const;
    // The values as the sliders hold them.
    virtual void ReadValues();
    void OnSliderChanged(int index);
    void RequestPreview();

    AdjustKind m_kind;
    AdjustValues m_values;
    std::vector<QSlider*> m_sliders;
    std::vector<QLabel*> m_valueLabels;
    QPushButton* m_ok = nullptr;
    LivePreview* m_preview = nullptr;
    uint64_t m_tag = 0;
    AdjustValues m_requested;
};

// Brightness and contrast, -150..150 each, applied together.
class CAdjustBCDlg : public CAdjustDlgBase {
public:
    explicit CAdjustBCDlg(PreviewTarget target, QWidget* parent = nullptr);
};

// Colour shifts in the RGB, CMYK, HSI or HLS model.
class CAdjustColorDlg : public CAdjustDlgBase {
public:
    explicit CAdjustColorDlg(PreviewTarget target, QWidget* parent = nullptr);
    QRadioButton* modelButton(int model) const { return m_models[size_t(model)]; }
    QLabel* nameLabel(int index) const { return m_names[size_t(index)]; }

private:
    void OnModel(int model);
    std::vector<QRadioButton*> m_models;
    std::vector<QLabel*> m_names;
};

// Gamma 0.0..3.0 in tenths; starts at 1.0.
class CAdjustGammaDlg : public CAdjustDlgBase {
public:
    explicit CAdjustGammaDlg(PreviewTarget target, QWidget* parent = nullptr);
    double gamma() const { return m_values.gamma; }

protected:
    QString ValueText(int index) const override;
    void ReadValues() override;
};

// Highlight, midtone and shadow, -100..100 each.
class CAdjustHmsDlg : public CAdjustDlgBase {
public:
    explicit CAdjustHmsDlg(PreviewTarget target, QWidget* parent = nullptr);
};
