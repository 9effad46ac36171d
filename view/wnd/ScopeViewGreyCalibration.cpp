// CScopeView: grey calibration: the box whose mean grey value the capture library measures on
// the live picture or on the view's image, its command and its drawing.
#include "view/wnd/ScopeView.h"

#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "platform/tesvik/TesvikGreyCalibration.h"
#include "video/CameraRegions.h"
#include "video/LiveVideoGeometry.h"
#include "view/ViewServices.h"
#include "view/wnd/ImageViewList.h"
#include "view/wnd/ScopeFrame.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Measures the mean grey of a rectangular region and shows it as a labelled box over the picture.
// The command switches the mode on or off and makes sure the stored region is usable; each draw
// call then measures again and paints the box with its value. A live or playback view sends the
// region to its capture handle, while other views pass their own pixels to the library. The region
// outlives the mode, so switching on again starts from the last box.
const QColor GreyBoxColour(128, 128, 128);

} // namespace

bool GreyCalibrationBitCount(int bitCount)
{
    // Other depths, 16 bits for one, are refused, so the library is not called on such an image.
    switch (bitCount) {
    case 8:
    case 24:
    case 32:
    case 30:
    case 36:
    case 42:
    case 48:
        return true;
    default:
        return false;
    }
}

void CloseAllViewToolWindows()
{
    for (CScopeView* view : ImageViews())
        view->CloseToolWindows();
}

bool CScopeView::IsLiveOrPlaybackView() const
{
    return m_kind == ViewLive || m_kind == ViewPlayback;
}

bool CScopeView::HasGreyCalibrationImage() const
{
    return !IsLiveOrPlaybackView() && m_image &&
           GreyCalibrationBitCount(m_image->header.biBitCount);
}

bool CScopeView::FormatGreyCalibration(QString& out) const
{
    out.clear();
    const RegionRect& r = m_regions[CameraRegion::GreyCalibration];
    const float rect[4] = {r.left, r.top, r.right, r.bottom};
    // Stays at -1 when there is neither a live picture nor a suitable image, which ends in the
    // same refusal as a negative library result.
    int32_t tenths = -1;
    if (IsLiveOrPlaybackView()) {
        if (!m_frame || !m_frame->captureHandle())
            return false;
        tenths = tesvik_get_greycalibration(m_frame->captureHandle(), rect);
    } else if (HasGreyCalibrationImage()) {
        const PackedDib* image = m_image.get();
        const int bitCount = image->header.biBitCount;
        // The library reads a whole table; entries a short table lacks count as black.
        std::array<RgbQuad, 256> palette{};
        if (bitCount == 8) {
            const int entries = std::min(DibColorTableEntries(image), 256);
            if (const RgbQuad* table = DibColorTable(image); table && entries > 0)
                std::copy(table, table + entries, palette.begin());
        }
        tenths = tesvik_greycalibration(DibBits(image), bitCount, image->header.biWidth,
                                        image->header.biHeight, rect,
                                        bitCount == 8 ? palette.data() : nullptr);
    }
    if (tenths < 0)
        return false;
    // The value arrives in tenths: 1234 is divided to 123.4 and shown with one decimal.
    out = QStringLiteral("%1 (%2: %3)")
              .arg(i18n_string(QStringLiteral("ids_toolbargray")),
                   i18n_string(QStringLiteral("ids_avg")))
              .arg(FormatDecimal(tenths / 10.0, 1));
    return true;
}

bool CScopeView::CanGreyCalibrate() const
{
    // An active mode can be switched off even after the camera has stopped.
    if (m_greyCalibration)
        return true;
    if (IsLiveOrPlaybackView()) {
        const TesvikHandle handle = m_frame ? m_frame->captureHandle() : 0;
        return handle && (tesvik_fpreviewing(handle) || tesvik_fcapturing(handle));
    }
    return HasGreyCalibrationImage();
}

void CScopeView::OnGreyCalibration()
{
    if (m_greyCalibration) {
        m_greyCalibration = false;
        viewport()->update();
        return;
    }
    CloseAllViewToolWindows();
    if (IsLiveOrPlaybackView()) {
        if (m_frame && m_frame->captureHandle()) {
            const RegionRect& r = m_regions[CameraRegion::GreyCalibration];
            // The negated test also catches a NaN edge, besides an empty or reversed box.
            if (!(r.left < r.right && r.top < r.bottom))
                ResetGreyCalibrationRegion();
            m_greyCalibration = true;
        }
    } else if (HasGreyCalibrationImage()) {
        // A still image has no size change that places the box: a box that does not lie on
        // this image starts in its middle third.
        const RegionRect& r = m_regions[CameraRegion::GreyCalibration];
        const float w = float(m_image->header.biWidth);
        // A top-down DIB has a negative height. For 1200 by 900 pixels the starting box below is
        // 400, 300, 800, 600.
        const float h = float(std::abs(m_image->header.biHeight));
        if (!(r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h && r.left < r.right &&
              r.top < r.bottom))
            m_regions[CameraRegion::GreyCalibration] = {w / 3, h / 3, w - w / 3, h - h / 3};
        m_greyCalibration = true;
    }
    viewport()->update();
}

QRect CScopeView::GreyCalibrationRectInView() const
{
    const RegionRect& r = m_regions[CameraRegion::GreyCalibration];
    if (IsLiveOrPlaybackView())
        return RegionRectInView(CameraRegion::GreyCalibration, r, TheLiveGeometry());
    const double s = m_zoom.value();
    // The region's right and bottom are exclusive, QRect's corners inclusive, hence the minus one:
    // at zoom 0.5 the edges 400 and 800 become columns 200 to 399, a width of 200.
    return QRect(QPoint(int32_t(r.left * s), int32_t(r.top * s)),
                 QPoint(int32_t(r.right * s) - 1, int32_t(r.bottom * s) - 1));
}

void CScopeView::DrawGreyCalibration(QPainter& painter, const QPoint& origin)
{
    if (!m_greyCalibration)
        return;
    QString text;
    // A failed measurement hides the box as well as its text, while the mode stays on.
    if (!FormatGreyCalibration(text))
        return;
    const QRect rect = GreyCalibrationRectInView().translated(origin);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Clipping affects the drawn outline alone; the value still covers the whole region.
    DrawRegion(painter, rect & viewport()->rect().adjusted(0, 0, -1, -1), GreyBoxColour, text);
    painter.restore();
}
