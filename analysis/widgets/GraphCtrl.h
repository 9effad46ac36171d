// The line-graph window of the line profile: four curves with axes, grid, statistics, mouse
// panning, wheel scrolling and stepwise zoom, behind the interface IGraph.
#pragma once

#include "analysis/GraphData.h"

#include <QWidget>

#include <vector>

// What the line profile dialog asks of its graph.
class IGraph {
public:
    // Virtual, so that a graph can be deleted through an IGraph pointer.
    virtual ~IGraph() = default;
    virtual void Attach(QWidget* placeholder) = 0;
    virtual PackedDibPtr RenderToDib() = 0;
    // Schedules a repaint without touching the data.
    virtual void Invalidate() = 0;
    virtual void SetBackgroundColor(COLORREF colour) = 0;
    virtual COLORREF GetBackgroundColor() const = 0;
    // Returns the model's reset flag, not success; refused data is tracked separately in the model
    // and leaves the display as it was.
    virtual bool SetData(const int32_t* red, const int32_t* green, const int32_t* blue,
                         const int32_t* luma, int count, int maxLevel) = 0;
    virtual void ZoomOut(bool onX) = 0;
    virtual void ZoomIn(bool onX) = 0;
    virtual bool CanZoomOut(bool onX) const = 0;
    virtual bool CanZoomIn(bool onX) const = 0;
    virtual bool HasData() const = 0;
    virtual bool GetShowStats() const = 0;
    virtual void SetShowStats(bool show) = 0;
    virtual void BestFit() = 0;
    // Fills the caller's vector; the result is passed on from the model.
    virtual int GetSamples(std::vector<COLORREF16>& samples) const = 0;
};

// A thin shell around CGraphModel: the model holds data, view and zoom and renders the image,
// while the widget forwards calls and events to it and repaints. As a QWidget it is deleted with
// its parent, so an IGraph pointer to it must not be used after that.
class CGraphImpl : public QWidget, public IGraph {
public:
    explicit CGraphImpl(bool showStats, QWidget* parent = nullptr);

    // Takes the placeholder's place (parent, geometry, layout slot) and hides it.
    void Attach(QWidget* placeholder) override;
    // Gives the model the current widget size first, so it also works before the window is shown.
    PackedDibPtr RenderToDib() override;
    void Invalidate() override { update(); }
    void SetBackgroundColor(COLORREF colour) override;
    COLORREF GetBackgroundColor() const override { return m_model.background(); }
    bool SetData(const int32_t* red, const int32_t* green, const int32_t* blue, const int32_t* luma,
                 int count, int maxLevel) override;
    void ZoomOut(bool onX) override;
    void ZoomIn(bool onX) override;
    bool CanZoomOut(bool onX) const override { return m_model.CanZoomOut(onX); }
    bool CanZoomIn(bool onX) const override { return m_model.CanZoomIn(onX); }
    bool HasData() const override { return m_model.HasData(); }
    bool GetShowStats() const override { return m_model.showStats(); }
    void SetShowStats(bool show) override;
    void BestFit() override;
    int GetSamples(std::vector<COLORREF16>& samples) const override
    {
        return m_model.GetSamples(samples);
    }

    // Read-only access; changes have to go through the members above, which also repaint.
    const CGraphModel& model() const { return m_model; }
    bool dragging() const { return m_dragging; }
    // Ends a drag without a last pan (the window lost the mouse).
    void CancelMode();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Sets the view from m_saved and the distance between m_press and m_current, so all three must
    // be set first.
    void pan();
    void updateCursor(const QPoint& pos);
    // Limits a position to the last pixel inside the plot, as its right and bottom edges are
    // exclusive.
    QPoint clampToPlot(const QPoint& pos) const;

    // Must be told of each size change, since its plot rectangle, used for hit tests and panning,
    // depends on it.
    CGraphModel m_model;
    bool m_dragging = false;
    // The press position, the latest position and the view at the press; they have meaning only
    // for a drag and are set together when it starts.
    QPoint m_press;
    QPoint m_current;
    GraphView m_saved;
};
