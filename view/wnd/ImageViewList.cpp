// The program-wide list of open image views.
#include "view/wnd/ImageViewList.h"

#include "platform/win/FileNameText.h"
#include "view/DocumentTitle.h"
#include "view/wnd/ScopeView.h"

#include <QAbstractScrollArea>
#include <QApplication>

#include <algorithm>

namespace {

std::vector<CScopeView*>& List()
{
    static std::vector<CScopeView*> views;
    return views;
}

} // namespace

const std::vector<CScopeView*>& ImageViews()
{
    return List();
}

void RegisterImageView(CScopeView* view)
{
    auto& list = List();
    if (view && std::find(list.begin(), list.end(), view) == list.end())
        list.push_back(view);
}

void UnregisterImageView(CScopeView* view)
{
    auto& list = List();
    list.erase(std::remove(list.begin(), list.end(), view), list.end());
}

namespace {

// One spelling for each file: links and "." or ".." resolved where the file exists. Letter case
// is kept, since PIC.png and pic.png are two files here.
QString CanonicalPath(const QString& path)
{
    // Asked by the name's bytes: a name that is not text is found as itself.
    const QString canonical = CanonicalFilePath(path);
    return canonical.isEmpty() ? AbsoluteFilePath(path) : canonical;
}

} // namespace

CScopeView* FindImageViewByPath(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    // Addresses are not files: the same text names the same resource.
    const bool url = IsUrlPath(path);
    const QString wanted = url ? path : CanonicalPath(path);
    for (CScopeView* view : List()) {
        const QString open = view->documentPath();
        if (open.isEmpty())
            continue;
        if (url ? open == path : CanonicalPath(open) == wanted)
            return view;
    }
    return nullptr;
}

std::vector<CScopeView*> AllScopeViews()
{
    std::vector<CScopeView*> views;
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QAbstractScrollArea* area : top->findChildren<QAbstractScrollArea*>())
            if (auto* view = dynamic_cast<CScopeView*>(area))
                views.push_back(view);
    return views;
}

CScopeView* FindViewByWindow(WindowHandle window)
{
    if (window == WindowHandle{})
        return nullptr;
    for (CScopeView* view : AllScopeViews())
        if (view->handle() == window)
            return view;
    return nullptr;
}
