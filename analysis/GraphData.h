// The line graph without its window: four curves of up to 524,288 samples, the visible window
// with zoom, pan and wheel, ticks, statistics, drawing into any painter and into an image.
#pragma once

#include "analysis/GraphModel.h"
#include "image/PackedDib.h"
#include "platform/win/ColorRef.h"

#include <QFont>
#include <QImage>
#include <QLine>
#include <QPolygon>
#include <QString>

#include <array>
#include <vector>

class QPainter;

// The strokes of a curve's columns, drawn in one call: from each column's last sample to the
// next one's first, and a vertical stroke over a column's extremes where it has more than one
// level; they cover the pixels the samples' own segments would.
void ColumnsToLines(const std::vector<GraphColumn>& columns, std::vector<QLine>& out);
// The same as one polyline (first, extremes, last of each column, repeats left out): cheaper
// to draw when columns hold about one sample each.
void ColumnsToPolyline(const std::vector<GraphColumn>& columns, QPolygon& out);
// Draws a reduced curve the cheaper of the two ways for its density.
void DrawColumns(QPainter& painter, const std::vector<GraphColumn>& columns, const GraphView& view,
                 const GraphRect& plot, std::vector<QLine>& lines, QPolygon& line);

// One profile sample: 16-bit red, green and blue.
struct COLORREF16 {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};
static_assert(sizeof(COLORREF16) == 6);

class CGraphModel {
public:
    static constexpr int MaxSamples = 524288;
    enum Curve { Red = 0, Green = 1, Blue = 2, Luma = 3 };

    explicit CGraphModel(bool showStats);

    // Refused (false, nothing changed) above MaxSamples. A refresh with the same count and
    // largest level keeps the window (false); anything else shows the whole data (true).
    bool SetData(const int32_t* red, const int32_t* green, const int32_t* blue, const int32_t* luma,
                 int count, int maxLevel);
    bool LastSetDataRefused() const { return m_refused; }
    bool HasData() const { return m_count > 0; }
    int sampleCount() const { return m_count; }
    int levelMin() const { return m_levelMin; }
    int levelMax() const { return m_levelMax; }
    const int32_t* samples(Curve c) const { return m_samples[c].data(); }
    int GetSamples(std::vector<COLORREF16>& out) const;

    const GraphView& view() const { return m_view; }
    void SetView(const GraphView& view);
    GraphExtent extent() const { return {m_count, m_levelMin, m_levelMax}; }
    bool ZoomIn(bool onX);
    bool ZoomOut(bool onX);
    bool CanZoomIn(bool onX) const;
    bool CanZoomOut(bool onX) const;
    void BestFit();
    bool Wheel(int delta);

    bool showStats() const { return m_showStats; }
    void SetShowStats(bool show);
    COLORREF background() const { return m_background; }
    void SetBackground(COLORREF c) { m_background = c; }

    // Font and DPI of the drawing; the metrics and ticks follow.
    void SetFont(const QFont& font, int horizontalDpi, int verticalDpi);
    const QFont& font() const { return m_font; }
    // The client size the graph is drawn at; recomputes the plot rectangle and the ticks.
    void SetClientSize(int width, int height);
    // Rows of the statistics line at the client's width (0 while hidden).
    int statsRows() const { return m_statsRows; }
    const GraphRect& plotRect() const { return m_plot; }
    const GraphMetrics& metrics() const { return m_metrics; }
    int tickStepX() const { return m_tickX; }
    int tickStepY() const { return m_tickY; }
    void UpdateTicks();

    // Draws the whole graph into rect (client coordinates of a graph of that size).
    void Draw(QPainter& painter, const GraphRect& rect) const;
    // The graph at the client size as an image, and as a new 24-bit PackedDib (null when
    // the copy fails).
    QImage RenderImage() const;
    PackedDibPtr RenderToDib() const;

    // Localised labels of the statistics line (max, min, mean, standard deviation).
    void SetStatLabels(std::array<QString, 4> labels) { m_statLabels = std::move(labels); }
    QString StatisticsText() const;

private:
    void drawCurve(QPainter& p, Curve c) const;
    // Metrics, plot rectangle and ticks for the client size, the font and the statistics rows.
    void UpdateLayout();
    int StatsRowsAt(int bandWidth) const;

    std::array<std::vector<int32_t>, 4> m_samples;
    std::array<MinMaxPyramid, 4> m_pyramids;
    mutable std::vector<GraphColumn> m_columns; // reused by every paint
    mutable std::vector<QLine> m_lines;
    mutable QPolygon m_line;
    int m_count = 0;
    int m_levelMin = 0;
    int m_levelMax = 255;
    bool m_refused = false;
    GraphView m_view{0, 0, 0, 255};
    int m_tickX = -1;
    int m_tickY = -1;
    bool m_showStats;
    int m_statsRows = 1;
    COLORREF m_background = RGB(255, 255, 255);
    COLORREF m_grid = RGB(150, 150, 150);
    COLORREF m_axis = RGB(0, 0, 0);
    QFont m_font;
    int m_dpiX = 96;
    int m_dpiY = 96;
    GraphMetrics m_metrics;
    GraphRect m_client;
    GraphRect m_plot;
    std::array<QString, 4> m_statLabels;
};
