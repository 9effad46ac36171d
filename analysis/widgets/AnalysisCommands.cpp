// The analysis commands and their edit protocol: a snapshot of the image, previews that start
// again from it, one undo step on OK, the image as it was on Cancel.
#include "analysis/widgets/AnalysisCommands.h"

#include "analysis/ImageDialogHooks.h"
#include "analysis/LevelPlot.h"
#include "analysis/ToneCurve.h"
#include "analysis/widgets/CurveDlg.h"
#include "analysis/widgets/HisDlg.h"
#include "analysis/widgets/LevelDialogs.h"
#include "analysis/widgets/PseudoColorDlg.h"
#include "analysis/widgets/SurfaceDlg.h"
#include "imageops/Curves.h"
#include "imageops/DibAccess.h"
#include "imageops/LevelOps.h"
#include "imageops/LivePreview.h"
#include "imageops/ToneOps.h"
#include "platform/i18n/I18n.h"

#include <cstring>

namespace {

// Runs each analysis dialog on the view's image and settles what is left in it afterwards. The
// curves and range commands hold an EditSnapshot: their callbacks copy it back, apply the current
// values and refresh, so previews do not pile up, and OK applies the final values to the original
// before pushing the undo step. The threshold command leaves this to LivePreview, while the
// histogram and surface plot take the image as const. Callbacks capture locals by reference, which
// works because exec returns before those locals go.
QString Tr(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// The image as the command found it; previews copy it back before applying their values.
class EditSnapshot {
public:
    EditSnapshot(PackedDibPtr& image, QWidget* view) : m_image(image), m_view(view)
    {
        // The copy must be made before any callback runs, as it is the state to which CopyBack
        // returns; ok() tells whether it exists.
        m_copy = CopyDib(image.get());
    }
    bool ok() const { return bool(m_copy); }
    // Same layout: the bytes go back into the view's block.
    void CopyBack()
    {
        // With equal sizes the bytes are overwritten in place and pointers to the block stay
        // valid; otherwise the slot gets a new block.
        if (m_image && DibTotalSize(m_image.get()) == DibTotalSize(m_copy.get()))
            std::memcpy(m_image.get(), m_copy.get(), size_t(DibTotalSize(m_copy.get())));
        else
            m_image = CopyDib(m_copy.get());
    }
    void Refresh()
    {
        if (TheImageDialogHooks().refresh)
            TheImageDialogHooks().refresh(m_view);
    }
    void PushUndo(const QString& label)
    {
        if (TheImageDialogHooks().pushUndo)
            TheImageDialogHooks().pushUndo(m_view, label);
    }
    void RestoreCurrent()
    {
        if (TheImageDialogHooks().restoreCurrent)
            TheImageDialogHooks().restoreCurrent(m_view);
    }
    PackedDibPtr& image() { return m_image; }

private:
    PackedDibPtr& m_image;
    QWidget* m_view;
    PackedDibPtr m_copy;
};

void FillHistograms(const PackedDib* image, bool colour, LevelHistograms& out)
{
    int32_t h[256];
    // Entry 0 holds luminance and 1 to 3 the colour channels; a grey image fills only entry 0.
    const int channels[4] = {HistogramLuminance, 1, 2, 3};
    for (int c = 0; c < (colour ? 4 : 1); ++c) {
        ComputeDibHistogram(image, h, channels[c]);
        // Negative counts become 0, as the unsigned cast would turn them into huge numbers.
        for (int i = 0; i < 256; ++i)
            out[size_t(c)][size_t(i)] = uint32_t(std::max(0, h[i]));
    }
}

CurveTables TablesOf(const CurveEditData& d)
{
    CurveTables t{};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 256; ++i)
            t.table[c][i] = d.tables()[size_t(c)][size_t(i)];
    return t;
}

} // namespace

bool RunCurvesDialog(PackedDibPtr& image, QWidget* view)
{
    if (!image)
        return false;
    EditSnapshot snap(image, view);
    if (!snap.ok())
        return false;
    bool result = false;
    CurveEditData data;
    data.singleChannel = !IsColorDib(image.get());
    data.preview = [&](CurveEditData& d) {
        snap.CopyBack();
        ApplyDibCurves(snap.image().get(), TablesOf(d));
        snap.Refresh();
    };
    // Apply pushes an undo step of its own and sets result, so the command reports a change even
    // if the dialog is cancelled afterwards.
    data.apply = [&](CurveEditData& d) {
        data.preview(d);
        snap.PushUndo(Tr("ids_pdcurve"));
        result = true;
    };
    CCurve3Dlg dialog(data, view);
    if (dialog.exec() == QDialog::Accepted) {
        snap.CopyBack();
        ApplyDibCurves(snap.image().get(), TablesOf(data));
        snap.PushUndo(Tr("ids_pdcurve"));
        return true;
    }
    // The hook is used here instead of CopyBack, whose snapshot predates any Apply.
    snap.RestoreCurrent();
    snap.Refresh();
    return result;
}

bool RunRangeDialog(PackedDibPtr& image, QWidget* view)
{
    if (!image)
        return false;
    EditSnapshot snap(image, view);
    if (!snap.ok())
        return false;
    RangeDialogData data;
    const bool colour = IsColorDib(image.get());
    data.singleChannel = !colour;
    FillHistograms(image.get(), colour, data.histograms);
    data.preview = [&](RangeDialogData& d) {
        snap.CopyBack();
        // Local copies are passed, so the values the dialog set stay unchanged.
        int low = d.low, high = d.high;
        StretchDibRange(snap.image().get(), low, high);
        snap.Refresh();
    };
    data.bestFit = [&](RangeDialogData& d) {
        snap.CopyBack();
        int low = 0, high = 255;
        AutoRangeDib(snap.image().get(), low, high);
        // The range found goes back into the dialog's data, because OK stretches the original by
        // whatever low and high then hold.
        d.low = low;
        d.high = high;
        snap.Refresh();
    };
    data.invert = [&](RangeDialogData&) {
        snap.CopyBack();
        InvertDib(snap.image().get());
        snap.Refresh();
    };
    CRangeDlg dialog(data, view);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // Both outcomes start from the original: a cancel just shows it, an OK stretches it once
    // instead of stretching the preview again.
    snap.CopyBack();
    if (!ok) {
        snap.Refresh();
        return false;
    }
    int low = data.low, high = data.high;
    StretchDibRange(snap.image().get(), low, high);
    snap.PushUndo(
        QString::asprintf("%s: %d %d", qUtf8Printable(Tr("ids_pdrange")), data.low, data.high));
    return true;
}

bool RunThresholdDialog(PackedDibPtr& image, QWidget* view)
{
    if (!image)
        return false;
    // The binary picture of a large image takes a good part of a second: it is made on the
    // preview worker from the image as it came, the newest level wins, and the window stays
    // free meanwhile.
    PreviewTarget target;
    target.slot = &image;
    target.view = view;
    target.refresh = [view] {
        if (TheImageDialogHooks().refresh)
            TheImageDialogHooks().refresh(view);
    };
    target.restore = [view] {
        if (!TheImageDialogHooks().restoreCurrent)
            return false;
        TheImageDialogHooks().restoreCurrent(view);
        return true;
    };
    LivePreview preview(std::move(target));
    if (!preview.original())
        return false;
    const auto binary = [](int level) -> LivePreview::Replacing {
        // The level is captured by value, because the job may run on the worker after the dialog
        // has moved to another level; 0 means success and -1 failure.
        return [level](PackedDibPtr& dib) { return ThresholdDib(dib, level) ? 0 : -1; };
    };
    // A level names its preview (0 is the image as it came).
    const auto tag = [](int level) { return uint64_t(level) + 1; };
    ThresholdDialogData data;
    data.colour = IsColorDib(image.get());
    FillHistograms(image.get(), data.colour, data.histograms);
    data.preview = [&](ThresholdDialogData& d) {
        preview.Request(binary(d.threshold), tag(d.threshold));
    };
    data.automatic = [&](ThresholdDialogData& d) {
        // The level is computed from the original, since the slot may by now hold a black and
        // white preview.
        d.threshold = ComputeDibAutoThreshold(preview.original());
        preview.Request(binary(d.threshold), tag(d.threshold));
    };
    CThresholdDlg dialog(data, view);
    if (dialog.exec() != QDialog::Accepted) {
        preview.Restore();
        return false;
    }
    // The last preview is the result when it was made at this level; else the level is
    // applied now.
    if (preview.ApplyFinal(binary(data.threshold), tag(data.threshold)) < 0)
        return false;
    // Reached only when the result stands, so a failed final step adds no undo entry.
    if (TheImageDialogHooks().pushUndo)
        TheImageDialogHooks().pushUndo(
            view, QString::asprintf("%s: %d", qUtf8Printable(Tr("ids_pdbinary")), data.threshold));
    return true;
}

bool RunPseudoColorDialog(PackedDibPtr& image, const std::function<void()>& refresh, QWidget* view)
{
    if (!image)
        return false;
    // The dialog gets the image slot and the refresh callback directly; no snapshot is taken here.
    CPseudoColorDlg dialog(image, refresh, view);
    return dialog.exec() == QDialog::Accepted;
}

void RunHistogramDialog(const PackedDib* image, QWidget* view)
{
    if (!image || IsDeepColorDib(image))
        return;
    CHisDlg dialog(image, view);
    dialog.exec();
}

void RunSurfacePlot(const PackedDib* image, QWidget* view)
{
    if (!image || image->header.biBitCount != 24)
        return;
    // Declared before the dialog, the copy outlives it, and changes to the view's block cannot
    // reach the plot.
    PackedDibPtr copy = CopyDib(image);
    if (!copy)
        return;
    C3DDlg dialog(copy.get(), view);
    dialog.exec();
}
