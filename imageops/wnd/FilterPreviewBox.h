// The preview box of a filter page: a part of the image at full size with the page's filter on
// it, computed on a worker, dragged with the mouse to show another part.
#pragma once

#include "image/PackedDib.h"
#include "imageops/PreviewWorker.h"

#include <QFrame>
#include <QImage>
#include <QPoint>

#include <functional>

class CFilterPreviewBox : public QFrame {
public:
    // The filter a page runs, with the settings it had when the preview was asked for.
    using Filter = std::function<int(PackedDib* image)>;

    // image: the view's image as it is now (read at every preview); filter: the page's filter
    // of the moment.
    CFilterPreviewBox(std::function<const PackedDib*()> image, std::function<Filter()> filter,
                      QWidget* parent = nullptr);
    ~CFilterPreviewBox() override;

    // The image pixel shown at the box's top-left corner (x from the left, y from the top).
    QPoint origin() const { return m_origin; }
    void SetOrigin(QPoint origin);
    // Computes the preview again (the page wrote new settings, or the image changed).
    void Invalidate();
    // The preview shown (null before the first one arrives); tests wait for it with Flush.
    const QImage& shown() const { return m_shown; }
    void Flush();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void TakeOutcome();

    std::function<const PackedDib*()> m_image;
    std::function<Filter()> m_filter;
    QPoint m_origin;
    QPoint m_pressed;
    bool m_dragging = false;
    QImage m_shown;
    PreviewWorker m_worker;
};
