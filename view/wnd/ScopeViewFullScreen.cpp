// CScopeView: the live view shown alone over the whole monitor, and its way back into its
// frame window with the zoom it had.
#include "view/wnd/ScopeView.h"

#include "view/ViewServices.h"

#include "video/LiveVideoGeometry.h"
#include "view/wnd/ScopeFrame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QScrollBar>

namespace {

bool g_fullScreenActive = false;

} // namespace

bool LiveFullScreenActive()
{
    return g_fullScreenActive;
}

void CScopeView::ToggleFullScreen()
{
    if (!m_frame)
        return;
    QWidget* main = m_frame->window();
    if (!m_fullScreen) {
        if ((m_kind != ViewLive && m_kind != ViewPlayback) || !m_frame->captureHandle())
            return;
        m_savedZoom = m_zoom;
        m_savedUserZoom = m_userZoom;
        m_savedScroll = scrollPosition();
        m_fullScreen = true;
        g_fullScreenActive = true;
        if (TheViewServices().showSidePanes)
            TheViewServices().showSidePanes(true);
        // The monitor nearest to the main window, or the primary one.
        QScreen* screen = main ? main->screen() : nullptr;
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
        if (screen)
            setGeometry(screen->geometry());
        show();
        if (screen)
            windowHandle()->setScreen(screen);
        showFullScreen();
        if (main && main != m_frame)
            main->hide();
        // The picture fits the monitor, and keeps fitting as the window settles.
        RefitLiveZoom();
        setFocus();
        return;
    }
    m_fullScreen = false;
    g_fullScreenActive = false;
    if (TheViewServices().showSidePanes)
        TheViewServices().showSidePanes(false);
    hide();
    setParent(m_frame);
    m_frame->RecalcLayout();
    show();
    if (main && main != m_frame)
        main->show();
    // The saved zoom again, not centred: the middle of the picture stays where it was.
    SetZoomRatio(m_savedZoom.denominator, m_savedZoom.numerator, false);
    m_userZoom = m_savedUserZoom;
    horizontalScrollBar()->setValue(m_savedScroll.x());
    verticalScrollBar()->setValue(m_savedScroll.y());
    NotifyFrameOfImageOrigin();
    setFocus();
}
