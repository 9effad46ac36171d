// Layout of an image frame.
#include "view/FrameLayout.h"

// Splits a frame's client area into rulers, view and an optional bottom band. The band's height is
// settled first, since the view gets what remains above it.
FrameLayout ComputeFrameLayout(const FrameLayoutInput& in)
{
    const int cw = in.client.width();
    const int ch = in.client.height();
    const int t = in.ruler;
    const int b = in.bandHeight;
    FrameLayout out;
    out.horizontalRuler = QRect(0, 0, cw, t);
    if (!in.slider) {
        out.verticalRuler = QRect(0, t, t, ch - t);
        out.view = QRect(t, t, cw - t, ch - t);
        return out;
    }
    out.verticalRuler = QRect(0, t, t, ch);
    int band = 0;
    if (in.toolbar) {
        const int w = in.toolbarSize.width();
        const int h = in.toolbarSize.height();
        // A toolbar taller than the client is dropped along with the slider, leaving the band at
        // 0.
        if (h <= ch) {
            out.toolbar = QRect(t, ch - h, w, h);
            if (in.status && b < h) {
                out.status = QRect(t + w, ch - h, cw - t - w, h);
                // Centres the slider in the taller band: h = 40 and b = 20 put it 10 below the
                // band's top.
                out.slider = QRect(t + w, ch - h + (h - b) / 2, cw - t - w, b);
            } else {
                out.slider = QRect(t + w, ch - h, cw - t - w, h);
            }
            band = h;
        }
    } else if (b <= ch) {
        out.slider = QRect(t, ch - b, cw - t, b);
        band = b;
    }
    out.view = QRect(t, t, cw - t, ch - t - band);
    return out;
}
