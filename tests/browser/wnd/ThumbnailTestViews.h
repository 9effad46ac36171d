// Still image windows for the thumbnails window's tests: frames of their own (not in an MDI
// area), each showing a blank image of a size and bit count (24 unless said) under a title.
#pragma once

#include "image/PackedDib.h"
#include "platform/i18n/I18n.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include <QSize>

#include <memory>
#include <vector>

// The English texts and fresh view services that show images at 1:1: where each test starts.
inline void ResetThumbnailTestServices()
{
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
    TheViewServices() = ViewServices{};
    TheViewServices().fitZoom = [](int32_t, int32_t) { return ZoomRatio{1, 1}; };
}

struct ThumbnailTestViews {
    std::vector<std::unique_ptr<CScopeFrame>> frames;
    std::vector<CScopeView*> views;

    CScopeView* Add(QSize size, const QString& title, int bitCount = 24)
    {
        auto frame = std::make_unique<CScopeFrame>(ViewStill);
        CScopeView* view = frame->view();
        ShowImageInView(view, AllocateDib(size.width(), size.height(), bitCount), {}, 1, 1, title,
                        nullptr, false, 0);
        views.push_back(view);
        frames.push_back(std::move(frame));
        return view;
    }
    void Clear()
    {
        frames.clear();
        views.clear();
    }
};
