// CScopeView: the Image menu's edit commands through one edit protocol (may edit, deep-colour
// refusal, unedited snapshot, operation, undo step, refresh) and the undo and redo commands.
#include "view/wnd/ScopeView.h"

#include "imageops/DibAccess.h"
#include "imageops/GeometryOps.h"
#include "imageops/ImageOpsKey.h"
#include "imageops/LevelOps.h"
#include "imageops/ToneOps.h"
#include "platform/i18n/I18n.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"

#include <cmath>

namespace {

// Answers whether an edit command is available and carries it out on the view's image. One table
// names the commands and their deep-colour limits, and both the state query and the execution look
// ids up there; undo and redo are handled before the lookup. An edit runs in a fixed order:
// checks, snapshot, operation, undo step, refresh. Crop has its own path because it also moves the
// crop origin and the measurement shapes.
QString ViewEditText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// "%s: 180%s" with the rotation text and the degree sign.
QString RotationLabel(int degrees)
{
    return QStringLiteral("%1: %2%3")
        .arg(ViewEditText("ids_rotate"))
        .arg(degrees)
        .arg(ViewEditText("ids_anglesym1"));
}

// The edit commands of this view, and whether each refuses deep colour.
struct EditCommand {
    uint32_t id;
    bool refusesDeepColour;
};
// Undo and Redo are absent because they do not depend on the image's format. A new entry also
// needs a case in OnEditCommand.
constexpr EditCommand EditCommands[] = {
    {ViewCmd::AutoContrast, true},    {ViewCmd::AutoLevel, true},     {ViewCmd::Crop, true},
    {ViewCmd::FlipHorizontal, false}, {ViewCmd::FlipVertical, false}, {ViewCmd::GrayScale, true},
    {ViewCmd::Invert, false},         {ViewCmd::Rotate90, true},      {ViewCmd::Rotate180, true},
    {ViewCmd::Rotate270, true},
};

const EditCommand* FindEditCommand(uint32_t id)
{
    for (const EditCommand& c : EditCommands)
        if (c.id == id)
            return &c;
    return nullptr;
}

} // namespace

std::optional<bool> CScopeView::EditCommandState(uint32_t id) const
{
    if (id == ViewCmd::Undo || id == ViewCmd::Redo) {
        // The history found may belong to another view; then neither command is available here.
        const UndoHistory& h = FindUndoHistory(this);
        if (h.view != this)
            return false;
        // With 3 entries, current = 2 allows undo but not redo, and current = 0 allows redo but
        // not undo.
        return id == ViewCmd::Undo ? h.current > 0 : h.current < h.count() - 1;
    }
    const EditCommand* command = FindEditCommand(id);
    // No value means the id is not an edit command, which differs from false, a known command that
    // is unavailable.
    if (!command)
        return std::nullopt;
    if (id == ViewCmd::Crop && (m_kind == ViewLive || m_kind == ViewPlayback))
        return false; // capturing from a live window belongs to the live window
    const bool e1 = CanEditImage();
    // The format is looked at only after CanEditImage has agreed.
    const bool e2 = e1 && !IsDeepColorDib(m_image.get());
    if (!(command->refusesDeepColour ? e2 : e1))
        return false;
    if (id == ViewCmd::Crop)
        return hasFlag(ViewFlag::SelectionShown) && !m_selection.isEmpty();
    if (id == ViewCmd::GrayScale)
        return IsColorDib(m_image.get());
    return true;
}

// True means the id belongs to this handler, even if the edit was refused or failed; false leaves
// it to others.
bool CScopeView::OnEditCommand(uint32_t id)
{
    if (id == ViewCmd::Undo) {
        UndoStepBack(this);
        return true;
    }
    if (id == ViewCmd::Redo) {
        UndoStepForward(this);
        return true;
    }
    const EditCommand* command = FindEditCommand(id);
    if (!command)
        return false;
    if (id == ViewCmd::Crop) {
        OnCrop();
        return true;
    }
    // The conditions of EditCommandState are tested again, so a command that arrives while
    // disabled changes nothing.
    if (!CanEditImage() || (command->refusesDeepColour && IsDeepColorDib(m_image.get())))
        return true;
    if (id == ViewCmd::GrayScale && !IsColorDib(m_image.get()))
        return true;

    // This must come before the switch, since the operations change the image and the undo step
    // needs the unedited state.
    PrepareImageEdit();
    int ok = 0;
    QString label;
    bool resized = false;
    switch (id) {
    case ViewCmd::AutoContrast: {
        const ClipFractions f = AutoContrastFractions();
        ok = AutoContrastDib(m_image.get(), f.low, f.high);
        label = ViewEditText("ids_pdautocontrast");
        break;
    }
    case ViewCmd::AutoLevel: {
        const ClipFractions f = AutoLevelFractions();
        ok = AutoLevelDib(m_image.get(), f.low, f.high);
        label = ViewEditText("ids_pdautolevel");
        break;
    }
    case ViewCmd::FlipHorizontal:
        ok = FlipDibHorizontal(m_image.get());
        label = ViewEditText("ids_pdfliphorz");
        break;
    case ViewCmd::FlipVertical:
        ok = FlipDibVertical(m_image.get());
        label = ViewEditText("ids_pdflipvert");
        break;
    case ViewCmd::GrayScale:
        // This and the rotations receive the owning pointer, while the operations above receive
        // the raw block.
        ok = GrayScaleDib(m_image);
        label = ViewEditText("ids_pdgray");
        break;
    case ViewCmd::Invert:
        ok = InvertDib(m_image.get());
        label = ViewEditText("ids_pdinvert");
        break;
    case ViewCmd::Rotate90:
        ok = RotateDib90(m_image);
        label = RotationLabel(90);
        resized = true;
        break;
    case ViewCmd::Rotate180:
        ok = RotateDib180(m_image);
        label = RotationLabel(180);
        resized = true;
        break;
    case ViewCmd::Rotate270:
        ok = RotateDib270(m_image);
        label = RotationLabel(270);
        resized = true;
        break;
    // Crop has already returned, so only a table entry without a case gets here.
    default:
        return true;
    }
    if (!ok)
        return true; // a failed operation leaves no step and no refresh
    // The step is recorded only after success and before the refresh calls.
    RecordEdit(label);
    if (resized)
        OnImageChanged(ImageChange::All);
    OnPixelsEdited(true);
    return true;
}

void CScopeView::OnCrop()
{
    if (m_kind == ViewLive || m_kind == ViewPlayback)
        return;
    if (!CanEditImage() || IsDeepColorDib(m_image.get()) || !hasFlag(ViewFlag::SelectionShown))
        return;
    // The selection rounded to whole pixels, right and bottom inclusive.
    const DibInclusiveRect rect{int32_t(m_selection.left() + 0.5), int32_t(m_selection.top() + 0.5),
                                int32_t(m_selection.right() + 0.5) - 1,
                                int32_t(m_selection.bottom() + 0.5) - 1};
    // A selection from 10.0 to 20.0 gives columns 10 to 19. One from 10.0 to 10.3 gives left 10
    // and right 9, which is empty.
    if (rect.right < rect.left || rect.bottom < rect.top)
        return; // empty: the selection stays
    // The rectangle was copied out above, so clearing the selection does not affect the crop. From
    // here on the selection is gone even if the crop is refused.
    ClearSelection();
    if (rect.left < 0 || rect.top < 0)
        return;
    PrepareImageEdit();
    if (!CropDib(m_image, rect))
        return;
    RecordEdit(ViewEditText("ids_pdcrop"));
    // The origin adds up over successive crops: corners (10, 5) and then (3, 2) give (13, 7).
    m_cropOrigin += QPoint(rect.left, rect.top);
    // The origin is attached to the current undo step, so RecordEdit has to run first.
    SetCurrentUndoOrigin(this, m_cropOrigin.x(), m_cropOrigin.y());
    OnImageChanged(ImageChange::All);
    // Shapes are told the crop's corner because the image's top left has moved; astronomy mode
    // skips this.
    if (!TheViewServices().astronomy && m_measure.offsetAllShapes)
        m_measure.offsetAllShapes(rect.left, rect.top);
    OnPixelsEdited(true);
}
