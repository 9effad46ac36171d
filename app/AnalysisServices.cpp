// The analysis services of the application.
#include "app/AnalysisServices.h"

#include "analysis/AnalysisLog.h"
#include "analysis/ImageDialogHooks.h"
#include "analysis/widgets/AnalysisCommands.h"
#include "analysis/widgets/HistogramPane.h"
#include "imageops/wnd/WindowCapture.h"
#include "view/UndoHistory.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeView.h"

#include <cstdint>

namespace {

// The camera object's interface table: slot 158 registers the frame histogram callback.
constexpr size_t HistogramCallbackSlot = 158;

// Gives null for a null widget or one of another class, so callers that use the view directly test
// the result first.
CScopeView* ViewOf(QWidget* view)
{
    return dynamic_cast<CScopeView*>(view);
}

} // namespace

// A null callback removes the registration. Without a camera, a table or a filled slot the call
// returns silently, and the caller is not told.
void RegisterCameraHistogram(void* camera, void (*callback)(const uint32_t*, int32_t, void*),
                             void* context)
{
    if (!camera)
        return;
    using Slot = int32_t (*)(void*, void (*)(const uint32_t*, int32_t, void*), void*);
    // The first pointer stored in the object is the address of its function table. With 8-byte
    // pointers, slot 158 lies 1264 bytes into that table.
    const void* const* table = *static_cast<const void* const* const*>(camera);
    if (!table || !table[HistogramCallbackSlot])
        return;
    // The object itself goes in as the first argument, as a method's hidden this would. The result
    // code is only logged.
    const int32_t hr = reinterpret_cast<Slot>(const_cast<void*>(table[HistogramCallbackSlot]))(
        camera, callback, context);
    qCDebug(lcAnalysis, "camera %p histogram callback %s: 0x%08x", camera,
            callback ? "registered" : "removed", uint32_t(hr));
}

// Fills two shared tables with lambdas that capture nothing. Each looks up the pane or view when
// it runs, so this may be called before the histogram pane exists.
void InstallAnalysisServices()
{
    ViewServices& s = TheViewServices();
    // The image pointer is passed by reference through all four dialog services, so a dialog can
    // replace the caller's image.
    s.runCurvesDialog = [](PackedDibPtr& image, QWidget* view) {
        return RunCurvesDialog(image, view);
    };
    s.runRangeDialog = [](PackedDibPtr& image, QWidget* view) {
        return RunRangeDialog(image, view);
    };
    s.runThresholdDialog = [](PackedDibPtr& image, QWidget* view) {
        return RunThresholdDialog(image, view);
    };
    s.runPseudoColorDialog = [](PackedDibPtr& image, std::function<void()> refresh, QWidget* view) {
        return RunPseudoColorDialog(image, refresh, view);
    };
    s.histogramPaneShown = [] {
        const CHistogramPane* pane = CHistogramPane::Instance();
        // Without a pane the answer is false, the same as for a hidden one.
        return pane && pane->isVisible();
    };
    // Empty counts are passed as a null pointer, since data() of an empty container need not be
    // null.
    s.showImageHistogram = [](const ImageHistogram& h) {
        if (CHistogramPane* pane = CHistogramPane::Instance())
            pane->ShowImageHistogram(h.bitDepth, h.grey,
                                     h.counts.empty() ? nullptr : h.counts.data());
    };
    s.attachHistogramCamera = [](void* camera, int32_t kind) {
        if (CHistogramPane* pane = CHistogramPane::Instance())
            pane->AttachCamera(camera, kind);
    };

    ImageDialogHooks& hooks = TheImageDialogHooks();
    hooks.pushUndo = [](QWidget* view, const QString& label) {
        if (CScopeView* v = ViewOf(view))
            v->RecordEdit(label);
    };
    hooks.restoreCurrent = [](QWidget* view) { ReapplyCurrentUndoStep(ViewOf(view)); };
    hooks.refresh = [](QWidget* view) { RefreshViewAfterPreview(ViewOf(view)); };
    // The service is looked up at the time of the call, so it may be installed after this hook.
    // Until then the request does nothing.
    hooks.openNewImage = [](const PackedDib* image) {
        if (TheViewServices().openImageAsNew)
            TheViewServices().openImageAsNew(image);
    };
    hooks.getProfileSamples = [](QWidget* view, std::vector<COLORREF16>& samples) {
        CScopeView* v = ViewOf(view);
        // A widget that is not a scope view yields -1 and leaves the samples untouched.
        return v ? v->GetProfileSamples(samples) : -1;
    };
    hooks.captureWindow = [](const QWidget* window) { return CaptureWindowToDib(window); };
}
