// The browser's multi-image commands: stitching, HDR and EDF over the files it names, and the
// colour composite of its selection, each image opened in (or found as) an image window.
#include "app/MainFrame.h"

#include "browser/wnd/BrowseView.h"
#include "multiimage/wnd/DialogColorComposite.h"
#include "view/wnd/CompositeOfViews.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include <vector>

namespace {

std::vector<std::u16string> Files(const QStringList& sources)
{
    std::vector<std::u16string> files;
    for (const QString& s : sources)
        files.push_back(s.toStdU16String());
    return files;
}

} // namespace

void CMainFrame::RunBrowseMultiImage(uint32_t id, const QStringList& sources)
{
    switch (id) {
    case BrowseCmd::Stitch:
        RunStitchFiles(Files(sources));
        break;
    case BrowseCmd::Hdr:
        RunHdrFiles(Files(sources));
        break;
    case BrowseCmd::Edf:
        RunEdfFiles(Files(sources));
        break;
    case BrowseCmd::Composite:
        OpenBrowseComposite(sources);
        break;
    default:
        break;
    }
}

void CMainFrame::OpenBrowseComposite(const QStringList& sources)
{
    if (sources.isEmpty() || CDialogColorComposite::AnyOpen())
        return;
    // Each image in a window of its own (an open one is taken as it is): the composite reads
    // the windows' images and keeps them locked while it does.
    std::vector<CScopeView*> views;
    for (const QString& source : sources) {
        if (source.isEmpty())
            return;
        CScopeFrame* frame = OnOpenPath(source); // says so when the file is gone
        if (!frame || !frame->view())
            return;
        views.push_back(frame->view());
    }
    OpenCompositeOfViews(views, this, handle(), this);
}
