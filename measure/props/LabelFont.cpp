// Rebuilding the label fonts.
#include "measure/props/LabelFont.h"

#include "platform/win/ScreenDpi.h"

// The returned reference is to a member of d, so it is valid only as long as d, and the next call
// replaces its content.
const std::optional<D2DTextFormat>& RecreateLabelFont(MeasureStyleDefaults& d)
{
    d.labelFont.reset();
    LOGFONTW lf = MenuFontLogFont();
    if (lf.lfFaceName[0] == 0) {
        lf = LOGFONTW{};
        // Stops at 31 characters so that the last element of the zeroed name stays the terminator.
        for (qsizetype i = 0; i < d.defaultFaceName.size() && i < 31; ++i)
            lf.lfFaceName[i] = d.defaultFaceName.at(i).unicode();
    }
    InitScreenDpi();
    LOGFONTW label{};
    // Needs the resolution set just above. At 96 dpi, 12 points give -16.
    label.lfHeight = -MulDiv(d.Label_FontSize, ScreenDpi.verticalDpi, 72);
    label.lfWeight = 400;
    label.lfCharSet = 1;
    std::copy(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), label.lfFaceName);
    d.labelFont = CreateFontIndirect(label);

    // Both roads follow the configured size: points here, a float pixel size on screen.
    d.labelTextFormat.reset();
    d.labelTextFormat =
        CreateDWriteTextFormat(QString::fromUtf16(lf.lfFaceName), float(d.Label_FontSize), 400);
    return d.labelTextFormat;
}
