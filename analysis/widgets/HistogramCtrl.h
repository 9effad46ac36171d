// The histogram pane's display: the curves of a still image's or a live camera's level counts,
// zoom and pan with the mouse, the level axis and the statistics line.
#pragma once

#include "analysis/HistogramPaneModel.h"

#include <QWidget>

#include <functional>
#include <vector>

class CHistogramCtrl : public QWidget {
public:
    explicit CHistogramCtrl(QWidget* parent = nullptr);

    // Frees the buffers and sizes them for the new configuration; zoom and scroll reset.
    void Configure(int bitDepth, bool mono, bool live);
    // UI thread: a still image's counts.
    void PushCounts(const uint32_t* counts);
    // The camera object's frame-processing thread: counts of one frame; bitDepth carries the
    // grey flag 0x8000. context is the control.
    static void OnCameraHistogram(const uint32_t* counts, int32_t flags, void* context);

    void ZoomIn(bool onX);
    void ZoomOut(bool onX);
    void BestFit();
    bool hasData() const { return m_queues.current() != nullptr && m_queues.bitDepth() != 0; }
    const HistogramView& view() const { return m_view; }
    bool linear() const { return m_linear; }
    bool showStats() const { return m_showStats; }
    void setLinear(bool linear);
    void setShowStats(bool show);
    HistogramQueues& queues() { return m_queues; }
    // The counts on display (bins × blocks) for the export; empty without data.
    std::vector<uint32_t> currentCounts() const;
    // The graph's area at the last paint or resize (the statistics rows lie above it).
    HistogramArea graphArea() const { return area(); }

    // The zoom changed: the pane updates its toolbar.
    std::function<void()> onViewChanged;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void OnHistogramMessage(int bitDepth, bool mono);
    void viewChanged()
    {
        if (onViewChanged)
            onViewChanged();
    }
    HistogramArea area() const;
    // The rows the statistics line takes at the current width.
    void updateStatsRows(const QString& line);
    // The statistics line, with the read-out of the level under the mouse in that graph area;
    // empty while hidden or without data.
    QString statsLine(const HistogramArea& a) const;
    void updateCursor();

    HistogramQueues m_queues;
    HistogramView m_view;
    bool m_linear = false;
    bool m_showStats = false;
    bool m_panning = false;
    QPoint m_dragStart;
    QPoint m_dragScroll;
    QPoint m_mouse{INT_MIN, INT_MIN};
    int m_rowHeight = 16;
    int m_statsRows = 1;
    std::vector<HistogramPoint> m_points;
    std::vector<double> m_logs;
};
