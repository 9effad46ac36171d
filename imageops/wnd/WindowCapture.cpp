// Window captures through the screen grab.
#include "imageops/wnd/WindowCapture.h"

#include "imageops/ScreenCapture.h"

#include <QWidget>

PackedDibPtr CaptureWindowToDib(const QWidget* window)
{
    if (!window || !window->isVisible() || window->window()->isMinimized())
        return nullptr;
    const QRect client = window->rect();
    if (client.isEmpty())
        return nullptr;
    const QPoint topLeft = window->mapToGlobal(client.topLeft());
    const QPoint bottomRight = window->mapToGlobal(client.bottomRight());
    return CaptureScreenRectToDib(QRect(topLeft, bottomRight));
}
