// CScopeView: what activating an image view tells the rest of the program, the histogram it
// feeds, a new pixel scale, pixels replaced in place by a worker, and its status-bar texts.
#include "view/wnd/ScopeView.h"

#include "analysis/widgets/ProfileDlg.h"
#include "platform/i18n/I18n.h"
#include "platform/win/FileNameText.h"
#include "view/ImageHistogram.h"
#include "view/StatusTexts.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/UrImplPane.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <cmath>
#include <cstring>

namespace {

QString ActivateText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

} // namespace

void CScopeView::OnActivateView(bool activate)
{
    if (!activate)
        return;
    CUrImplPane::ShowUndoHistory(this);
    if (m_measure.activate)
        m_measure.activate();
    if (HasContent() && TheViewServices().showZoomPercent)
        TheViewServices().showZoomPercent(m_zoom.numerator, m_zoom.denominator);
    UpdateHistogramPane(true);
    FollowManualCount();
    // A shown profile window follows the active view.
    if (CProfileDlg* profile = CProfileDlg::Instance(); profile && profile->isVisible()) {
        profile->setBoundView(this);
        profile->RefreshProfile();
    }
    if (TheViewServices().updateCommandUi)
        TheViewServices().updateCommandUi();
}

bool CScopeView::IsActiveView() const
{
    const QMdiSubWindow* child = nullptr;
    for (QWidget* w = parentWidget(); w && !child; w = w->parentWidget())
        child = qobject_cast<QMdiSubWindow*>(w);
    if (!child || !child->mdiArea())
        return true;
    return child->mdiArea()->activeSubWindow() == child;
}

void CScopeView::UpdateHistogramPane(bool show)
{
    const ViewServices& s = TheViewServices();
    if (!s.showImageHistogram && !s.attachHistogramCamera)
        return;
    const bool live = m_kind == ViewLive || m_kind == ViewPlayback;
    const bool shown = show && (!s.histogramPaneShown || s.histogramPaneShown());
    if (live) {
        if (s.attachHistogramCamera && m_frame)
            s.attachHistogramCamera(m_frame->cameraInterface(), shown ? m_frame->source().kind : 0);
        return;
    }
    if (!s.showImageHistogram)
        return;
    if (!shown) {
        s.showImageHistogram(ImageHistogram{});
        return;
    }
    if (!m_image)
        return;
    // A camera the pane follows lets go before a still image's counts replace its curves.
    if (s.attachHistogramCamera)
        s.attachHistogramCamera(nullptr, 0);
    s.showImageHistogram(ComputeImageHistogram(m_image.get()));
}

void CScopeView::SetPixelScale(double scale)
{
    if (!m_image)
        return;
    if (std::abs(scale - m_info.resolution) < CalibrationEpsilon)
        return;
    m_info.resolution = scale;
    if (!TheViewServices().astronomy && m_measure.setResolution)
        m_measure.setResolution(scale);
    if (m_frame) {
        m_frame->SetRulerScale(scale);
        m_frame->RepaintRulers();
    }
    if (m_kind == ViewStill || m_kind == ViewSer || m_kind == ViewLiveStitch ||
        m_kind == ViewLiveEdf)
        SetFlag(ViewFlag::ImageModified, true);
    viewport()->update();
    if (TheViewServices().updateCommandUi)
        TheViewServices().updateCommandUi();
}

bool CScopeView::ReplacePixels(const PackedDib* image)
{
    if (!image || !m_image)
        return false;
    const BitmapInfoHeader& a = image->header;
    const BitmapInfoHeader& b = m_image->header;
    if (a.biWidth != b.biWidth || a.biHeight != b.biHeight || a.biBitCount != b.biBitCount)
        return false;
    // Both blocks have the same layout: copy the header and rows, the colour table included
    // when the images have one.
    const int64_t bytes = DibTotalSize(image);
    if (bytes <= 0 || bytes != DibTotalSize(m_image.get()))
        return false;
    std::memcpy(m_image.get(), image, size_t(bytes));
    InvalidateDisplayCache();
    viewport()->update();
    UpdateHistogramPane(true);
    return true;
}

std::optional<QString> CScopeView::StatusPaneText(uint32_t indicator) const
{
    switch (indicator) {
    case 149:
    case 152:
    case 154:
    case 156:
    case 158:
    case 283:
        break;
    default:
        return std::nullopt;
    }
    if (!HasImage())
        return QString();
    const QSize size = imageSize();
    switch (indicator) {
    case 149:
        // A record's image shows the record's file name, not the path of our private copy.
        return ShownFileName(m_dbBlobId.isEmpty() ? m_path : m_dbFileName);
    case 152:
        return ZoomStatusText(ActivateText("ids_zoom"), m_zoom.numerator, m_zoom.denominator);
    case 154:
        return SizeStatusText(size.width(), size.height(), ActivateText("ids_mul"));
    case 156:
        if (!hasFlag(ViewFlag::SelectionShown) || m_selection.isEmpty())
            return QString();
        return SelectionStatusText(m_selection, ActivateText("ids_selection"),
                                   ActivateText("ids_mul"));
    case 158: {
        PixelScaleTextSetup setup;
        if (TheViewServices().pixelScaleTextSetup)
            setup = TheViewServices().pixelScaleTextSetup();
        setup.notAvailable = ActivateText("ids_na");
        return PixelScaleStatusText(m_info.resolution, setup);
    }
    case 283: {
        int32_t bits = m_image ? m_image->header.biBitCount : m_liveFrame ? 24 : 0;
        // A monochrome SER file's frames are shown as colour pictures of three equal samples;
        // the depth is that of its one plane (a 12-bit file showed "36").
        if (m_ser.handle && m_image && m_ser.header.colorId == 0 &&
            m_ser.header.pixelDepthPerPlane >= 1 && m_ser.header.pixelDepthPerPlane <= 16)
            bits = m_ser.header.pixelDepthPerPlane;
        return BitCountStatusText(ActivateText("ids_bpp"), bits);
    }
    default:
        return std::nullopt;
    }
}
