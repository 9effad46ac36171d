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
#include "imageops/ToneOps.h"
#include "platform/i18n/I18n.h"

#include <cstring>

namespace {

QString Tr(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// The image as the command found it; previews copy it back before applying their values.
class EditSnapshot {
public:
    EditSnapshot(PackedDibPtr& image, QWidget* view) : m_image(image), m_view(view)
    {
        m_copy = CopyDib(image.get());
    }
    bool ok() const { return bool(m_copy); }
    // Same layout: the bytes go back into the view's block.
    void CopyBack()
    {
        if (m_image && DibTotalSize(m_image.get()) == DibTotalSize(m_copy.get()))
            std::memcpy(m_image.get(), m_copy.get(), size_t(DibTotalSize(m_copy.get())));
        else
            m_image = CopyDib(m_copy.get());
    }
    // A fresh block (the operation changes the layout).
    void Reallocate() { m_image = CopyDib(m_copy.get()); }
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
    const int channels[4] = {HistogramLuminance, 1, 2, 3};
    for (int c = 0; c < (colour ? 4 : 1); ++c) {
        ComputeDibHistogram(image, h, channels[c]);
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
        int low = d.low, high = d.high;
        StretchDibRange(snap.image().get(), low, high);
        snap.Refresh();
    };
    data.bestFit = [&](RangeDialogData& d) {
        snap.CopyBack();
        int low = 0, high = 255;
        AutoRangeDib(snap.image().get(), low, high);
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
    EditSnapshot snap(image, view);
    if (!snap.ok())
        return false;
    ThresholdDialogData data;
    data.colour = IsColorDib(image.get());
    FillHistograms(image.get(), data.colour, data.histograms);
    data.preview = [&](ThresholdDialogData& d) {
        snap.Reallocate();
        ThresholdDib(snap.image(), d.threshold);
        snap.Refresh();
    };
    data.automatic = [&](ThresholdDialogData& d) {
        snap.Reallocate();
        d.threshold = ComputeDibAutoThreshold(snap.image().get());
        ThresholdDib(snap.image(), d.threshold);
        snap.Refresh();
    };
    CThresholdDlg dialog(data, view);
    if (dialog.exec() != QDialog::Accepted) {
        snap.RestoreCurrent();
        snap.Refresh();
        return false;
    }
    // The last preview is the result; a threshold typed but never previewed is applied now.
    snap.Reallocate();
    ThresholdDib(snap.image(), data.threshold);
    snap.Refresh();
    snap.PushUndo(QString::asprintf("%s: %d", qUtf8Printable(Tr("ids_pdbinary")), data.threshold));
    return true;
}

bool RunPseudoColorDialog(PackedDibPtr& image, const std::function<void()>& refresh, QWidget* view)
{
    if (!image)
        return false;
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
    PackedDibPtr copy = CopyDib(image);
    if (!copy)
        return;
    C3DDlg dialog(copy.get(), view);
    dialog.exec();
}
