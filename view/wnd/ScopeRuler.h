// CScopeRuler: the horizontal (top) or vertical (left) ruler of an image frame: ticks and
// labels in pixels or in the active length unit, the cursor mark, and the user grid lines that
// are dragged out of it.
#pragma once

#include <QWidget>

#include <functional>

class CScopeFrame;
class QPainter;

class CScopeRuler : public QWidget {
public:
    CScopeRuler(CScopeFrame* frame, bool vertical);

    bool isVerticalRuler() const { return m_vertical; }
    // The cursor mark (frame coordinates along the ruler's axis; hidden when not visible).
    void SetCursorMark(int frameCoordinate, bool visible);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Along-axis position of a point in this ruler, and the axis of the lines it makes.
    int Along(const QPoint& p) const { return m_vertical ? p.y() : p.x(); }
    int Across(const QPoint& p) const { return m_vertical ? p.x() : p.y(); }
    // The ruler's local coordinate of the image's top-left pixel along its axis.
    int OriginAlong() const;
    // Screen coordinate along the axis of a local coordinate.
    int ToScreen(int local) const;
    bool DragAllowed() const;
    // The ruler of a live or playback window: ticks of the live picture's pixels, or of the
    // active length unit when the live picture is calibrated.
    void DrawLiveRulerScale(QPainter& painter, const std::function<void(int, bool)>& tick,
                            const std::function<void(int, const QString&)>& label, int thickness,
                            int length);
    void EndDrag(bool commit);

    CScopeFrame* m_frame;
    bool m_vertical;
    int m_cursor = 0;
    bool m_cursorVisible = false;
    bool m_dragging = false;
    int m_dragIndex = -1;
    int m_dragLast = 0;
};
