// The program-wide measurement state and its host callback.
#include "measure/layers/MeasureHost.h"

#include "measure/layers/MeasureController.h"
#include "platform/i18n/I18n.h"

#include <QDir>

#include <utility>

// Holds the program's single measurement record, built on first use, and gives the rest of the
// program its way into it. Events reach the host callback only while neither the loading nor the
// astronomy flag is set. The two loops pass a request to each controller in the list, and a scope
// object lends messages the name of the file being read.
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

void DropLuaValuesOfAllControllers()
{
    for (MeasureController* c : MeasureHost().controllers)
        c->DropLuaValues();
}

void InvalidateAllMeasureViews()
{
    for (MeasureController* c : MeasureHost().controllers)
        c->InvalidateView();
}

int MeasureMessage(const char* key, uint32_t flags)
{
    const MeasureHostState& host = MeasureHost();
    // Without a box the YesNo bit alone decides: IdYes when set, IdOk otherwise, whatever default
    // button was asked for.
    if (!host.messageBox)
        return (flags & MeasureBox::YesNo) ? MeasureBox::IdYes : MeasureBox::IdOk;
    QString text = i18n_string(QString::fromLatin1(key));
    if (!host.blobFile.isEmpty())
        text += QLatin1Char('\n') + QDir::toNativeSeparators(host.blobFile);
    return host.messageBox(text, flags);
}

// The outer path is kept and put back on destruction, so nested scopes must end in reverse order.
MeasureBlobFileScope::MeasureBlobFileScope(const QString& path)
    : m_previous(std::exchange(MeasureHost().blobFile, path))
{
}

MeasureBlobFileScope::~MeasureBlobFileScope()
{
    MeasureHost().blobFile = std::move(m_previous);
}
