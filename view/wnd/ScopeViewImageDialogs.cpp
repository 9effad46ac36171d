// CScopeView: the Image menu's commands that open a dialog (adjustments with live preview,
// channel choices, colour reduction, rotation, size, the filter sheet, the analysis dialogs)
// and the one-shot white balance, all through the edit protocol.
#include "view/wnd/ScopeView.h"

#include "imageops/DibAccess.h"
#include "imageops/ToneOps.h"
#include "imageops/wnd/AdjustDlgs.h"
#include "imageops/wnd/ChoiceDlgs.h"
#include "imageops/wnd/FilterSheet.h"
#include "imageops/wnd/ImageCommands.h"
#include "platform/i18n/I18n.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"

#include <cstring>

namespace {

// Runs the image commands that need a dialog, and the one-shot white balance, as recorded edits of
// the view's image. An id is first checked for being one of these and for being allowed by the
// image's depth and the available services. Then the edit is prepared, the dialog works on the
// view's image slot, and an accepted change is recorded as a step before the view is told that
// pixels changed. Curves, range, threshold and the filter sheet record their own steps, so just
// the notice follows them.
QString ImageDialogText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

PreviewTarget TargetOf(CScopeView* view, PackedDibPtr& slot)
{
    // The dialog gets the address of the slot, so it reaches whichever image the view holds at the
    // time. The callback keeps a bare view pointer, so a target must not outlive its view.
    return PreviewTarget{&slot, [view] { RefreshViewAfterPreview(view); }, view, {}};
}

// "%s: %s" with the operation's text and the channel's name.
QString ChannelLabel(const char* key, int channel)
{
    // Any channel other than red and green is named blue.
    const char* name = channel == ChannelRed     ? "ids_red"
                       : channel == ChannelGreen ? "ids_green"
                                                 : "ids_blue";
    return QStringLiteral("%1: %2").arg(ImageDialogText(key), ImageDialogText(name));
}

// Which commands refuse deep colour (E2) and which take it (E1).
bool RefusesDeepColour(uint32_t id)
{
    return id != ViewCmd::FilterColor && id != ViewCmd::ColorQuantize &&
           id != ViewCmd::WhiteBalance;
}

bool IsDialogCommand(uint32_t id)
{
    // The state query and the dispatcher below both ask this list first, so an id missing here is
    // turned away even if their switches have a case for it.
    switch (id) {
    case ViewCmd::ColorQuantize:
    case ViewCmd::Curve:
    case ViewCmd::BrightnessContrast:
    case ViewCmd::AdjustColor:
    case ViewCmd::Hms:
    case ViewCmd::Gamma:
    case ViewCmd::FilterColor:
    case ViewCmd::ExtractColor:
    case ViewCmd::RotateArbitrary:
    case ViewCmd::ImageSize:
    case ViewCmd::ImageFilter:
    case ViewCmd::Range:
    case ViewCmd::Binary:
    case ViewCmd::PseudoColor:
    case ViewCmd::WhiteBalance:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<bool> CScopeView::DialogCommandState(uint32_t id) const
{
    // No value means the id is not one of these commands; false means it is one but is not
    // available now.
    if (!IsDialogCommand(id))
        return std::nullopt;
    const bool e1 = CanEditImage() && m_image;
    // e1 must be tested first, as it includes the check that there is an image to look at.
    const bool e2 = e1 && !IsDeepColorDib(m_image.get());
    const ViewServices& s = TheViewServices();
    switch (id) {
    case ViewCmd::ImageFilter:
        return e2 && (m_image->header.biBitCount == 8 || m_image->header.biBitCount == 24);
    case ViewCmd::Curve:
        return e2 && bool(s.runCurvesDialog);
    case ViewCmd::Range:
        return e2 && bool(s.runRangeDialog);
    case ViewCmd::Binary:
        return e2 && bool(s.runThresholdDialog);
    case ViewCmd::PseudoColor:
        // Offered for grey images only, besides needing its service.
        return e2 && bool(s.runPseudoColorDialog) && !IsColorDib(m_image.get());
    case ViewCmd::WhiteBalance:
        // The selection must be visible and not empty, since its rectangle is handed to the
        // service.
        return e1 && bool(s.awbOnce) &&
               (m_image->header.biBitCount == 24 || IsDeepColorDib(m_image.get())) &&
               hasFlag(ViewFlag::SelectionShown) && !m_selection.isEmpty();
    default:
        return RefusesDeepColour(id) ? e2 : e1;
    }
}

bool CScopeView::BeginImageEdit(bool refuseDeep)
{
    if (!CanEditImage() || !m_image)
        return false;
    if (refuseDeep && IsDeepColorDib(m_image.get()))
        return false;
    // Reached after both refusals, so an edit that is turned down leaves nothing prepared.
    PrepareImageEdit();
    return true;
}

// Completes an edit begun with BeginImageEdit and expects the new pixels to be in m_image already.
void CScopeView::FinishImageEdit(const QString& label, bool resized)
{
    RecordEdit(label);
    if (resized)
        OnImageChanged(ImageChange::All);
    OnPixelsEdited(true);
}

bool CScopeView::OnDialogCommand(uint32_t id)
{
    if (!IsDialogCommand(id))
        return false;
    if (DialogCommandState(id) != true)
        return true; // silent, as the menu item was grey
    // White balance and the filter sheet begin the edit themselves; going through BeginImageEdit
    // below as well would prepare it twice.
    if (id == ViewCmd::WhiteBalance) {
        OnWhiteBalance();
        return true;
    }
    if (id == ViewCmd::ImageFilter) {
        OnFilterSheet();
        return true;
    }
    if (!BeginImageEdit(RefusesDeepColour(id)))
        return true;
    const ViewServices& s = TheViewServices();
    switch (id) {
    case ViewCmd::BrightnessContrast: {
        CAdjustBCDlg dialog(TargetOf(this, m_image), this);
        if (dialog.exec() == QDialog::Accepted)
            FinishImageEdit(ImageDialogText("ids_pdbcadj"), false);
        return true;
    }
    case ViewCmd::AdjustColor: {
        CAdjustColorDlg dialog(TargetOf(this, m_image), this);
        if (dialog.exec() == QDialog::Accepted)
            FinishImageEdit(ImageDialogText("ids_pdcoloradj"), false);
        return true;
    }
    case ViewCmd::Hms: {
        CAdjustHmsDlg dialog(TargetOf(this, m_image), this);
        if (dialog.exec() == QDialog::Accepted)
            FinishImageEdit(ImageDialogText("ids_pdhmsadj"), false);
        return true;
    }
    case ViewCmd::Gamma: {
        CAdjustGammaDlg dialog(TargetOf(this, m_image), this);
        if (dialog.exec() == QDialog::Accepted)
            FinishImageEdit(QString::asprintf("%s: %1.f",
                                              qUtf8Printable(ImageDialogText("ids_pdgammaadj")),
                                              dialog.gamma()),
                            false);
        return true;
    }
    case ViewCmd::FilterColor: {
        CColorDlg dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return true;
        // The filter works on the image in place, and a false result records no step.
        if (FilterDibColor(m_image.get(), dialog.value()))
            FinishImageEdit(ChannelLabel("ids_pdfiltercolor", dialog.value()), false);
        return true;
    }
    case ViewCmd::ExtractColor: {
        CColorDlg dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return true;
        // The extraction's result is not looked at: the step is recorded in any case (a block
        // that failed is the image as it was).
        ExtractDibColor(m_image, dialog.value());
        FinishImageEdit(ChannelLabel("ids_pdextractcolor", dialog.value()), false);
        return true;
    }
    case ViewCmd::ColorQuantize: {
        const ImageCommandResult r = RunColorQuantizeDialog(m_image, this);
        if (r.changed)
            FinishImageEdit(r.label, false);
        return true;
    }
    case ViewCmd::RotateArbitrary: {
        const ImageCommandResult r = RotateImageCommand(m_image, this, 50);
        // A rotation can change the image's size, so the full change notice is asked for as well.
        if (r.changed)
            FinishImageEdit(r.label, true);
        return true;
    }
    case ViewCmd::ImageSize: {
        const ImageCommandResult r = RunScaleDialog(m_image, this);
        if (r.changed)
            FinishImageEdit(r.label, true);
        return true;
    }
    case ViewCmd::Curve:
    case ViewCmd::Range:
    case ViewCmd::Binary: {
        // The state check at the top has already found the matching service set, so it is called
        // without another test.
        const auto& run = id == ViewCmd::Curve   ? s.runCurvesDialog
                          : id == ViewCmd::Range ? s.runRangeDialog
                                                 : s.runThresholdDialog;
        // These dialogs record their own undo step.
        if (run(m_image, this))
            OnPixelsEdited(true);
        return true;
    }
    case ViewCmd::PseudoColor:
        if (s.runPseudoColorDialog(
                m_image, [this] { RefreshViewAfterPreview(this); }, this)) {
            OnImageChanged(0);
            FinishImageEdit(ImageDialogText("ids_pdpseudocolor"), false);
        }
        return true;
    default:
        return true;
    }
}

void CScopeView::OnFilterSheet()
{
    if (!BeginImageEdit(true))
        return;
    CFilterSheet sheet(ImageDialogText("ids_pdfilters"), TargetOf(this, m_image), this);
    // A sheet closed with Cancel after two applied filters still has a count of 2, and the view
    // must learn of those changes.
    const bool ok = sheet.exec() == QDialog::Accepted;
    // The sheet recorded a step for every filter it applied.
    if (ok || sheet.appliedCount() != 0)
        OnPixelsEdited(true);
}

void CScopeView::OnWhiteBalance()
{
    const ViewServices& s = TheViewServices();
    // The selection rounded to whole pixels, right and bottom inclusive, as for Crop.
    const int32_t left = int32_t(m_selection.left() + 0.5), top = int32_t(m_selection.top() + 0.5);
    // A selection from 10.4 to 20.6 gives left 10 and right 21 - 1 = 20, so columns 10 to 20 are
    // used.
    const int32_t right = int32_t(m_selection.right() + 0.5) - 1;
    const int32_t bottom = int32_t(m_selection.bottom() + 0.5) - 1;
    // From 10.1 to 10.4 both edges round to 10 and right becomes 9, an empty range. Testing this
    // before BeginImageEdit avoids preparing an edit that will not happen.
    if (right < left || bottom < top)
        return;
    if (!BeginImageEdit(false))
        return;
    // Balanced on a copy, which takes the image's place only when the balance succeeded.
    PackedDibPtr work = CopyDib(m_image.get());
    if (!work)
        return;
    // Bits per channel: a 24-bit image gives 8, a 48-bit one 16.
    const int32_t bits = work->header.biBitCount / 3;
    // Zero means success here. On any other result the copy is released on return and the view
    // keeps its image, with no step recorded.
    if (s.awbOnce(DibBits(work.get()), work->header.biWidth, std::abs(work->header.biHeight), left,
                  top, right, bottom, bits) != 0)
        return;
    m_image = std::move(work);
    FinishImageEdit(ImageDialogText("ids_whitebalance"), false);
}
