// The controller behind each image view and the view's measurement commands.
#include "app/MeasureViewLink.h"

#include "app/LayerDialogs.h"
#include "app/ScalebarDlgs.h"
#include "app/TextDlg.h"
#include "measure/layers/Layer.h"
#include "measure/layers/LengthUnit.h"
#include "measure/layers/MeasureBlob.h"
#include "measure/layers/MeasureController.h"
#include "measure/layers/MeasureHost.h"
#include "measure/layers/MeasureViewState.h"
#include "measure/layers/MeasurementTypes.h"
#include "measure/layers/ShapeClipboard.h"
#include "measure/panes/LuaWaitDlg.h"
#include "measure/propgrid/LayerNameDlg.h"
#include "measure/shapes/D2DRenderTarget.h"
#include "measure/shapes/GdiDeviceContext.h"
#include "measure/shapes/LuaEvaluations.h"
#include "measure/shapes/PaintTypes.h"
#include "measure/shapes/ShapeGeometry.h"
#include "measure/table/MeasureTable.h"
#include "measure/tools/ToolSet.h"
#include "platform/i18n/I18n.h"
#include "platform/win/FileNameText.h"
#include "platform/win/WholeFileWrite.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeView.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include <map>

namespace {

// The controller lives as long as its view: a child object the view deletes with itself.
class MeasureAttachment : public QObject {
public:
    MeasureAttachment(CScopeView* view, std::unique_ptr<MeasureController> c)
        : QObject(view), view(view), controller(std::move(c))
    {
    }
    ~MeasureAttachment() override;
    CScopeView* view;
    std::unique_ptr<MeasureController> controller;
};

std::map<uint64_t, MeasureAttachment*>& Attachments()
{
    static std::map<uint64_t, MeasureAttachment*> map;
    return map;
}

MeasureAttachment::~MeasureAttachment()
{
    CancelToolCreation(controller.get());
    Attachments().erase(controller->viewWindow().id);
}

CScopeView* ViewOf(WindowHandle w)
{
    const auto it = Attachments().find(w.id);
    return it == Attachments().end() ? nullptr : it->second->view;
}

void SyncViewState(MeasureController& c, const CScopeView& view)
{
    const ViewTransform t = view.transform();
    MeasureViewState& vs = c.viewState();
    vs.zoomNumerator = t.zoom.numerator;
    vs.zoomDenominator = t.zoom.denominator;
    vs.originX = t.origin.x();
    vs.originY = t.origin.y();
}

namespace MeasureCmd {
constexpr uint32_t NewLayer = 30505;
constexpr uint32_t RenameLayer = 30503;
constexpr uint32_t RemoveLayer = 31105;
constexpr uint32_t ShowHideLayers = 31104;
constexpr uint32_t CurrentLayer = 31106;
constexpr uint32_t Combine = 31579;
constexpr uint32_t Uncombine = 31580;
constexpr uint32_t MeasureObjectButton = 31620;
constexpr uint32_t Export = 31588;
constexpr uint32_t Import = 31587;
constexpr uint32_t Top = 30950;
constexpr uint32_t Bottom = 30951;
constexpr uint32_t MoveUp = 30952;
constexpr uint32_t MoveDown = 30953;
constexpr uint32_t ScaleBar = 31439;
constexpr uint32_t Cut = 57635;
constexpr uint32_t Copy = 57634;
constexpr uint32_t Paste = 57637;
constexpr uint32_t Delete = 30231;
} // namespace MeasureCmd

bool ShiftHeld()
{
    return (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) != 0;
}

// The shapes of the edit commands: the selection, or the whole current layer when nothing is
// selected.
std::vector<Shape*> ShapesToCopy(const MeasureController& c)
{
    if (!c.viewState().selection.empty())
        return c.viewState().selection;
    std::vector<Shape*> all;
    if (const CLayer* layer = c.currentLayer())
        for (const auto& s : layer->shapes())
            all.push_back(s.get());
    return all;
}

// Cut, Copy, Paste and Delete act on shapes once the view has a current layer index; without
// one they fall through to the image (copy) or do nothing.
std::optional<bool> OnShapeEditCommand(CScopeView& view, MeasureController& c, uint32_t id)
{
    const bool layerIndex = c.currentLayerIndex() >= 0;
    CLayer* layer = c.currentLayer();
    switch (id) {
    case MeasureCmd::Cut:
    case MeasureCmd::Delete:
        if (id == MeasureCmd::Delete && view.kind() == ViewSer)
            return std::nullopt;
        if (layerIndex && layer)
            layer->DeleteSelection(id == MeasureCmd::Cut, ShiftHeld());
        return true;
    case MeasureCmd::Copy:
        if (!layerIndex)
            return std::nullopt;
        CopyShapesToClipboard(ShapesToCopy(c));
        return true;
    case MeasureCmd::Paste:
        if (layerIndex && layer) {
            PasteShapesFromClipboard(*layer);
        } else if (c.layers().empty()) {
            if (CLayer* added = c.AddLayer()) {
                PasteShapesFromClipboard(*added);
                view.SelectMeasureTool(int32_t(MeasureKind::Select));
            }
        }
        view.viewport()->update();
        return true;
    default:
        return std::nullopt;
    }
}

std::optional<bool> ShapeEditCommandState(const CScopeView& view, const MeasureController& c,
                                          uint32_t id)
{
    const bool layerIndex = c.currentLayerIndex() >= 0;
    const bool selection = !c.viewState().selection.empty();
    switch (id) {
    case MeasureCmd::Cut:
    case MeasureCmd::Delete:
        if (id == MeasureCmd::Delete && view.kind() == ViewSer)
            return std::nullopt;
        return layerIndex && (!c.currentLayer() || selection);
    case MeasureCmd::Copy:
        if (!layerIndex || view.kind() == ViewLive || view.kind() == ViewPlayback)
            return std::nullopt;
        return !c.currentLayer() || selection;
    case MeasureCmd::Paste:
        return IsShapeClipboardAvailable() && (c.currentLayer() || c.layers().empty());
    default:
        return std::nullopt;
    }
}

QWidget* DialogOwner()
{
    return QApplication::activeWindow();
}

// A tool was chosen in the view: the tools take its kind; object select needs a current layer.
void ChooseTool(MeasureController& c, int32_t kind)
{
    // A shape still being drawn (a dragged line waits for the press of its second point) is
    // finished with the points it has before the kind changes: otherwise the next shape's first
    // press, given to the same tool, would become that shape's missing point.
    FinishToolCreationElsewhere(WindowHandle{});
    Tools().currentKind = MeasureKind(kind);
    if (kind != int32_t(MeasureKind::MeaObj))
        AllTools().meaobj.Stop();
    if (kind == int32_t(MeasureKind::Select) && !c.currentLayer() && !c.layers().empty())
        c.SetCurrentLayer(0);
    c.ShowHandles();
}

bool ImportInto(CScopeView& view, MeasureController& c)
{
    const QString filter = QStringLiteral("Measurement Files (*.msm);;%1 (*)")
                               .arg(i18n_string(QStringLiteral("ids_allfiles")));
    const QString path = QFileDialog::getOpenFileName(DialogOwner(), QString(), QString(), filter);
    return !path.isEmpty() && ImportMsmFile(view, c, path);
}

void ExportFrom(const MeasureController& c)
{
    const QString filter = QStringLiteral("Measurement File (*.msm);;%1 (*)")
                               .arg(i18n_string(QStringLiteral("ids_allfiles")));
    QString path = QFileDialog::getSaveFileName(DialogOwner(), QString(), QString(), filter);
    if (path.isEmpty())
        return;
    if (!path.contains(QLatin1Char('.')))
        path += QStringLiteral(".msm");
    // A file that could not be written (a full disk, a folder without the right to write) is
    // named with the reason; nothing half-written is left.
    QString error;
    if (!ExportMsmFile(c, path, &error))
        ViewMessageBox(i18n_string(QStringLiteral("ids_savefilefail2")).arg(path) +
                           QStringLiteral("\n") + error,
                       MsgBox::IconExclamation);
}

bool OnMeasureCommand(CScopeView& view, MeasureController& c, uint32_t id)
{
    if (TheViewServices().astronomy)
        return false;
    if (id >= kMeasureObjectFirstCommand &&
        id < kMeasureObjectFirstCommand + kMeasureObjectCommandCount) {
        const size_t i = id - kMeasureObjectFirstCommand;
        auto& catalogue = MeasurementTypeCatalogue();
        if (i < catalogue.size() && view.HasContent()) {
            view.SelectMeasureTool(int32_t(MeasureKind::MeaObj));
            AllTools().meaobj.Start(catalogue[i].get());
        }
        return true;
    }
    if (const std::optional<bool> edit = OnShapeEditCommand(view, c, id))
        return *edit;
    CLayer* layer = c.currentLayer();
    switch (id) {
    case ViewCmd::SelectAll:
        // With a layer to work in the user means its shapes; without one, the picture's area
        // (the view's own Select All).
        if (!layer)
            return false;
        c.ShowHandles();
        layer->SelectAll();
        view.viewport()->update();
        return true;
    case ViewCmd::SelectNone:
        // The shapes first; the view then drops its area selection as well.
        if (layer && !c.viewState().selection.empty()) {
            c.viewState().Select(nullptr, true, false, true);
            view.viewport()->update();
        }
        return false;
    case MeasureCmd::NewLayer: {
        CLayerNameDlg dlg(DialogOwner(), 1, nullptr);
        if (dlg.exec() != QDialog::Accepted)
            return true;
        const QString name = dlg.name();
        if (IsLayerNameTaken(c, name, nullptr) &&
            ViewMessageBox(i18n_string(QStringLiteral("ids_layersamename")),
                           MsgBox::YesNo | MsgBox::IconQuestion | MsgBox::DefButton2) !=
                MsgBox::IdYes)
            return true;
        c.AddLayer(name);
        c.NotifyModified();
        view.viewport()->update();
        return true;
    }
    case MeasureCmd::RenameLayer:
        if (layer) {
            // The dialog renames the layer itself, asking first about a name already in use.
            CLayerNameDlg dlg(DialogOwner(), 1, layer);
            if (dlg.exec() == QDialog::Accepted)
                view.viewport()->update();
        }
        return true;
    case MeasureCmd::RemoveLayer:
        if (!c.layers().empty()) {
            CLayerDeleteDlg dlg(DialogOwner(), c);
            if (dlg.exec() == QDialog::Accepted && dlg.chosen() >= 0)
                c.RemoveLayer(dlg.chosen(), true);
        }
        return true;
    case MeasureCmd::ShowHideLayers:
        if (!c.layers().empty()) {
            CLayerManageDlg dlg(DialogOwner(), c);
            dlg.exec();
        }
        return true;
    case MeasureCmd::CurrentLayer:
        if (!c.layers().empty()) {
            CLayerCurrentDlg dlg(DialogOwner(), c);
            if (dlg.exec() == QDialog::Accepted)
                c.SetCurrentLayer(dlg.chosen());
        }
        return true;
    case MeasureCmd::Combine:
        if (layer && layer->CanCombineSelection())
            layer->CombineSelection(true);
        return true;
    case MeasureCmd::Uncombine:
        if (layer && layer->IsSelectionOneGroup() && c.viewState().selection.size() > 1)
            layer->CombineSelection(false);
        return true;
    case MeasureCmd::Export:
        if (c.CountShapes() > 0)
            ExportFrom(c);
        return true;
    case MeasureCmd::ScaleBar:
        if (view.HasContent()) {
            SyncViewState(c, view);
            const QPoint centre = view.viewport()->rect().center();
            if (c.InsertScaleBar(c.viewState().ViewToImage(POINT{centre.x(), centre.y()})))
                view.SelectMeasureTool(int32_t(MeasureKind::Select));
            view.viewport()->update();
        }
        return true;
    case MeasureCmd::Import:
        ImportInto(view, c);
        return true;
    case MeasureCmd::Top:
    case MeasureCmd::Bottom:
    case MeasureCmd::MoveUp:
    case MeasureCmd::MoveDown:
        if (layer && c.GetSelectedObject()) {
            if (id == MeasureCmd::Top)
                layer->BringToTop();
            else if (id == MeasureCmd::Bottom)
                layer->SendToBottom();
            else if (id == MeasureCmd::MoveUp)
                layer->MoveUp();
            else
                layer->MoveDown();
        }
        return true;
    default:
        return false;
    }
}

std::optional<bool> MeasureCommandState(const CScopeView& view, const MeasureController& c,
                                        uint32_t id)
{
    if (TheViewServices().astronomy)
        return std::nullopt;
    const bool content = view.HasContent();
    if (id >= kMeasureObjectFirstCommand &&
        id < kMeasureObjectFirstCommand + kMeasureObjectCommandCount)
        return c.currentLayer() != nullptr &&
               id - kMeasureObjectFirstCommand < MeasurementTypeCatalogue().size();
    if (const std::optional<bool> edit = ShapeEditCommandState(view, c, id))
        return edit;
    const CLayer* layer = c.currentLayer();
    const bool layers = !c.layers().empty();
    switch (id) {
    case ViewCmd::SelectAll:
    case ViewCmd::SelectNone:
        if (!layer)
            return std::nullopt;
        return !layer->shapes().empty();
    case MeasureCmd::NewLayer:
    case MeasureCmd::Import:
        return true;
    case MeasureCmd::RenameLayer:
        return layers && layer;
    case MeasureCmd::RemoveLayer:
    case MeasureCmd::ShowHideLayers:
    case MeasureCmd::CurrentLayer:
        return layers;
    case MeasureCmd::Combine:
        return layer && layer->CanCombineSelection();
    case MeasureCmd::Uncombine:
        return layer && layer->IsSelectionOneGroup();
    case MeasureCmd::MeasureObjectButton:
    case MeasureCmd::ScaleBar:
        return content;
    case MeasureCmd::Export:
        return c.CountShapes() > 0;
    case MeasureCmd::Top:
    case MeasureCmd::Bottom:
    case MeasureCmd::MoveUp:
    case MeasureCmd::MoveDown:
        return layer && c.GetSelectedObject();
    default:
        return std::nullopt;
    }
}

std::optional<bool> MeasureCommandCheck(const CScopeView& view, uint32_t id)
{
    if (TheViewServices().astronomy)
        return std::nullopt;
    const bool tools = view.mouseMode() == MouseTools;
    const int32_t current = int32_t(Tools().currentKind);
    if (id == MeasureCmd::MeasureObjectButton)
        return tools && current == int32_t(MeasureKind::MeaObj);
    if (id >= kMeasureObjectFirstCommand &&
        id < kMeasureObjectFirstCommand + kMeasureObjectCommandCount) {
        const size_t i = id - kMeasureObjectFirstCommand;
        const auto& catalogue = MeasurementTypeCatalogue();
        const CMeaobjTool& t = AllTools().meaobj;
        return tools && i < catalogue.size() && t.runningType() &&
               t.guidCopy() == catalogue[i]->guid;
    }
    return std::nullopt;
}

void OnToolMouse(CScopeView& view, MeasureController& c, ToolMouseEvent event, QPoint client,
                 Qt::KeyboardModifiers keys)
{
    const uint32_t flags = ((keys & Qt::ShiftModifier) ? ToolFlag::Shift : 0u) |
                           ((keys & Qt::ControlModifier) ? ToolFlag::Control : 0u);
    SyncViewState(c, view);
    const WindowHandle w = c.viewWindow();
    // A press in another window while a shape is being built there is refused.
    if (Tools().shapeCreationWindow && !(Tools().shapeCreationWindow == w) &&
        event == ToolMouseEvent::LeftDown) {
        QApplication::beep();
        return;
    }
    const POINT p{client.x(), client.y()};
    using M = ToolMouseEvent;
    const int32_t kind = int32_t(Tools().currentKind);
    if (event == M::LeftDown) {
        SetActiveMeasureController(&c);
        // Drawing tools need a current layer: layer 0, or a new one.
        if (kind >= 2 && kind <= 42 && !c.currentLayer()) {
            if (c.layers().empty())
                c.AddLayer();
            else
                c.SetCurrentLayer(0);
        }
        if (!c.currentLayer())
            return;
        c.ShowHandles();
    }
    CTool& tool = GetCurrentTool();
    switch (event) {
    case M::LeftDown:
        tool.OnLButtonDown(w, flags, p);
        break;
    case M::LeftUp:
        tool.OnLButtonUp(w, flags, p);
        break;
    case M::Move:
        tool.OnMouseMove(w, flags, p);
        break;
    case M::RightDown:
        tool.OnRButtonDown(w, flags, p);
        break;
    case M::RightUp:
        tool.OnRButtonUp(w, flags, p);
        break;
    case M::Abort:
        // The view lost the mouse: the gesture ends as a cancelled release.
        tool.OnLButtonUp(w, flags | ToolFlag::Cancel, p);
        break;
    }
    view.viewport()->update();
}

void DrawMeasurements(CScopeView& view, MeasureController& c, QPainter& painter,
                      const ViewTransform& t)
{
    SyncViewState(c, view);
    const QRect client = view.viewport()->rect();
    // The shapes near the visible part of the image (labels reach out a little further).
    const double margin = 400.0 / std::max(t.scale(), 1e-6);
    const QRectF visible(t.ClientToImage(QPointF(client.topLeft())),
                         t.ClientToImage(QPointF(client.bottomRight())));
    painter.save();
    painter.translate(t.origin);
    {
        D2DRenderTarget target(painter);
        c.DrawLayersD2D(target, false, visible.adjusted(-margin, -margin, margin, margin));
    }
    painter.restore();
    if (view.mouseMode() == MouseTools) {
        D2DRenderTarget target(painter);
        D2DSolidBrush brush;
        GetCurrentTool().DrawFeedback(target, brush, &PenStyleStroke(PS_DASHDOT));
    }
    c.ClearRedrawFlag();
}

} // namespace

MeasureController* MeasureControllerOfView(const CScopeView* view)
{
    for (const auto& [id, a] : Attachments())
        if (a->view == view)
            return a->controller.get();
    return nullptr;
}

bool ImportMsmFile(CScopeView& view, MeasureController& c, const QString& path)
{
    std::FILE* file = std::fopen(EncodeFileNameQt(path).constData(), "rb");
    if (!file)
        return false;
    const double resolution = c.resolution();
    const MeasureBlobFileScope named(path);
    const bool ok = c.ReadBlobFromStream(file);
    std::fclose(file);
    // An imported file never changes the image's calibration.
    c.SetResolution(resolution);
    if (ok) {
        // Shapes read from elsewhere are not in the image's file yet: closing must ask.
        view.OnMeasurementsChanged();
        view.viewport()->update();
    }
    return ok;
}

bool ExportMsmFile(const MeasureController& c, const QString& path, QString* error)
{
    const std::vector<uint8_t> blob = WriteBlob(c);
    if (blob.empty()) {
        if (error)
            *error = i18n_string(QStringLiteral("ids_measuresavefail"));
        return false;
    }
    return WriteWholeFile(
        path, QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size())),
        error);
}

std::optional<ProfileShape> ProfileShapeOf(MeasureController& c)
{
    MeasureViewState& state = c.viewState();
    if (!c.currentLayer() || state.selection.size() != 1)
        return std::nullopt;
    state.activeSelectionIndex = 0;
    ShapeGeometry g;
    if (c.GetActiveShapeGeometry(g) < 0)
        return std::nullopt;
    ProfileShape shape;
    switch (g.type) {
    case ShapeGeometryType::Line:
        shape.points = {QPoint(g.points[0].x, g.points[0].y), QPoint(g.points[1].x, g.points[1].y)};
        break;
    case ShapeGeometryType::Polygon:
    case ShapeGeometryType::RandomPolygon:
        shape.closed = true;
        [[fallthrough]];
    case ShapeGeometryType::Curve:
    case ShapeGeometryType::CurveThroughPoints:
    case ShapeGeometryType::MultiLine:
        for (const POINT& p : g.list)
            shape.points.emplace_back(p.x, p.y);
        break;
    default:
        return std::nullopt;
    }
    return shape;
}

ReportTable MeasureReportTable(const MeasureController& c)
{
    // Every row the list shows for each layer, cells by layout position, Lua values as they are
    // kept (a missing one is asked for; the report waits for it through valuesSettled).
    MeasureTable table = BuildAllTableRows(c, LiveListLayout());
    ReportTable report;
    report.calibrated = table.calibrated;
    report.rows.reserve(table.rows.size());
    for (MeasureTableRow& row : table.rows) {
        ReportRow& cells = report.rows.emplace_back();
        for (int32_t k = 0; k < kReportPositions && k < kListSlots; ++k)
            cells[size_t(k)] = std::move(row.cells[size_t(k)]);
    }
    return report;
}

void AttachMeasureController(CScopeView* view)
{
    if (!view || MeasureControllerOfView(view))
        return;
    auto c = std::make_unique<MeasureController>(
        view->handle(), [view](WindowHandle) { view->OnMeasurementsChanged(); });
    MeasureController* ctl = c.get();
    auto* a = new MeasureAttachment(view, std::move(c)); // the view owns it
    Attachments()[view->handle().id] = a;
    ctl->SetRepaintCallback([view] { view->viewport()->update(); });
    if (!ActiveMeasureController())
        SetActiveMeasureController(ctl);

    MeasurementLink& link = view->measurements();
    link.layerCount = [ctl] { return int32_t(ctl->layers().size()); };
    link.resolution = [ctl] { return ctl->resolution(); };
    link.setResolution = [ctl](double r) { ctl->SetResolution(r); };
    link.writeBlob = [ctl]() -> std::optional<std::vector<uint8_t>> {
        // Shapes or a calibration make a blob; nothing else is worth storing.
        if (ctl->layers().empty() && ctl->resolution() < 2.220446049250313e-16)
            return std::vector<uint8_t>{};
        std::vector<uint8_t> blob = WriteBlob(*ctl);
        if (blob.empty())
            return std::nullopt;
        return blob;
    };
    link.readBlob = [ctl](const uint8_t* bytes, size_t size, const QString& path,
                          bool cutShort) {
        const MeasureBlobFileScope file(path);
        return ctl->ReadBlob(std::span(bytes, size), cutShort);
    };
    link.setImageBounds = [ctl](int32_t width, int32_t height) {
        ctl->SetImageBounds(RECT{0, 0, width - 1, std::abs(height) - 1});
    };
    link.setPixelSource = [ctl](const PackedDib* image) { ctl->SetPixelSource(image); };
    link.offsetAllShapes = [ctl](int32_t dx, int32_t dy) { ctl->OffsetAllShapes(dx, dy); };
    link.shapeCount = [ctl] { return ctl->CountShapes(); };
    link.reportTable = [ctl] { return MeasureReportTable(*ctl); };
    link.reportValuesReady = [](QWidget* owner, std::function<void()> then) {
        if (LuaEvaluations::Pending() == 0)
            return true;
        CLuaWaitDlg::RunWhenSettled(owner, [then = std::move(then)] {
            then();
            return true;
        });
        return false;
    };
    link.draw = [view, ctl](QPainter& painter, const ViewTransform& t) {
        DrawMeasurements(*view, *ctl, painter, t);
    };
    link.drawForExport = [ctl](QPainter& painter, const ViewTransform& t, int32_t fontSize,
                               int32_t fontWeight) {
        MeasureViewState& vs = ctl->viewState();
        const MeasureViewState saved = vs;
        vs.zoomNumerator = t.zoom.numerator;
        vs.zoomDenominator = t.zoom.denominator;
        painter.save();
        painter.translate(t.origin);
        {
            GdiDeviceContext dc(painter);
            ctl->DrawLayers(dc, 1, fontSize, fontWeight);
        }
        painter.restore();
        vs.zoomNumerator = saved.zoomNumerator;
        vs.zoomDenominator = saved.zoomDenominator;
    };
    link.activate = [ctl] {
        // The shape another window was drawing is ended as a dialog would end it: the user
        // has gone to this window.
        FinishToolCreationElsewhere(ctl->viewWindow());
        SetActiveMeasureController(ctl);
    };
    link.profileShape = [ctl] { return ProfileShapeOf(*ctl); };
    link.hasImageBounds = [ctl] { return !IsRectEmpty(ctl->imageBounds()); };
    link.toolChosen = [ctl](int32_t kind) { ChooseTool(*ctl, kind); };
    link.toolMouse = [view, ctl](ToolMouseEvent e, const QPoint& p, Qt::KeyboardModifiers keys) {
        OnToolMouse(*view, *ctl, e, p, keys);
    };
    link.toolKey = [view, ctl](uint32_t key, uint32_t repeat, uint32_t keyFlags) {
        SyncViewState(*ctl, *view);
        const bool used = GetCurrentTool().OnKeyDown(ctl->viewWindow(), key, repeat, keyFlags);
        view->viewport()->update();
        return used;
    };
    link.finishTool = [ctl] { FinishToolCreation(ctl); };
    link.toolDrawing = [ctl] {
        return ctl->viewWindow() && Tools().shapeCreationWindow == ctl->viewWindow();
    };
    link.command = [view, ctl](uint32_t id) { return OnMeasureCommand(*view, *ctl, id); };
    link.commandState = [view, ctl](uint32_t id) { return MeasureCommandState(*view, *ctl, id); };
    link.commandCheck = [view](uint32_t id) { return MeasureCommandCheck(*view, id); };

    // An image shown before the controller existed gives its pixels now.
    ctl->SetPixelSource(view->image());
    // A blob read before the controller existed is taken now.
    std::vector<uint8_t> waiting = view->takeLoadedMeasureBlob();
    if (!waiting.empty()) {
        const MeasureBlobFileScope file(view->documentPath());
        ctl->ReadBlob(waiting);
    }
}

namespace {

// Whatever takes the user away from the picture while a shape is still being drawn there (a
// dragged line waits for the press of its second point) finishes it with the points it has, as
// a tool change or a dialog does: a menu opening (the menu bar, a toolbar drop-down, a context
// menu), a press anywhere outside the drawing view (a row of the measurement list or of the
// layers, the zoom box), or the keyboard moving the focus there. Otherwise the next press in the
// picture would become that shape's missing point, changing a value the user never touched.
class LeaveDrawingWatcher : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!Tools().shapeCreationWindow || !watched->isWidgetType())
            return false;
        const auto* w = static_cast<QWidget*>(watched);
        bool away = false;
        switch (event->type()) {
        case QEvent::Show:
            away = w->isWindow() && w->windowType() == Qt::Popup;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            away = !InDrawingView(w);
            break;
        case QEvent::FocusIn: {
            // A press is seen as a press; this is the keyboard's way there.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            away = (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                    reason == Qt::ShortcutFocusReason) &&
                   !InDrawingView(w);
            break;
        }
        default:
            break;
        }
        if (away)
            FinishToolCreationElsewhere(WindowHandle{});
        return false;
    }

private:
    // The view the shape is being drawn in, its scroll bars included.
    static bool InDrawingView(const QWidget* w)
    {
        const CScopeView* v = ViewOf(Tools().shapeCreationWindow);
        return v && (w == v || v->isAncestorOf(w));
    }
};

} // namespace

void InstallMeasureViewHooks()
{
    InstallToolShapeHooks();
    static QPointer<LeaveDrawingWatcher> leaving;
    if (!leaving && qApp) {
        leaving = new LeaveDrawingWatcher(qApp);
        qApp->installEventFilter(leaving);
    }
    MeasureHost().messageBox = [](const QString& text, uint32_t flags) {
        return ViewMessageBox(text, flags);
    };
    ToolWindowHooks& hooks = ToolHooks();
    hooks.setCursor = [](WindowHandle w, Qt::CursorShape shape) {
        if (CScopeView* v = ViewOf(w))
            v->viewport()->setCursor(shape);
    };
    hooks.beep = [] { QApplication::beep(); };
    MeasureHost().askScaleBarLength = [](bool inPixels, double& value) {
        if (inPixels) {
            CScalebarpxdlg dlg(int32_t(value), DialogOwner());
            if (dlg.exec() != QDialog::Accepted)
                return false;
            value = dlg.pixels();
            return true;
        }
        // The controller takes the length in the current unit; the dialog works in metres.
        const double ratio = CurrentLengthUnit > 0 && CurrentLengthUnit < kLengthUnitSlots
                                 ? LengthUnits[size_t(CurrentLengthUnit)].ratio
                                 : -1.0;
        if (ratio <= 0)
            return false;
        CScalebarlenDlg dlg(value / ratio, DialogOwner());
        if (dlg.exec() != QDialog::Accepted)
            return false;
        value = dlg.metres() * ratio;
        return true;
    };
    MeasureHost().editText = [](QString& text) {
        CTextDlg dlg(text, DialogOwner());
        if (dlg.exec() != QDialog::Accepted)
            return false;
        text = dlg.text();
        return true;
    };
    hooks.clientRect = [](WindowHandle w) {
        const CScopeView* v = ViewOf(w);
        if (!v)
            return RECT{};
        const QRect r = v->viewport()->rect();
        return RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    };
    hooks.setCapture = [](WindowHandle w, bool capture) {
        if (CScopeView* v = ViewOf(w)) {
            if (capture)
                v->viewport()->grabMouse();
            else if (QWidget::mouseGrabber() == v->viewport())
                v->viewport()->releaseMouse();
        }
    };
    hooks.kindChanged = [] {
        if (TheViewServices().updateCommandUi)
            TheViewServices().updateCommandUi();
    };
}

void InstallCalibrationBlobService()
{
    // A blob of a controller without window or shapes: the calibration alone.
    TheViewServices().calibrationBlob = [](double resolution) {
        MeasureController c{WindowHandle{}, nullptr};
        c.SetResolution(resolution);
        return WriteBlob(c);
    };
}
