// FrameRateStatus: the frame-rate pane's text.
#include "video/FrameRateStatus.h"

#include "platform/i18n/NumberText.h"

bool FrameRatePlanMode(const FrameRateStatusInput& in)
{
    return (in.triggerMode == 1 || in.triggerMix) && in.triggerSubMode == 4;
}

QString FormatFrameRateStatus(const FrameRateStatusInput& in, const FrameRateStatusLabels& labels)
{
    const bool both = !in.rate.isEmpty() && !in.count.isEmpty();
    // The library writes its rate as the C library does, with a point; the pane shows it as every
    // other number of the program.
    const QString rates =
        both ? QStringLiteral("%1: %2; %3: %4")
                   .arg(labels.frameRate, LocalizeDecimalPoint(in.rate), labels.frame, in.count)
             : QString();
    if (!FrameRatePlanMode(in))
        return rates;
    QString prefix;
    if (in.sequencerMode == 2)
        prefix = labels.sequencer + QStringLiteral(": ");
    else if (in.sequencerMode == 1 && in.triggerMode == 1)
        prefix = labels.plan + QStringLiteral(": ");
    QString text = QStringLiteral("%1%2/%3").arg(prefix).arg(in.framesReceived).arg(in.planTotal);
    if (both)
        text += QStringLiteral("; ") + rates;
    return text;
}
