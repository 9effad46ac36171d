// Filter previews on a part of the image.
#include "imageops/wnd/FilterPreviewBox.h"

#include "image/DibQImage.h"
#include "imageops/GeometryOps.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

// Shows a part of the image with a filter applied, computed off the widget's thread. Invalidate
// copies the visible part and submits it with the filter of the moment; the worker's callback
// queues TakeOutcome, which stores the result in m_shown for paintEvent. Dragging, resizing and
// SetOrigin change what is visible and lead back to Invalidate. m_origin and m_shown are used on
// the widget's thread only, while the worker gets pixels of its own.
CFilterPreviewBox::CFilterPreviewBox(std::function<const PackedDib*()> image,
                                     std::function<Filter()> filter, QWidget* parent)
    : QFrame(parent), m_image(std::move(image)), m_filter(std::move(filter)),
      // Posts to this box's thread only; the destructor joins the worker first.
      m_worker([this] {
          QMetaObject::invokeMethod(
              this, [this] { TakeOutcome(); }, Qt::QueuedConnection);
      })
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setCursor(Qt::SizeAllCursor);
}

CFilterPreviewBox::~CFilterPreviewBox()
{
    // Stopped before the members go, since the worker's callback uses this object.
    m_worker.Stop();
}

void CFilterPreviewBox::SetOrigin(QPoint origin)
{
    m_origin = origin;
    Invalidate();
}

void CFilterPreviewBox::Invalidate()
{
    const PackedDib* image = m_image ? m_image() : nullptr;
    const QRect box = contentsRect();
    if (!image || !m_filter || box.isEmpty()) {
        m_shown = QImage();
        update();
        return;
    }
    // A negative biHeight marks a top-down bitmap; its absolute value is the row count.
    const int32_t width = image->header.biWidth, height = std::abs(image->header.biHeight);
    const int32_t w = std::min(width, box.width()), h = std::min(height, box.height());
    // Keeps the part inside the image: with 1000 columns, a 200-wide box and an origin of 900, x
    // becomes 800. An image narrower than the box gives w = width and so x = 0.
    const int32_t x = std::clamp(m_origin.x(), 0, width - w);
    const int32_t y = std::clamp(m_origin.y(), 0, height - h);
    // The part is copied here, so the worker never reads the view's image.
    std::shared_ptr<PackedDib> part(CopyDibRect(image, x, y, w, h).release(), PackedDibFree{});
    if (!part) {
        m_shown = QImage();
        update();
        return;
    }
    // m_filter is called here, on the widget's thread, so the job carries the settings of this
    // moment and never asks the page from the worker.
    m_worker.Submit([part, filter = m_filter()](const std::function<bool()>&, PackedDibPtr) {
        PreviewOutcome out;
        out.image = CopyDib(part.get());
        if (out.image && filter)
            filter(out.image.get()); // a filter that does nothing shows the plain part
        return out;
    });
}

void CFilterPreviewBox::Flush()
{
    // The result is taken directly, without the event loop; the queued TakeOutcome may still
    // arrive later, finds nothing and returns.
    m_worker.WaitIdle();
    TakeOutcome();
}

void CFilterPreviewBox::TakeOutcome()
{
    std::optional<PreviewOutcome> outcome = m_worker.Take();
    if (!outcome)
        return;
    m_shown = outcome->image ? DibToQImage(outcome->image.get()) : QImage();
    update();
}

void CFilterPreviewBox::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (m_shown.isNull())
        return;
    QPainter painter(this);
    painter.setClipRect(contentsRect());
    painter.drawImage(contentsRect().topLeft(), m_shown);
}

void CFilterPreviewBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = event->globalPosition().toPoint();
    m_dragging = true;
}

void CFilterPreviewBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    const QPoint release = event->globalPosition().toPoint();
    const PackedDib* image = m_image ? m_image() : nullptr;
    if (!image || release == m_pressed)
        return;
    const int32_t width = image->header.biWidth, height = std::abs(image->header.biHeight);
    const QRect box = contentsRect();
    // Only a direction in which the image is larger than the box moves.
    const int dx = box.width() < width ? release.x() - m_pressed.x() : 0;
    const int dy = box.height() < height ? release.y() - m_pressed.y() : 0;
    if (dx == 0 && dy == 0)
        return;
    // The image moves with the mouse: the origin goes the other way.
    m_origin.setX(std::clamp(m_origin.x() - dx, 0, std::max(0, width - box.width())));
    // Pressing at y = 300 and releasing at 340 moves an origin of 100 to 60. The inner max keeps
    // the upper bound at 0 or more when the image is smaller than the box, as std::clamp requires.
    m_origin.setY(std::clamp(m_origin.y() - dy, 0, std::max(0, height - box.height())));
    Invalidate();
}

void CFilterPreviewBox::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    Invalidate();
}
