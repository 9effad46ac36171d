// CScopeView: painting the image, the derived content, the overlays and the selection.
#include "view/wnd/ScopeView.h"

#include "view/ViewServices.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPaintEvent>
#include <QPainter>

// Paints the view back to front for one paint event: workspace bands, then the image or live frame
// with the content drawn on it, then measurement marks, grid, overlays, selection, calibration
// line, reticle and crosshair. Drawing is in viewport coordinates, with the scroll position
// already taken off the image rectangle. The gesture points give the rubber band, while the stored
// selection is kept in image coordinates and scaled here. Each paint ends by adding its time to
// running totals that feed the trace log.
Q_LOGGING_CATEGORY(lcViewDraw, "orbelund.view.draw")

void CScopeView::DrawGdi(QPainter&, const QRect&) {}

// The source gets the first chance to paint the image; an empty one leaves the work to the display
// cache.
void CScopeView::SetPictureSource(PictureSource source)
{
    m_pictureSource = std::move(source);
    viewport()->update();
}

void CScopeView::paintEvent(QPaintEvent* event)
{
    QElapsedTimer timer;
    timer.start();
    QPainter painter(viewport());
    const QRect client = viewport()->rect();
    const QPoint scroll = scrollPosition();
    const QRect imageRect = GetImageRect().translated(-scroll); // client coordinates
    const QColor workspace = palette().color(QPalette::Dark);

    // The workspace around the image: the bands left, above, right and below it.
    const QRegion outside = QRegion(event->rect()).subtracted(QRegion(imageRect));
    for (const QRect& band : outside)
        painter.fillRect(band, workspace);

    // An event that touches only the workspace gives an empty rectangle here, so the image and the
    // content tied to it are skipped.
    const QRect drawn = event->rect() & imageRect;
    if (HasImage() && !drawn.isEmpty()) {
        if (DrawsImage() && m_image) {
            painter.save();
            painter.setClipRect(drawn);
            // A source that returns false has declined, and the cached picture is drawn instead.
            if (!m_pictureSource || !m_pictureSource(painter, imageRect)) {
                // The visible part in displayed coordinates (relative to the image rectangle).
                const QRect visible = drawn.translated(-imageRect.topLeft());
                const DisplayPiece piece = m_cache.Prepare(m_image.get(), m_zoom, visible,
                                                           TheViewServices().memoryBudget);
                DrawDisplayPiece(painter, piece, imageRect.topLeft());
            }
            painter.restore();
        }
        if (m_liveFrame && !m_image)
            DrawLiveFrame(painter, imageRect, drawn);
        DrawGdi(painter, drawn);
        DrawCameraRegions(painter, imageRect.topLeft());
        DrawAfZone(painter, imageRect.topLeft());
        DrawGreyCalibration(painter, imageRect.topLeft());
    }

    const ViewTransform view = transform();
    // The clip is the whole visible image, not just the event's part, and keeps marks off the
    // workspace.
    if (m_measure.draw && HasImage()) {
        painter.save();
        painter.setClipRect(imageRect & client);
        m_measure.draw(painter, view);
        painter.restore();
    }
    if (m_manualLink && HasImage()) {
        painter.save();
        painter.setClipRect(imageRect & client);
        m_manualLink->DrawMarks(painter, view);
        painter.restore();
    }
    DrawGridOverlay(painter);
    // Save and restore around each overlay keep its pen, clip or transform from reaching the next
    // one.
    for (const auto& [id, overlay] : m_overlays) {
        painter.save();
        overlay(painter, view);
        painter.restore();
    }
    DrawSelection(painter, imageRect.topLeft());
    DrawCalibrationLine(painter);
    DrawReticle(painter, imageRect);
    DrawCrosshair(painter);
    paintTrace(timer.elapsed());
}

QRect CScopeView::rubberBand() const
{
    QRect band;
    // An empty rectangle stands for both no gesture and points that form no rectangle, so callers
    // need one test.
    if (!m_selecting || !SelectionRectFromPoints(m_gestureStart, m_gestureLast, band))
        return QRect();
    return band;
}

void CScopeView::DrawSelection(QPainter& painter, const QPoint& offset)
{
    if (const QRect band = rubberBand(); !band.isEmpty()) {
        painter.save();
        painter.setPen(QPen(Qt::white, 0));
        // A one-pixel pen paints one column and row beyond the size given: a band 10 wide at x = 5
        // must be drawn 9 wide to cover 5 to 14. The black dashes over solid white show on dark
        // and light images.
        painter.drawRect(band.adjusted(0, 0, -1, -1));
        painter.setPen(QPen(Qt::black, 0, Qt::DashLine));
        painter.drawRect(band.adjusted(0, 0, -1, -1));
        painter.restore();
    }
    if (!hasFlag(ViewFlag::SelectionShown) || m_selection.isEmpty())
        return;
    // Image coordinates + 0.5, times the zoom, moved to the image rectangle.
    const double s = m_zoom.value();
    // With zoom 2, a selection from 10 to 20 runs from 21 to 41 before the offset is added.
    const QRectF rect(
        QPointF((m_selection.left() + 0.5) * s, (m_selection.top() + 0.5) * s) + offset,
        QPointF((m_selection.right() + 0.5) * s, (m_selection.bottom() + 0.5) * s) + offset);
    if (rect.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 0, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
    // Eight hollow handles at the corners and edge middles, inverted against the image.
    const double h = 3;
    // XOR with white flips each colour channel, so 0x30 becomes 0xCF. The enclosing restore ends
    // this mode.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 0));
    const QPointF centre = rect.center();
    const QPointF points[] = {rect.topLeft(),     QPointF(centre.x(), rect.top()),
                              rect.topRight(),    QPointF(rect.right(), centre.y()),
                              rect.bottomRight(), QPointF(centre.x(), rect.bottom()),
                              rect.bottomLeft(),  QPointF(rect.left(), centre.y())};
    for (const QPointF& p : points)
        painter.drawRect(QRectF(p.x() - h, p.y() - h, 2 * h, 2 * h));
    painter.restore();
}

void CScopeView::paintTrace(qint64 drawMs)
{
    const uint32_t level = TheViewServices().traceLevel;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The first paint has no predecessor and counts as a span of 0.
    const qint64 span = m_lastPaintMs ? now - m_lastPaintMs : 0;
    m_lastPaintMs = now;
    m_totalSpanMs += span;
    m_totalDrawMs += drawMs;
    ++m_paintCount;
    // Level 0 logs nothing, level 1 every hundredth paint, higher levels every paint. The totals
    // are updated before this return, so the means include unlogged paints.
    if (level == 0 || (level == 1 && m_paintCount % 100 != 0))
        return;
    const double fps = m_totalSpanMs > 0 ? 1000.0 * m_paintCount / double(m_totalSpanMs) : 0.0;
    qCDebug(lcViewDraw, "%s: delta = %u, mean = %u, span = %u, fps = %.2f, total = %u", "OnDraw",
            unsigned(drawMs), unsigned(m_totalDrawMs / m_paintCount), unsigned(span), fps,
            m_paintCount);
}
