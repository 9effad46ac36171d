// The filter sheet's pages with a preview: image enhancement, edge enhancement, morphology.
#pragma once

#include "imageops/wnd/FilterPage.h"

// Three tab pages that each hold the settings of one filter family and turn them into a function
// that runs on an image. Values go from the controls to m_settings in TakeControls and on to the
// stored key in SaveSettings; FilterNow builds its function from that key, so the steps have to
// run in this order. ShowSettings goes the other way, and UpdateControlStates hides what the
// chosen filter does not use.
class QCheckBox;
class QGridLayout;
class QLabel;

// The option group changes with the filter, so pointers taken from optionControls() are good only
// until the options are next rebuilt.
class CEnhancePage : public CFilterPage {
public:
    CEnhancePage(FilterPageHost& host, QWidget* parent = nullptr);
    Filter FilterNow() const override;
    // The values last taken from the controls, which can be ahead of the stored ones that
    // FilterNow uses.
    const EnhanceSettings& settings() const { return m_settings; }

    QButtonGroup* filterGroup() const { return m_filters; }
    CNumberBox* strengthBox() const { return m_strength; }
    CNumberBox* passesBox() const { return m_passes; }
    CNumberBox* windowBox() const { return m_window; }
    CNumberBox* rankBox() const { return m_rank; }
    QGroupBox* optionGroup() const { return m_option; }
    // The run-time controls of the "Option" group (radios, then the check box).
    const std::vector<QAbstractButton*>& optionControls() const { return m_optionControls; }

protected:
    bool TakeControls(bool check) override;
    void ShowSettings() override;
    void SaveSettings() override;
    void UpdateControlStates() override;

private:
    void RebuildOptions();
    void OnOptionClicked();

    EnhanceSettings m_settings;
    QButtonGroup* m_filters = nullptr;
    CNumberBox* m_strength = nullptr;
    CNumberBox* m_passes = nullptr;
    CNumberBox* m_window = nullptr;
    CNumberBox* m_rank = nullptr;
    QLabel* m_strengthLabel = nullptr;
    QLabel* m_passesLabel = nullptr;
    QLabel* m_windowLabel = nullptr;
    QLabel* m_rankLabel = nullptr;
    QGroupBox* m_option = nullptr;
    QGridLayout* m_optionLayout = nullptr;
    // The buttons belong to m_option as child widgets. Their order is the option index, with the
    // check box of the equalisation at 4.
    std::vector<QAbstractButton*> m_optionControls;
};

// The filter choice decides whether the size group and the two boxes are visible; no control is
// created or deleted after construction.
class CEdgePage : public CFilterPage {
public:
    CEdgePage(FilterPageHost& host, QWidget* parent = nullptr);
    Filter FilterNow() const override;
    const EdgeSettings& settings() const { return m_settings; }

    QButtonGroup* filterGroup() const { return m_filters; }
    QGroupBox* sizeGroup() const { return m_sizeBox; }
    CNumberBox* passesBox() const { return m_passes; }
    CNumberBox* strengthBox() const { return m_strength; }

protected:
    bool TakeControls(bool check) override;
    void ShowSettings() override;
    void SaveSettings() override;
    void UpdateControlStates() override;

private:
    EdgeSettings m_settings;
    QButtonGroup* m_filters = nullptr;
    QButtonGroup* m_sizes = nullptr;
    QGroupBox* m_sizeBox = nullptr;
    CNumberBox* m_passes = nullptr;
    CNumberBox* m_strength = nullptr;
    QLabel* m_passesLabel = nullptr;
    QLabel* m_strengthLabel = nullptr;
};

// The filters on offer also depend on the host's image: with a 24-bit one, those from
// MorphGradient on are disabled.
class CMorPage : public CFilterPage {
public:
    CMorPage(FilterPageHost& host, QWidget* parent = nullptr);
    Filter FilterNow() const override;
    const MorphSettings& settings() const { return m_settings; }

    QButtonGroup* filterGroup() const { return m_filters; }
    QGroupBox* elementGroup() const { return m_elementBox; }
    QGroupBox* sizeGroup() const { return m_sizeBox; }
    CNumberBox* thresholdBox() const { return m_threshold; }
    CNumberBox* passesBox() const { return m_passes; }
    CNumberBox* strengthBox() const { return m_strength; }

protected:
    bool TakeControls(bool check) override;
    void ShowSettings() override;
    void SaveSettings() override;
    void UpdateControlStates() override;

private:
    MorphSettings m_settings;
    QButtonGroup* m_filters = nullptr;
    QButtonGroup* m_elements = nullptr;
    QButtonGroup* m_sizes = nullptr;
    QGroupBox* m_elementBox = nullptr;
    QGroupBox* m_sizeBox = nullptr;
    CNumberBox* m_threshold = nullptr;
    CNumberBox* m_passes = nullptr;
    CNumberBox* m_strength = nullptr;
    QLabel* m_thresholdLabel = nullptr;
    QLabel* m_passesLabel = nullptr;
    QLabel* m_strengthLabel = nullptr;
};
