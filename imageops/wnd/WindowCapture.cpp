// Window captures through the screen grab, or the window's own drawing where the session does
// not let programs read the screen.
#include "imageops/wnd/WindowCapture.h"

#include "imageops/ScreenCapture.h"

#include <QPixmap>
#include <QWidget>

namespace {

bool Shown(const QWidget* window)
{
    return window && window->isVisible() && !window->window()->isMinimized() &&
           !window->rect().isEmpty();
}

} // namespace

PackedDibPtr CaptureWindowToDib(const QWidget* window)
{
    if (!Shown(window))
        return nullptr;
    const QRect client = window->rect();
    const QPoint topLeft = window->mapToGlobal(client.topLeft());
    const QPoint bottomRight = window->mapToGlobal(client.bottomRight());
    if (PackedDibPtr shot = CaptureScreenRectToDib(QRect(topLeft, bottomRight)))
        return shot;
    // A Wayland session hands no program the screen's pixels: the window draws itself instead,
    // so a graph still copies as it looks (without anything that lies above it on the screen).
    return RenderWindowToDib(window);
}

PackedDibPtr RenderWindowToDib(const QWidget* window)
{
    if (!Shown(window))
        return nullptr;
    // Drawing into a picture changes nothing of the widget; grab() is only not marked const.
    const QPixmap picture = const_cast<QWidget*>(window)->grab();
    return BitmapToDib(picture.toImage());
}
