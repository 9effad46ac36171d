// The program-wide measurement state and its host callback.
#include "measure/layers/MeasureHost.h"

#include "measure/layers/MeasureController.h"
#include "platform/i18n/I18n.h"

MeasureHostState& MeasureHost()
{
    static MeasureHostState state;
    return state;
}

bool MeasureAnnouncingAllowed()
{
    const MeasureHostState& host = MeasureHost();
    return !host.loading && !host.astronomy;
}

void CallMeasureHost(MeasureEvent event, WindowHandle view, const void* arg)
{
    const MeasureHostState& host = MeasureHost();
    if (MeasureAnnouncingAllowed() && host.hostCallback)
        host.hostCallback(event, view, arg);
}

void InvalidateAllMeasureViews()
{
    for (MeasureController* c : MeasureHost().controllers)
        c->InvalidateView();
}

int MeasureMessage(const char* key, uint32_t flags)
{
    const auto& box = MeasureHost().messageBox;
    if (!box)
        return (flags & MeasureBox::YesNo) ? MeasureBox::IdYes : MeasureBox::IdOk;
    return box(i18n_string(QString::fromLatin1(key)), flags);
}
