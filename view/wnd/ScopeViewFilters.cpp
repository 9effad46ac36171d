// CScopeView: the processing library's filters: which images each serves, its dialog with a
// live preview or its direct call, and the undo step of its result.
#include "view/wnd/ScopeView.h"

#include "imageops/DibAccess.h"
#include "imageops/wnd/AdvancedFilterDlg.h"
#include "platform/i18n/I18n.h"
#include "platform/pixolan/ZivaFilters.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"

#include <QApplication>

namespace {

// Decides which filters suit the current image and runs them as undoable edits. The menu state
// comes from a rule per filter, while execution applies its own format checks, which can be
// stricter and then tell the user. A command takes one of three routes: a dialog working on the
// view's image slot, a direct library call on a copy, or the decolorization path, which receives a
// new image. The first two open with BeginImageEdit and record their result through
// FinishImageEdit; decolorization records its step itself.
QString FilterMenuText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// Image classes of the filters.
struct FilterImage {
    bool deep;
    bool greyPalette;
    int bits;
    // Leaves out images of 8 bits or fewer with a colour palette, such as an 8-bit indexed colour
    // picture.
    bool ClassF() const { return deep || bits > 8 || greyPalette; }
    // An 8-bit image passes only with a grey palette. Deep colour is not excluded here, so callers
    // needing that test it separately.
    bool ClassG() const { return bits == 24 || greyPalette; }
};

FilterImage ClassOf(const PackedDib* image)
{
    // A null image reports 0 bits, a depth that none of the rules accepts.
    return {IsDeepColorDib(image), IsGreyDib(image), image ? int(image->header.biBitCount) : 0};
}

// The enable rules.
enum class Rule { U1, U2, U3, U4, U5 };

struct FilterCommand {
    uint32_t id;
    Rule rule;
    const char* label;
};

// The rule only governs whether the command is enabled; OnFilterCommand does not consult it. A new
// filter needs an entry here and a case on its route.
constexpr FilterCommand FilterCommands[] = {
    {ViewCmd::NonLocalMeans, Rule::U1, "ids_den"},
    {ViewCmd::Bm3d, Rule::U3, nullptr}, // "BM3D", not localised
    {ViewCmd::BilateralFilter, Rule::U2, "ids_den"},
    {ViewCmd::AdaptiveWiener, Rule::U2, "ids_den"},
    {ViewCmd::HistogramEqualization, Rule::U1, "ids_pdhistogram"},
    {ViewCmd::LaplacianSharpen, Rule::U2, "ids_sharpen"},
    {ViewCmd::UnsharpMask, Rule::U2, "ids_sharpen"},
    {ViewCmd::Decolorization, Rule::U5, "ids_decolor"},
    {ViewCmd::EdgePreservingSmooth, Rule::U4, "ids_smooth"},
    {ViewCmd::DetailEnhance, Rule::U4, "ids_detailenhance"},
    {ViewCmd::LocalColorCorrection, Rule::U1, "ids_llc"},
    {ViewCmd::Amsr, Rule::U2, "ids_amsr"},
    {ViewCmd::Deinterlace, Rule::U2, "ids_deinterlace"},
};

const FilterCommand* FindFilterCommand(uint32_t id)
{
    for (const FilterCommand& c : FilterCommands)
        if (c.id == id)
            return &c;
    return nullptr;
}

// Being enabled does not promise that the filter runs. An 8-bit image with a colour palette passes
// U1, so NonLocalMeans is enabled, yet OnFilterCommand finds it outside ClassG and shows the
// unsupported message.
bool RuleHolds(Rule rule, const FilterImage& c)
{
    switch (rule) {
    case Rule::U1:
        return !c.deep && (c.bits == 24 || c.bits == 8);
    case Rule::U2:
        return c.deep || c.bits == 8 || c.bits == 24;
    case Rule::U3:
        return c.deep || c.bits > 8 || c.greyPalette;
    case Rule::U4:
        return c.deep || c.bits == 24;
    case Rule::U5:
        return !c.deep && c.bits == 24;
    }
    return false;
}

QString LabelOf(const FilterCommand& c)
{
    return c.label ? FilterMenuText(c.label) : QStringLiteral("BM3D");
}

void Unsupported(QWidget* owner)
{
    ViewMessageBox(FilterMenuText("ids_unsupportformat"), MsgBox::IconInformation, owner);
}

// Ties the override cursor to a scope, so early returns restore it too. Qt stacks override
// cursors, so each set needs exactly one restore.
struct WaitCursor {
    explicit WaitCursor(bool on) : m_on(on)
    {
        if (m_on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (m_on)
            QApplication::restoreOverrideCursor();
    }
    // Kept from construction so that the destructor undoes only what the constructor did.
    bool m_on;
};

} // namespace

std::optional<bool> CScopeView::FilterCommandState(uint32_t id) const
{
    const FilterCommand* c = FindFilterCommand(id);
    if (!c)
        return std::nullopt;
    return CanEditImage() && m_image && RuleHolds(c->rule, ClassOf(m_image.get()));
}

bool CScopeView::OnFilterCommand(uint32_t id)
{
    const FilterCommand* c = FindFilterCommand(id);
    if (!c)
        return false;
    if (!CanEditImage() || !m_image)
        return true;
    const FilterImage image = ClassOf(m_image.get());
    std::unique_ptr<CAdvancedFilterDlg> dialog;
    // The dialog gets the address of the slot, not of the current block, so the target still holds
    // if the block is replaced. The callback captures this view, which must outlive the dialog.
    const PreviewTarget target{&imageSlot(), [this] { RefreshViewAfterPreview(this); }, this, {}};
    switch (id) {
    case ViewCmd::NonLocalMeans:
    case ViewCmd::HistogramEqualization:
    case ViewCmd::LocalColorCorrection:
        // Deep colour ends silently, as U1 already disables these commands for it; other
        // unsuitable formats get a message.
        if (image.deep)
            return true;
        if (!image.ClassG()) {
            Unsupported(this);
            return true;
        }
        break;
    case ViewCmd::BilateralFilter:
    case ViewCmd::UnsharpMask:
        if (!image.ClassF()) {
            Unsupported(this);
            return true;
        }
        break;
    case ViewCmd::EdgePreservingSmooth:
    case ViewCmd::DetailEnhance:
        if (!image.deep && image.bits != 24)
            return true;
        break;
    case ViewCmd::Bm3d:
        // U3 enables the command for these formats, so the refusal is explained. A colour palette
        // is not enabled by U3 and ends silently below.
        if (image.deep || image.bits > 8) {
            Unsupported(this);
            return true;
        }
        if (!image.greyPalette)
            return true;
        break;
    case ViewCmd::Decolorization:
        OnDecolorize();
        return true;
    // AdaptiveWiener, LaplacianSharpen, Amsr and Deinterlace have no dialog and come here.
    default:
        RunDirectFilter(id);
        return true;
    }
    // The edit is opened before the dialog exists, because the dialog works on the view's own
    // image.
    if (!BeginImageEdit(false))
        return true;
    switch (id) {
    case ViewCmd::NonLocalMeans:
        dialog = std::make_unique<CNlmDlg>(target, this);
        break;
    case ViewCmd::Bm3d:
        dialog = std::make_unique<CBm3dDlg>(target, this);
        break;
    case ViewCmd::BilateralFilter:
        dialog = std::make_unique<CBfDlg>(target, this);
        break;
    case ViewCmd::HistogramEqualization:
        dialog = std::make_unique<CCLAHEDlg>(target, this);
        break;
    case ViewCmd::UnsharpMask:
        dialog = std::make_unique<CUnsharpmaskDlg>(target, this);
        break;
    case ViewCmd::LocalColorCorrection:
        dialog = std::make_unique<CLLCDlg>(target, this);
        break;
    case ViewCmd::EdgePreservingSmooth:
        dialog = std::make_unique<CEdgePreservingSmoothDlg>(target, this);
        break;
    case ViewCmd::DetailEnhance:
        dialog = std::make_unique<CDetailEnhanceDlg>(target, this);
        break;
    default:
        return true;
    }
    // A dialog that is not accepted records no undo step here.
    if (dialog->exec() == QDialog::Accepted)
        FinishImageEdit(LabelOf(*c), false);
    return true;
}

void CScopeView::RunDirectFilter(uint32_t id)
{
    const FilterCommand* c = FindFilterCommand(id);
    if (!c || !m_image)
        return;
    if (!ClassOf(m_image.get()).ClassF()) {
        Unsupported(this);
        return;
    }
    // Deinterlacing is quick enough to go without the wait cursor.
    const WaitCursor wait(id != ViewCmd::Deinterlace);
    if (!BeginImageEdit(false))
        return;
    PackedDibPtr work = CopyDib(m_image.get());
    // This value stays if the copy fails, so running out of memory is reported like a filter
    // error.
    int result = ZivaNoMemory;
    if (work) {
        switch (id) {
        case ViewCmd::AdaptiveWiener:
            result = ziva_awf(work.get());
            break;
        case ViewCmd::LaplacianSharpen:
            result = ziva_laplaciansharp(work.get());
            break;
        case ViewCmd::Amsr:
            result = ziva_amsr(work.get());
            break;
        case ViewCmd::Deinterlace:
            result = ziva_deinterlace(work.get());
            break;
        default:
            return;
        }
    }
    // Only negative results are failures; zero and positive ones go on to replace the image.
    if (result < 0) {
        // The filter worked on a copy: the image stays as it was.
        ReportFilterResult(result, this);
        return;
    }
    // The filtered copy takes the image's place before FinishImageEdit, which then finds the new
    // pixels in the view.
    m_image = std::move(work);
    FinishImageEdit(LabelOf(*c), false);
}

void CScopeView::OnDecolorize()
{
    // The same condition as U5: 24-bit images that are not deep colour.
    if (!m_image || IsDeepColorDib(m_image.get()) || m_image->header.biBitCount != 24)
        return;
    int status = 0;
    {
        // The inner block ends the wait cursor before the result is reported.
        const WaitCursor wait(true);
        PrepareImageEdit();
        // The library returns a new block, owned from here on. On null the view's image is left in
        // place and no step is recorded.
        PackedDibPtr grey(ziva_decolor(m_image.get(), &status));
        if (grey) {
            m_image = std::move(grey);
            RecordEdit(FilterMenuText("ids_decolor"));
            OnImageChanged(ImageChange::All);
            // Only these kinds of view get the modified mark and a new title; others are just
            // redrawn.
            if (m_kind == ViewStill || m_kind == ViewLiveStitch || m_kind == ViewLiveEdf) {
                SetFlag(ViewFlag::ImageModified, true);
                UpdateTitle();
            }
            viewport()->update();
        }
    }
    // Reached with or without a result, so the status is passed on after success as well.
    ReportFilterResult(status, this);
}
