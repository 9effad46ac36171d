// CScopeView: the frames of a SER file: stepping, choosing by slider and deleting.
#include "view/wnd/ScopeView.h"

#include "platform/i18n/I18n.h"
#include "platform/win/WindowMessages.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeFrame.h"

void CScopeView::SerFrameShown()
{
    if (m_frame)
        m_frame->SetSliderPosition(m_ser.currentFrame + 1);
    PostMessage(TheViewServices().mainFrame, ViewMsg::SerFrameIndex, uintptr_t(m_ser.currentFrame),
                intptr_t(m_ser.header.frameCount));
    if (TheViewServices().updateCommandUi)
        TheViewServices().updateCommandUi();
}

bool CScopeView::SerShowFrame(int32_t move)
{
    if (m_kind != ViewSer || !m_ser.handle)
        return false;
    PackedDibPtr frame = SerReadFrame(m_ser, move);
    if (!frame)
        return false;
    // Frames of one file share their size: only the pixels change. The frame
    // shown before goes back to the reader, which fills it again later.
    PackedDibPtr shown = std::move(m_image);
    m_image = std::move(frame);
    OnImageChanged(0);
    SerRecycleFrame(m_ser, std::move(shown));
    SerFrameShown();
    return true;
}

void CScopeView::SerDeleteFrame()
{
    if (m_kind != ViewSer || !m_ser.handle)
        return;
    if (ViewMessageBox(i18n_string(QStringLiteral("ids_pddeletesure")),
                       MsgBox::YesNo | MsgBox::IconQuestion | MsgBox::DefButton2,
                       this) != MsgBox::IdYes)
        return;
    const SerDeleteResult result = SerDeleteCurrentFrame(m_ser);
    if (const char* key = SerDeleteMessageKey(result)) {
        ViewMessageBox(i18n_string(QString::fromLatin1(key)), MsgBox::IconExclamation, this);
        return;
    }
    if (m_frame)
        m_frame->SetSliderRange(m_ser.header.frameCount);
    if (!SerShowFrame(SerMoveNext))
        SerFrameShown();
}
