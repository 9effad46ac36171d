// CScopeView: export rendering: the measurement overlays drawn into a new 24-bit copy of the
// image at image scale (Merge to Image, Deep Copy).
#include "view/wnd/ScopeView.h"

#include "app/ui/widgets/ExportOptionsDlg.h"
#include "view/DibConvert.h"
#include "view/DibQImage.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/DragSource.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>

PackedDibPtr CScopeView::RenderOverlaysIntoDib(const PackedDib* image, int32_t fontSize,
                                               int32_t fontWeight) const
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
    PackedDibPtr result = QImageToDib(canvas, 24);
    if (!result)
        return nullptr;
    result->header.biXPelsPerMeter = image->header.biXPelsPerMeter;
    result->header.biYPelsPerMeter = image->header.biYPelsPerMeter;
    return result;
}

PackedDibPtr CScopeView::RenderExportImage(double* pixelScale, bool askOptions)
{
    if (!m_image || (m_kind != ViewStill && m_kind != ViewSer && m_kind != ViewLiveStitch &&
                     m_kind != ViewLiveEdf))
        return nullptr;
    const int32_t height = std::abs(m_image->header.biHeight);
    CExportOptionsDlg options(height, TheViewServices().profile, this);
    const bool show =
        askOptions &&
        ViewProfileInt(QStringLiteral("ExportOptions"), QStringLiteral("ShowDlg"), 1) != 0 &&
        m_measure.shapeCount && m_measure.shapeCount() > 0;
    if (show && options.exec() != QDialog::Accepted)
        return nullptr;
    PackedDibPtr rendered =
        RenderOverlaysIntoDib(m_image.get(), options.effectiveSize(), options.weight());
    if (rendered && pixelScale)
        *pixelScale = m_info.resolution;
    return rendered;
}

bool CScopeView::OnExportCommand(uint32_t id)
{
    if (id == ViewCmd::MergeToImage) {
        if (window()->isFullScreen())
            return true;
        double scale = 0;
        PackedDibPtr rendered = RenderExportImage(&scale, true);
        if (rendered && TheViewServices().openImageAsNew)
            TheViewServices().openImageAsNew(rendered.get());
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
    if (id == ViewCmd::DeepCopy)
        return m_image != nullptr && m_kind != ViewLive && m_kind != ViewPlayback;
    return std::nullopt;
}
