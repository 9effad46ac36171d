// CScopeView: export rendering: the measurement overlays drawn into a new 24-bit copy of the
// image at image scale (Merge to Image, Deep Copy).
#include "view/wnd/ScopeView.h"

#include "image/DibConvert.h"
#include "image/DibQImage.h"
#include "image/MetadataCopy.h"
#include "platform/tesvik/TesvikSource.h"
#include "ui/widgets/ExportOptionsDlg.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "ui/widgets/DragSource.h"
#include "view/wnd/ScopeFrame.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Rows taken and converted at a time: a few milliseconds of the window's thread each, and a
// stop is seen between two of them.
constexpr int kCanvasStripRows = 256;

// The image rows first..first + count - 1 (top-down) of picture as a block of their own, with
// the picture's colour table (entries it lacks black) and resolution.
PackedDibPtr DibRows(const PackedDib* picture, int32_t first, int32_t count)
{
    const int bits = picture->header.biBitCount;
    PackedDibPtr rows = AllocateDib(picture->header.biWidth, count, bits);
    if (!rows)
        return nullptr;
    rows->header.biXPelsPerMeter = picture->header.biXPelsPerMeter;
    rows->header.biYPelsPerMeter = picture->header.biYPelsPerMeter;
    if (const int full = DibFullPaletteEntries(bits); full > 0) {
        RgbQuad* table = DibColorTable(rows.get());
        const int held = std::min(DibColorTableEntries(picture), full);
        std::memset(table, 0, sizeof(RgbQuad) * size_t(full));
        std::memcpy(table, DibColorTable(picture), sizeof(RgbQuad) * size_t(held));
    }
    // Stored rows run bottom-up: the strip's are one run of the picture's.
    const int32_t height = std::abs(picture->header.biHeight);
    std::memcpy(DibStoredRow(rows.get(), 0), DibStoredRow(picture, height - first - count),
                size_t(DibStride(picture)) * size_t(count));
    return rows;
}

// A block of rows as 8-bit RGB, the form the overlays are drawn into.
QImage RgbRows(const PackedDib* rows)
{
    PackedDibPtr deep;
    if (IsDeepColorDib(rows)) {
        deep = ConvertDib48To24(rows);
        if (!deep)
            return {};
        rows = deep.get();
    }
    return DibToQImage(rows).convertToFormat(QImage::Format_RGB888);
}

// Runs work on the thread of the application's windows and waits for it: the report's worker
// reads the window's image and shapes there, while the progress dialog keeps that thread going.
void OnWindowThread(const std::function<void()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        work();
    else
        QMetaObject::invokeMethod(app, work, Qt::BlockingQueuedConnection);
}

} // namespace

void CScopeView::DrawExportOverlays(QImage& canvas, int32_t fontSize, int32_t fontWeight,
                                    int32_t markScale) const
{
    const int32_t shapes = m_measure.shapeCount ? m_measure.shapeCount() : 0;
    if (shapes > 0 && (m_measure.drawForExport || m_measure.draw)) {
        QPainter painter(&canvas);
        const ViewTransform oneToOne{ZoomRatio{1, 1}, QPoint(0, 0)};
        if (m_measure.drawForExport)
            m_measure.drawForExport(painter, oneToOne, fontSize, fontWeight);
        else
            m_measure.draw(painter, oneToOne);
    }
    if (markScale > 0 && m_manualLink) {
        QPainter painter(&canvas);
        m_manualLink->DrawMarksForExport(painter, fontWeight, markScale);
    }
}

PackedDibPtr CScopeView::RenderOverlaysIntoDib(const PackedDib* image, int32_t fontSize,
                                               int32_t fontWeight, int32_t markScale) const
{
    if (!image)
        return nullptr;
    // Deep colour goes through a temporary 24-bit copy; the source is never changed.
    PackedDibPtr deep;
    const PackedDib* source = image;
    if (IsDeepColorDib(image)) {
        deep = ConvertDib48To24(image);
        if (!deep)
            return nullptr;
        source = deep.get();
    }
    QImage canvas = DibToQImage(source).convertToFormat(QImage::Format_RGB888);
    if (canvas.isNull())
        return nullptr;
    DrawExportOverlays(canvas, fontSize, fontWeight, markScale);
    PackedDibPtr result = QImageToDib(canvas, 24);
    if (!result)
        return nullptr;
    result->header.biXPelsPerMeter = image->header.biXPelsPerMeter;
    result->header.biYPelsPerMeter = image->header.biYPelsPerMeter;
    return result;
}

ReportPictureMaker CScopeView::OverlaysPictureLater(PackedDibPtr image, int32_t fontSize,
                                                    int32_t fontWeight)
{
    if (!image && !m_image)
        return {};
    auto own = std::make_shared<PackedDibPtr>(std::move(image));
    QPointer<CScopeView> self(this);
    return [own, self, fontSize, fontWeight](const std::function<bool()>& stopped) {
        // The view's own image is read where it lives, a strip at a time on the window's
        // thread (a copy of a hundred megapixels at once would hold it still for a while); an
        // image that changes meanwhile ends the picture rather than mixing two.
        const bool fromView = !*own;
        const PackedDib* original = nullptr;
        int32_t width = 0, height = 0;
        OnWindowThread([&] {
            original = *own ? own->get() : self ? self->m_image.get() : nullptr;
            if (original) {
                width = original->header.biWidth;
                height = std::abs(original->header.biHeight);
            }
        });
        if (!original || width <= 0 || height <= 0 || stopped())
            return QImage();
        QImage canvas(width, height, QImage::Format_RGB888);
        if (canvas.isNull())
            return QImage();
        const size_t rowBytes = size_t(width) * 3;
        for (int32_t y = 0; y < height; y += kCanvasStripRows) {
            if (stopped())
                return QImage();
            const int32_t count = std::min(kCanvasStripRows, height - y);
            PackedDibPtr rows;
            if (!fromView)
                rows = DibRows(original, y, count);
            else
                OnWindowThread([&] {
                    if (self && self->m_image.get() == original)
                        rows = DibRows(original, y, count);
                });
            const QImage strip = rows ? RgbRows(rows.get()) : QImage();
            if (strip.isNull())
                return QImage();
            if (y == 0) {
                canvas.setDotsPerMeterX(strip.dotsPerMeterX());
                canvas.setDotsPerMeterY(strip.dotsPerMeterY());
            }
            for (int32_t r = 0; r < count; ++r)
                std::memcpy(canvas.scanLine(y + r), strip.constScanLine(r), rowBytes);
        }
        own->reset();
        // The shapes belong to the window: they are drawn on its thread.
        bool drawn = false;
        OnWindowThread([&] {
            if (self && (!fromView || self->m_image.get() == original)) {
                self->DrawExportOverlays(canvas, fontSize, fontWeight, 0);
                drawn = true;
            }
        });
        return drawn && !stopped() ? canvas : QImage();
    };
}

PackedDibPtr CScopeView::RenderExportImage(double* pixelScale, bool askOptions,
                                           CaptureMetadata* metadata, bool* captured)
{
    const bool live = m_kind == ViewLive || m_kind == ViewPlayback;
    const bool still = m_kind == ViewStill || m_kind == ViewSer || m_kind == ViewLiveStitch ||
                       m_kind == ViewLiveEdf;
    // The picture to render: the view's image, or a frame grabbed from the live source (freed
    // when this returns).
    PackedDibPtr grabbed;
    CaptureMetadata grabbedMetadata{};
    const PackedDib* source = nullptr;
    if (still) {
        source = m_image.get();
    } else if (live && m_frame) {
        grabbed = m_frame->GrabImage(false, LiveGrabFormatRgb24, &grabbedMetadata, false);
        source = grabbed.get();
    }
    if (!source)
        return nullptr;
    const int32_t height = std::abs(source->header.biHeight);
    CExportOptionsDlg options(height, TheViewServices().profile, this);
    const bool show =
        askOptions &&
        ViewProfileInt(QStringLiteral("ExportOptions"), QStringLiteral("ShowDlg"), 1) != 0 &&
        m_measure.shapeCount && m_measure.shapeCount() > 0;
    if (show && options.exec() != QDialog::Accepted)
        return nullptr;
    PackedDibPtr rendered =
        RenderOverlaysIntoDib(source, options.effectiveSize(), options.weight());
    if (!rendered)
        return nullptr;
    if (live) {
        if (metadata)
            *metadata = grabbedMetadata;
        if (captured)
            *captured = true;
        return rendered;
    }
    if (pixelScale)
        *pixelScale = m_info.resolution;
    if (metadata)
        SaveInfoToCaptureMetadataEx(metadata, &m_info);
    if (captured)
        *captured = m_captured;
    return rendered;
}

ReportPictureMaker CScopeView::ExportPictureLater(bool askOptions)
{
    const bool live = m_kind == ViewLive || m_kind == ViewPlayback;
    const bool still = m_kind == ViewStill || m_kind == ViewSer || m_kind == ViewLiveStitch ||
                       m_kind == ViewLiveEdf;
    // A live window's frame is grabbed now, as the command saw it; a still image is copied
    // once the report's dialog is up.
    PackedDibPtr grabbed;
    if (live && m_frame)
        grabbed = m_frame->GrabImage(false, LiveGrabFormatRgb24, nullptr, false);
    const PackedDib* source = still ? m_image.get() : grabbed.get();
    if (!source)
        return {};
    CExportOptionsDlg options(std::abs(source->header.biHeight), TheViewServices().profile, this);
    const bool show =
        askOptions &&
        ViewProfileInt(QStringLiteral("ExportOptions"), QStringLiteral("ShowDlg"), 1) != 0 &&
        m_measure.shapeCount && m_measure.shapeCount() > 0;
    if (show && options.exec() != QDialog::Accepted)
        return {};
    return OverlaysPictureLater(std::move(grabbed), options.effectiveSize(), options.weight());
}

bool CScopeView::OnExportCommand(uint32_t id)
{
    if (id == ViewCmd::MergeToImage) {
        if (window()->isFullScreen())
            return true;
        double scale = 0;
        CaptureMetadata metadata{};
        bool captured = false;
        PackedDibPtr rendered = RenderExportImage(&scale, true, &metadata, &captured);
        if (!rendered)
            return true;
        const ViewServices& s = TheViewServices();
        if (s.openRenderedImage)
            s.openRenderedImage(std::move(rendered), metadata, captured, scale);
        else if (s.openImageAsNew)
            s.openImageAsNew(rendered.get());
        return true;
    }
    if (id == ViewCmd::DeepCopy) {
        PackedDibPtr rendered = RenderExportImage(nullptr, true);
        if (rendered)
            if (QClipboard* clipboard = QGuiApplication::clipboard())
                clipboard->setMimeData(MakeImageMimeData(rendered.get()));
        return true;
    }
    return false;
}

std::optional<bool> CScopeView::ExportCommandState(uint32_t id) const
{
    if (id == ViewCmd::MergeToImage)
        return m_image && m_measure.shapeCount && m_measure.shapeCount() > 0;
    if (id == ViewCmd::DeepCopy) {
        if (m_kind == ViewLive || m_kind == ViewPlayback)
            return m_frame && m_frame->captureHandle() &&
                   tesvik_can_grab(m_frame->captureHandle(), LiveGrabFormatRgb24) != 0;
        return m_image != nullptr;
    }
    return std::nullopt;
}
