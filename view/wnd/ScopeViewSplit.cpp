// CScopeView: split lines through counted objects. A drag in split mode traces the line into
// the image; at the button's release the segmentation cuts its objects along it under a new
// undo serial, and undo, redo and removal of that step take the cut back or bring it again.
#include "view/wnd/ScopeView.h"

#include "platform/i18n/I18n.h"
#include "platform/pixolan/ZivaLine.h"
#include "platform/pixolan/ZivaSegm.h"
#include "ui/ProgramCursors.h"
#include "view/UndoHistory.h"
#include "view/ViewServices.h"

#include <algorithm>

void CScopeView::ToggleSplitMode()
{
    if (!m_image || !m_segm)
        return;
    m_splitMode = !m_splitMode;
    m_splitDrawing = false;
    m_splitPoints.clear();
    viewport()->unsetCursor();
    viewport()->update();
    if (TheViewServices().updateCommandUi)
        TheViewServices().updateCommandUi();
}

bool CScopeView::AddSplitPoint(const QPoint& client)
{
    QPoint p = client;
    ClientToImage(p);
    // A line may run past the border so that an object touching it is cut through.
    const QSize size = imageSize();
    const int32_t x = std::clamp(p.x(), 0, std::max(0, size.width() - 1));
    const int32_t y = std::clamp(p.y(), 0, std::max(0, size.height() - 1));
    // Moves within one image pixel (at a zoom above 1) add nothing.
    const size_t n = m_splitPoints.size();
    if (n >= 2 && m_splitPoints[n - 2] == x && m_splitPoints[n - 1] == y)
        return false;
    m_splitPoints.push_back(x);
    m_splitPoints.push_back(y);
    return true;
}

bool CScopeView::SplitMouseDown(const QPoint& client)
{
    if (!m_splitMode)
        return false;
    m_splitPoints.clear();
    m_splitDrawing = true;
    if (IsPointOnImage(client))
        AddSplitPoint(client);
    return true;
}

bool CScopeView::SplitMouseMove(const QPoint& client, bool held)
{
    if (!m_splitMode)
        return false;
    viewport()->setCursor(ProgramCursor(CursorId::SplitLine));
    // The automatic counting dialog's threshold window owns the clicks while it is open.
    if (!held || !m_splitDrawing || !m_segm || !m_image ||
        (m_countLink && m_countLink->OpenTool() != CountDialogLink::Tool::None))
        return true;
    if (!AddSplitPoint(client))
        return true;
    const size_t n = m_splitPoints.size();
    if (n >= 4) {
        ziva_line(m_image.get(), m_splitPoints[n - 4], m_splitPoints[n - 3], m_splitPoints[n - 2],
                  m_splitPoints[n - 1]);
        InvalidateDisplayCache();
        viewport()->update();
    }
    return true;
}

bool CScopeView::SplitMouseUp(const QPoint& client, bool commit)
{
    Q_UNUSED(client);
    if (!m_splitMode)
        return false;
    const bool drawn = m_splitDrawing;
    m_splitDrawing = false;
    std::vector<int32_t> points;
    points.swap(m_splitPoints);
    if (!drawn || !m_segm || !m_image)
        return true;
    const auto pairs = int32_t(points.size() / 2);
    if (commit && pairs >= 2) {
        // Lines undone before this one are dropped with the history's redo tail; the
        // segmentation must forget them too, or their later ids would bring them back.
        const UndoHistory& history = FindUndoHistory(this);
        if (history.view == this)
            for (size_t i = size_t(history.current + 1); i < history.steps.size(); ++i)
                if (history.steps[i].kind == UndoSegmentationSplit)
                    ziva_segm_split_del(m_segm, m_image.get(), history.steps[i].serial);
        const int32_t id = NextUndoSerial();
        ziva_segm_split_add(m_segm, m_image.get(), points.data(), pairs, id);
        OnSegmentationChanged();
        PushUndoStep(this, i18n_string(QStringLiteral("ids_objsplit")), nullptr,
                     UndoSegmentationSplit, id);
    } else if (pairs >= 2) {
        // An abandoned line: its trace leaves the image.
        ziva_segm_outimg(m_segm, m_image.get());
        RefreshCountOutput();
    }
    return true;
}

std::array<int32_t, 3> CScopeView::HitTestSegmentedObject(const QPoint& client)
{
    return GetCountColorAt(client);
}
