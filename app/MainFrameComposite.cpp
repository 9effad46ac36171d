// The main frame's side of the colour composite: its result window (message 1146), the
// views it locked, and the dye list editor (31408).
#include "app/MainFrame.h"

#include "app/MessageIds.h"
#include "multiimage/composite/DyeFile.h"
#include "multiimage/wnd/CompositeResultNotice.h"
#include "multiimage/wnd/DialogColorComposite.h"
#include "multiimage/wnd/DialogDyeList.h"
#include "platform/i18n/I18n.h"
#include "platform/win/MessageWindow.h"
#include "view/wnd/ImageViewList.h"
#include "view/wnd/ScopeView.h"

#include <QAction>

namespace {

constexpr uint32_t EditDyeList = 31408;

CScopeView* OpenView(QWidget* widget)
{
    for (CScopeView* view : ImageViews())
        if (view == widget)
            return view;
    return nullptr;
}

void Release(CScopeView* view)
{
    view->SetCompositeChannel(false);
    view->setFileLocked(false);
    view->viewport()->update();
}

} // namespace

void CMainFrame::registerCompositeMessages()
{
    m_hub->onMessage(Msg::ColourComposite, [this](WindowMessage& m) -> intptr_t {
        auto* notice = reinterpret_cast<CompositeResultNotice*>(m.wParam);
        if (!notice)
            return -1;
        if (m.lParam == 1) {
            if (CScopeView* view = OpenView(notice->resultView.data()))
                Release(view);
            // An ordinary image window from now on: the next result opens a window of its own.
            notice->resultView = nullptr;
            return 0;
        }
        if (m.lParam == 2) {
            for (CScopeView* view : ImageViews())
                if (view->compositeChannel() || view->fileLocked())
                    Release(view);
            return 0;
        }
        if (!notice->result)
            return -1;
        std::unique_lock<std::mutex> guard;
        if (notice->lock)
            guard = std::unique_lock(*notice->lock);
        if (CScopeView* view = OpenView(notice->resultView.data())) {
            // A new composition is an edit of the result: it must be saved again.
            if (view->ReplacePixels(notice->result))
                view->OnPixelsEdited(false);
            if (notice->pixelScale > 0)
                view->SetPixelScale(notice->pixelScale);
            return 0;
        }
        PackedDibPtr copy = CopyDib(notice->result);
        const double scale = notice->pixelScale;
        guard = {};
        if (!copy)
            return -1;
        CScopeView* view = OpenImageDocument(
            std::move(copy), nullptr, QLatin1Char('*') + i18n_string(QStringLiteral("ids_comp")),
            true, scale);
        if (view) {
            // The composite keeps writing into it until it lets it go.
            view->SetCompositeChannel(true);
            view->setFileLocked(true);
        }
        notice->resultView = view;
        return 0;
    });
    if (QAction* dyes = command(EditDyeList))
        connect(dyes, &QAction::triggered, this, [this] {
            if (CDialogColorComposite::AnyOpen() || !DyeFileExists())
                return;
            CDialogDyeList dialog(this);
            dialog.exec();
        });
}

void CMainFrame::CloseCompositeWindows()
{
    // Deleted at once: their last notice releases the windows they locked before the image
    // windows are asked to close.
    delete CDialogColorComposite::ImageInstance();
    delete CDialogColorComposite::LiveInstance();
}

std::optional<bool> CMainFrame::compositeUpdateCommand(uint32_t id) const
{
    if (id == EditDyeList)
        return !CDialogColorComposite::AnyOpen() && DyeFileExists();
    return std::nullopt;
}
