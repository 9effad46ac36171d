// The histogram plot of the range and threshold dialogs with its draggable markers: two for
// the range (and the band between them), one for the threshold.
#pragma once

#include "analysis/LevelPlot.h"
#include "analysis/widgets/CursorConfinement.h"

#include <QWidget>

class QLineEdit;

class CLevelPlotCtrl : public QWidget {
public:
    explicit CLevelPlotCtrl(QWidget* parent = nullptr);
    // 1: one histogram (red), 4: four (luminance black, red, green, blue); else nothing.
    void setPlotState(int state, const LevelHistograms* histograms);
    int plotState() const { return m_state; }
    QRect plotRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
    virtual void drawMarkers(QPainter& p) = 0;
    void drawMarker(QPainter& p, int x);
    int tolerance() const;

    int m_state = 0;
    const LevelHistograms* m_histograms = nullptr;
};

class CRangeCtrl : public CLevelPlotCtrl {
public:
    CRangeCtrl(RangeDialogData& data, QLineEdit* lowEdit, QLineEdit* highEdit,
               QWidget* parent = nullptr);
    int low() const { return m_low; }
    int high() const { return m_high; }
    // One level changed from its box (isLow) or from a command; swaps a reversed range.
    void SetLevel(bool isLow, int value);
    void SetRange(int low, int high);
    void UpdateLabels();

protected:
    void drawMarkers(QPainter& p) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void Publish();
    RangeDialogData& m_data;
    QLineEdit* m_lowEdit;
    QLineEdit* m_highEdit;
    int m_low = 0, m_high = 255;
    RangeDrag m_drag;
    CursorConfinement m_confine;
};

class CThresholdCtrl : public CLevelPlotCtrl {
public:
    CThresholdCtrl(ThresholdDialogData& data, QLineEdit* edit, QWidget* parent = nullptr);
    int threshold() const { return m_threshold; }
    // From the box: true when it changed (then previewed).
    bool SetThreshold(int value, bool preview);
    void UpdateLabel();

protected:
    void drawMarkers(QPainter& p) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    ThresholdDialogData& m_data;
    QLineEdit* m_edit;
    int m_threshold = 255;
    bool m_dragging = false;
    CursorConfinement m_confine;
};
