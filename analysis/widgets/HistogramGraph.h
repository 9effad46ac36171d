// A small histogram window with draggable level-range markers; the owner keeps the ranges.
#pragma once

#include "analysis/HistogramModel.h"

#include <QWidget>

#include <array>
#include <vector>

// Implemented by the owner of a histogram graph (the camera pane's histogram panel, the
// histogram counting dialog).
class IHistogramGraph {
public:
    virtual void GetRange(uint16_t low[4], uint16_t high[4]) = 0;
    virtual void SetRange(const uint16_t low[4], const uint16_t high[4]) = 0;

protected:
    ~IHistogramGraph() = default;
};

class CHistogramGraph : public QWidget {
public:
    CHistogramGraph(int bitDepth, IHistogramGraph* owner, QWidget* parent = nullptr);

    int bitDepth() const { return m_bitDepth; }
    int maxLevel() const { return (1 << m_bitDepth) - 1; }
    int bins() const { return 1 << m_bitDepth; }

    // 4 x bins values: grey, red, green, blue blocks.
    void SetCounts(const float* values);

    // Set directly by the owner, which then repaints.
    int32_t channel = HC_ALL;
    bool mono = false;
    bool editable = false;
    bool hasData = false;
    bool showAll = false;
    bool linear = true;

    int rowHeight() const { return m_rowHeight; }
    bool draggingLow() const { return m_draggingLow; }
    bool draggingHigh() const { return m_draggingHigh; }
    // 1 low marker, 2 high marker, 0 none, at a client x.
    int HitTestMarker(int x) const;
    QRect graphArea() const;
    QImage Render() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    HistogramRanges currentRanges() const;
    void OnLButtonUp(int x);

    int m_bitDepth;
    IHistogramGraph* m_owner;
    std::array<std::vector<float>, 4> m_values;
    QFont m_font;
    int m_rowHeight;
    bool m_draggingLow = false;
    bool m_draggingHigh = false;
    int m_dragX = 0;
};
