/*
 * Sorts through a list of image windows for those whose pictures can share one colour composite,
 * then opens the composite dialog on them. Two lists grow in step, the entries handed to the
 * dialog and the views they came from, so that the mark and the file lock fall on exactly the
 * views used. The lock goes on before the dialog loads; it is undone here only when loading fails,
 * and otherwise outlasts the call.
 */
#include "view/wnd/CompositeOfViews.h"

#include "multiimage/composite/CompositeArithmetic.h"
#include "multiimage/wnd/DialogColorComposite.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include <cstdlib>

namespace {

void SetChannels(const std::vector<CScopeView*>& channels, bool on)
{
    for (CScopeView* view : channels) {
        view->SetCompositeChannel(on);
        view->setFileLocked(on);
    }
}

} // namespace

void ShowCentred(QDialog* dialog, QWidget* over)
{
    // The size must be settled first, because the centring below works from the dialog's
    // rectangle. Without an `over` widget the dialog is not moved.
    dialog->adjustSize();
    if (QWidget* w = over ? over->window() : nullptr)
        dialog->move(w->geometry().center() - dialog->rect().center());
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

CDialogColorComposite* OpenCompositeOfViews(const std::vector<CScopeView*>& views,
                                            QWidget* parent, WindowHandle owner, QWidget* over,
                                            std::optional<QSize> size)
{
    std::vector<CompositeEntry> entries;
    std::vector<CScopeView*> channels;
    for (CScopeView* view : views) {
        const PackedDib* image = view ? view->image() : nullptr;
        if (!image || !IsGreyOrRgbDib(image))
            continue;
        // A DIB stores a negative height when its rows run top-down, so the sign is dropped before
        // sizes are compared.
        const QSize own(image->header.biWidth, std::abs(image->header.biHeight));
        // With no size given, the first usable image sets it: after one of 1920 x 1080, a later
        // one of 1280 x 720 is skipped.
        if (!size)
            size = own;
        else if (own != *size)
            continue;
        QString name = view->documentPath();
        if (name.isEmpty() && view->frame())
            name = view->frame()->windowTitle();
        entries.push_back({name, image, view->calibrationResolution()});
        channels.push_back(view);
    }
    if (entries.empty())
        return nullptr;
    // The views stay open and unchanged while the composite reads their images.
    SetChannels(channels, true);
    CDialogColorComposite* dialog = CDialogColorComposite::LoadImages(parent, owner, entries);
    if (!dialog) {
        SetChannels(channels, false);
        return nullptr;
    }
    ShowCentred(dialog, over);
    return dialog;
}
