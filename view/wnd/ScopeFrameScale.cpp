// CScopeFrame: the live scale: calibration of the live picture, and the scale bar and tick
// spacing the capture library draws.
#include "view/wnd/ScopeFrame.h"

#include "image/RulerScale.h"
#include "platform/tesvik/LiveOverlay.h"
#include "video/LiveServices.h"
#include "video/LiveVideoGeometry.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeRuler.h"
#include "view/wnd/ScopeView.h"

// Gives the unit and exponent of the ruler step now in use. Without units or a view the text is
// empty; without a usable scale it is the first unit's abbreviation alone, since no exponent can
// be worked out.
QString CScopeFrame::UnitScaleStatusText() const
{
    const ViewServices& s = TheViewServices();
    const std::vector<ViewLengthUnit> units =
        s.lengthUnits ? s.lengthUnits() : std::vector<ViewLengthUnit>();
    if (units.empty() || !m_view)
        return {};
    const int32_t current = s.currentLengthUnit ? s.currentLengthUnit() : 0;
    // A unit index outside the list falls back to the first unit.
    const QString abbreviation = current >= 0 && size_t(current) < units.size()
                                     ? units[size_t(current)].abbreviation
                                     : units.front().abbreviation;
    // Live and playback windows without a still measure the live picture.
    if (!m_view->image() && (m_kind == ViewLive || m_kind == ViewPlayback)) {
        const LiveScaleInput in = LiveScale();
        if (!IsLiveCalibrated(in))
            return units.front().abbreviation;
        int32_t exponent = 0;
        GetLiveScaleX(in, exponent);
        return RulerScaleStatusText(abbreviation, exponent);
    }
    // A missing service gives -1, which the check below treats like any other unusable ratio.
    const double ratio = s.lengthUnitRatio ? s.lengthUnitRatio() : -1;
    const ZoomRatio zoom = m_view->zoom();
    if (ratio <= 0 || m_rulerScale <= 0 || zoom.numerator <= 0 || zoom.denominator <= 0)
        return units.front().abbreviation;
    int32_t exponent = 0;
    // Only the exponent is wanted here. The screen's resolution matters to the step, and 96 dpi
    // stands in when none is reported.
    ChooseRulerStep(exponent, ratio, m_rulerScale, zoom.numerator, zoom.denominator, 1,
                    logicalDpiY() > 0 ? logicalDpiY() : 96);
    return RulerScaleStatusText(abbreviation, exponent);
}

// Gathers the geometry, unit and screen resolution in one place, so the status text and the
// overlay are computed from the same input. Without a length unit service the unit fields keep
// their defaults.
LiveScaleInput CScopeFrame::LiveScale() const
{
    LiveScaleInput in;
    in.g = TheLiveGeometry();
    in.microscope = !TheViewServices().astronomy;
    if (TheLiveServices().lengthUnit) {
        const LiveLengthUnit unit = TheLiveServices().lengthUnit();
        in.unitIndex = unit.index;
        in.unitRatio = unit.ratio;
        in.unitAbbreviation = unit.abbreviation;
        in.drawSizeSpace = unit.space;
    }
    in.dpiY = logicalDpiY() > 0 ? logicalDpiY() : 96;
    return in;
}

void CScopeFrame::UpdateScaleOverlay()
{
    const LiveScaleInput in = LiveScale();
    const double tick = ComputeLiveTickSpacing(in);
    const ScaleBarTexts bars = ComputeScaleBarTexts(in);
    if (!m_captureHandle)
        return;
    QString name;
    double resolution = 0;
    const bool active = TheLiveServices().activeCalibration &&
                        TheLiveServices().activeCalibration(name, resolution);
    // The converted strings are named locals because the call below takes raw pointers into them,
    // and they must live until it returns.
    const std::u16string text = bars.text.toStdU16String(),
                         stillText = bars.stillText.toStdU16String(),
                         calibration = name.toStdU16String();
    // Without an active calibration the name is passed as a null pointer, not as an empty string.
    tesvik_set_scale(m_captureHandle, bars.barLength, text.c_str(), bars.stillBarLength,
                     stillText.c_str(), active ? calibration.c_str() : nullptr);
    tesvik_set_tick(m_captureHandle, tick);
}

// Stores the active calibration in the shared live geometry, then refreshes what depends on it.
// The scale must be set first, because UpdateScaleOverlay and ApplyLiveMeasureResolution read that
// geometry again.
void CScopeFrame::ApplyLiveCalibration()
{
    LiveVideoGeometry& g = TheLiveGeometry();
    // Cleared first, so that unknown picture sizes or a missing calibration leave no scale from an
    // earlier one behind.
    g.scale = 0;
    if (g.fullWidth > 0 && g.fullHeight > 0 && g.videoWidth > 0 && g.videoHeight > 0) {
        QString name;
        double resolution = 0;
        if (TheLiveServices().activeCalibration &&
            TheLiveServices().activeCalibration(name, resolution) && resolution > 0)
            g.scale = resolution;
    }
    RepaintRulers();
    UpdateScaleOverlay();
    ApplyLiveMeasureResolution();
}

// Hands the measurements of a live or playback view their resolution. Astronomy mode and other
// kinds of view are left as they are.
void CScopeFrame::ApplyLiveMeasureResolution()
{
    if (TheViewServices().astronomy || !m_view ||
        (m_view->kind() != ViewLive && m_view->kind() != ViewPlayback))
        return;
    const MeasurementLink& link = m_view->measurements();
    if (!link.setResolution)
        return;
    QString name;
    double calibration = 0;
    // The call may have written to calibration even though it reports none, so the value is put
    // back to 0. The resolution is still passed on below, which keeps the measurements from
    // staying on the previous calibration.
    if (!TheLiveServices().activeCalibration ||
        !TheLiveServices().activeCalibration(name, calibration))
        calibration = 0;
    link.setResolution(LiveMeasureResolution(TheLiveGeometry(), calibration));
}

// Returns 0 when there is no calibration to apply, which includes astronomy mode. The still flag
// is passed on because a still and the video can differ in size.
double CScopeFrame::CaptureResolution(bool still) const
{
    if (TheViewServices().astronomy)
        return 0;
    QString name;
    double calibration = 0;
    if (!TheLiveServices().activeCalibration ||
        !TheLiveServices().activeCalibration(name, calibration))
        return 0;
    return LiveCaptureResolution(TheLiveGeometry(), calibration, still);
}

// Passes changed marker settings to the capture library: 1 for the geometry, 2 for the text. Other
// values only repaint the view.
void CScopeFrame::OnOverlayChanged(uintptr_t what)
{
    if (!m_captureHandle)
        return;
    if (what == 1) {
        MarkerGeoSettings geo{};
        marker_get_geo(&geo);
        tesvik_put_markergeo(m_captureHandle, &geo);
    } else if (what == 2) {
        MarkerTextSettings txt{};
        marker_get_txt(&txt);
        tesvik_put_markertxt(m_captureHandle, &txt);
    }
    m_view->viewport()->update();
}
