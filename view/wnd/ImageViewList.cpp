// The program-wide list of open image views.
#include "view/wnd/ImageViewList.h"

#include "view/wnd/ScopeView.h"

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

CScopeView* FindImageViewByPath(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    for (CScopeView* view : List())
        if (view->documentPath().compare(path, Qt::CaseInsensitive) == 0)
            return view;
    return nullptr;
}
