// CMainFrame: requests of the camera pane's panels that the live window carries out.
#include "app/MainFrame.h"

#include "app/MessageIds.h"
#include "camerapane/CameraControl.h"
#include "camerapane/wnd/CameraPane.h"
#include "platform/tesvik/PackedSize.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/win/MessageWindow.h"
#include "video/LiveVideoGeometry.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

void CMainFrame::registerCameraRoutes()
{
    // A preview resolution chosen in the capture panel (wParam the index, lParam 0; 1 is a
    // still resolution, which the camera takes with the next still). A video device names its
    // size packed instead of an index.
    m_hub->onMessage(Msg::LiveResolution, [this](WindowMessage& m) -> intptr_t {
        CScopeFrame* live = LiveFrame();
        if (live && m_cameraPane && m_cameraPane->state().kind == CameraKind::DirectShow &&
            !m_cameraPane->state().cameraInterface)
            return ChangeVideoDeviceResolution(*live, uint32_t(m.wParam), m.lParam);
        CameraControl* camera = m_cameraPane ? m_cameraPane->state().cameraInterface : nullptr;
        if (!live || !camera)
            return 0;
        if (m.lParam == 1) {
            // A still resolution: the next still comes in that size; the live picture stays.
            if (Succeeded(camera->put_eStillSize(uint32_t(m.wParam)))) {
                LiveVideoGeometry& g = TheLiveGeometry();
                int32_t w = 0, h = 0;
                if (tesvik_still_size(live->captureHandle(), &w, &h)) {
                    g.stillWidth = w;
                    g.stillHeight = h;
                }
            }
            return 0;
        }
        if (m.lParam != 0)
            return 0;
        uint32_t current = 0;
        if (Succeeded(camera->get_eSize(&current)) && current == uint32_t(m.wParam))
            return 0;
        // The camera takes a new size only while stopped: the capture library restarts it.
        if (tesvik_put_esize(live->captureHandle(), uint32_t(m.wParam), 0, nullptr)) {
            live->OnLiveSizeChanged();
            m_cameraPane->ChangeStateFlags(false, CameraStateFlags::VideoResized);
        }
        return 0;
    });
    // The camera pane shows or hides a region on the live picture (wParam show, lParam the
    // region number).
    m_hub->onMessage(Msg::CameraRegionShown, [](WindowMessage& m) -> intptr_t {
        if (CScopeFrame* live = LiveFrame())
            live->view()->ShowCameraRegion(int32_t(m.lParam), m.wParam != 0);
        return 0;
    });
    // A flip changed: the live view repaints with the camera's next frame.
    m_hub->onMessage(Msg::LiveFlip, [](WindowMessage&) -> intptr_t {
        if (CScopeFrame* live = LiveFrame()) {
            // The regions follow the picture's orientation.
            live->view()->LoadCameraRegions();
            live->update();
        }
        return 0;
    });
}

intptr_t CMainFrame::ChangeVideoDeviceResolution(CScopeFrame& live, uint32_t packed, intptr_t still)
{
    // The kernel's devices take no stills apart from their stream.
    if (still != 0)
        return 0;
    int32_t w = 0, h = 0;
    if (tesvik_video_size(live.captureHandle(), &w, &h) &&
        PackSize(uint32_t(w), uint32_t(h)) == packed)
        return 0;
    // The device stops, takes the size and streams again; a size it does not list is refused.
    if (tesvik_put_esize(live.captureHandle(), packed, 0, nullptr)) {
        live.OnLiveSizeChanged();
        m_cameraPane->ChangeStateFlags(false, CameraStateFlags::VideoResized);
    }
    return 0;
}
