// The advanced filter dialogs: a filter of the processing library tuned with sliders while the
// view shows it live on its image; and the report of a failed library call.
#pragma once

#include "imageops/AdvancedFilters.h"
#include "imageops/LivePreview.h"

#include <QDialog>
#include <QTimer>

#include <vector>

class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;

// Nothing for results of 0 and above; "ids_memory" for -2 and "ids_actionfailed" for any other
// negative result, as an exclamation message.
void ReportFilterResult(int result, QWidget* parent = nullptr);

class CAdvancedFilterDlg : public QDialog {
public:
    AdvancedFilter filter() const { return m_filter; }
    AdvancedValues values() const;
    QSlider* slider(int index) const { return m_sliders[size_t(index)]; }
    QLabel* valueLabel(int index) const { return m_labels[size_t(index)]; }
    QPushButton* defaultsButton() const { return m_defaults; }
    QRadioButton* recursiveButton() const { return m_recursive; }
    QRadioButton* normalizedButton() const { return m_normalized; }
    LivePreview& preview() { return *m_preview; }
    // The strength of the last preview asked for (local colour correction).
    int32_t lastStrength() const { return m_lastStrength; }
    bool previewPending() const { return m_pending; }

    void accept() override;
    void reject() override;

protected:
    CAdvancedFilterDlg(AdvancedFilter filter, PreviewTarget target, QWidget* parent);

private:
    // A slider was released (or moved by keys or page clicks).
    void OnSliderReleased();
    void OnDefaults();
    void OnTimer();
    // Restores the image and previews the filter with the sliders' values.
    void ApplyStep();
    void UpdateLabels();

    AdvancedFilter m_filter;
    const AdvancedFilterSpec& m_spec;
    std::vector<QSlider*> m_sliders;
    std::vector<QLabel*> m_labels;
    QPushButton* m_defaults = nullptr;
    QRadioButton* m_recursive = nullptr;
    QRadioButton* m_normalized = nullptr;
    LivePreview* m_preview = nullptr;
    QTimer m_timer;
    bool m_pending = true;
    int32_t m_lastStrength = -1;
    uint64_t m_tag = 0;
    AdvancedValues m_requested;
};

class CNlmDlg : public CAdvancedFilterDlg {
public:
    explicit CNlmDlg(PreviewTarget target, QWidget* parent = nullptr)
        : CAdvancedFilterDlg(AdvancedFilter::Nlm, std::move(target), parent)
    {
    }
};
class CBm3dDlg : public CAdvancedFilterDlg {
public:
    explicit CBm3dDlg(PreviewTarget target, QWidget* parent = nullptr)
        : CAdvancedFilterDlg(AdvancedFilter::Bm3d, std::move(target), parent)
    {
    }
};
class CBfDlg : public CAdvancedFilterDlg {
public:
    explicit CBfDlg(PreviewTarget target, QWidget* parent = nullptr)
        : CAdvancedFilterDlg(AdvancedFilter::Bilateral, std::move(target), parent)
    {
    }
};
class CCLAHEDlg : public CAdvancedFilterDlg {
public:
    explicit CCLAHEDlg(PreviewTarget target, QWidget* parent = nullptr)
        : CAdvancedFilterDlg(AdvancedFilter::Clahe, std::move(target), parent)
    {
    }
};
class CUnsharpmaskDlg : public CAdvancedFilterDlg {
public:
    explicit CUnsharpmaskDlg(PreviewTarget target, QWidget* parent = nullptr)
        : CAdvancedFilterDlg(AdvancedFilter::UnsharpMask, std::move(target), parent)
    {
    }
};
class CLLCDlg : public CAdvancedFilterDlg {
public:
    explicit CLLCDlg(PreviewTarget target, QWidget* parent = nullptr)
        : CAdvancedFilterDlg(AdvancedFilter::Llc, std::move(target), parent)
    {
    }
};
class CEdgePreservingSmoothDlg : public CAdvancedFilterDlg {
public:
    explicit CEdgePreservingSmoothDlg(PreviewTarget target, QWidget* parent = nullptr)
        : CAdvancedFilterDlg(AdvancedFilter::EdgePreservingSmooth, std::move(target), parent)
    {
    }
};
class CDetailEnhanceDlg : public CAdvancedFilterDlg {
public:
    explicit CDetailEnhanceDlg(PreviewTarget target, QWidget* parent = nullptr)
        : CAdvancedFilterDlg(AdvancedFilter::DetailEnhance, std::move(target), parent)
    {
    }
};
