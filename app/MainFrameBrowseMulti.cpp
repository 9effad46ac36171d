// The browser's multi-image commands: stitching, HDR and EDF over the files it names, and the
// colour composite of its selection, each image opened in (or found as) an image window.
#include "app/MainFrame.h"

#include "browser/wnd/BrowseView.h"
#include "multiimage/composite/CompositeArithmetic.h"
#include "multiimage/wnd/DialogColorComposite.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include <cstdlib>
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
    std::vector<CompositeEntry> entries;
    std::vector<CScopeView*> channels;
    int32_t width = 0;
    int32_t height = 0;
    for (CScopeView* view : views) {
        const PackedDib* image = view->image();
        if (!image || !IsGreyOrRgbDib(image))
            continue;
        if (entries.empty()) {
            width = image->header.biWidth;
            height = std::abs(image->header.biHeight);
        } else if (image->header.biWidth != width || std::abs(image->header.biHeight) != height) {
            continue;
        }
        entries.push_back({view->documentPath(), image, view->calibrationResolution()});
        channels.push_back(view);
    }
    if (entries.empty())
        return;
    for (CScopeView* view : channels) {
        view->SetCompositeChannel(true);
        view->setFileLocked(true);
    }
    CDialogColorComposite* dialog = CDialogColorComposite::LoadImages(this, handle(), entries);
    if (!dialog) {
        for (CScopeView* view : channels) {
            view->SetCompositeChannel(false);
            view->setFileLocked(false);
        }
        return;
    }
    dialog->adjustSize();
    dialog->move(geometry().center() - dialog->rect().center());
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}
