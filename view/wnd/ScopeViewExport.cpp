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
#include <QGuiApplication>
#include <QPainter>

namespace {

} // namespace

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
    PackedDibPtr result = QImageToDib(canvas, 24);
    if (!result)
        return nullptr;
    result->header.biXPelsPerMeter = image->header.biXPelsPerMeter;
    result->header.biYPelsPerMeter = image->header.biYPelsPerMeter;
    return result;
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
