// The measurement-object tool: a run of a measurement type's steps, and the Custom menu.
#include "measure/tools/MeaobjTool.h"

#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/layers/MeasurementTypes.h"
#include "measure/shapes/Shape.h"
#include "measure/tools/ToolSet.h"
#include "platform/i18n/I18n.h"

// Runs the steps of a measurement type as one object, borrowing the ordinary tool of each step's
// kind. Mouse events pass through Forward, which hands them to the step's tool, and AfterStepEvent
// then compares the shape in creation before and after. A shape the tool has let go but the layer
// still holds completes the step; one missing from the layer cancels the run. The type is held by
// plain pointer, so the catalogue hook must stop the run when that type is removed.
MeasureKind CMeaobjTool::StepKind() const
{
    if (!m_type || m_step < 0 || m_step >= int32_t(m_type->vec.size()))
        return MeasureKind::None;
    return MeasureKind(m_type->vec[size_t(m_step)]);
}

void CMeaobjTool::Start(MeasurementType* type)
{
    m_type = type;
    m_step = 0;
    // A copy of the guid, which the menu compares to find the entry to check.
    m_guid = type ? type->guid : std::string();
    Tools().currentKind = MeasureKind::MeaObj;
}

void CMeaobjTool::Stop()
{
    m_type = nullptr;
    m_step = 0;
    m_guid.clear();
}

void CMeaobjTool::Forward(Slot slot, WindowHandle w, uint32_t flags, POINT p)
{
    if (!m_type)
        return;
    // The current kind is switched for the length of the event because CCreateTool::StartShape
    // reads it to choose the shape. AfterStepEvent sets it back to MeaObj.
    Tools().currentKind = StepKind();
    CTool& step = GetToolForKind(Tools().currentKind);
    CPointTool* pointTool = &step == &AllTools().point ? &AllTools().point : nullptr;
    if (pointTool) {
        // Drops any earlier point, so a mere mouse move cannot count as a finished step.
        pointTool->ForgetShape();
        pointTool->keepCreated = true;
    }
    // On the press that starts a rectangle this is null and the step stays open. On the second
    // press it is the rectangle, which the tool then lets go, and the step counts as done.
    Shape* before = step.creating();
    switch (slot) {
    case Slot::LDown:
        step.OnLButtonDown(w, flags, p);
        break;
    case Slot::LUp:
        step.OnLButtonUp(w, flags, p);
        break;
    case Slot::Move:
        step.OnMouseMove(w, flags, p);
        break;
    case Slot::RDown:
        step.OnRButtonDown(w, flags, p);
        break;
    case Slot::RUp:
        step.OnRButtonUp(w, flags, p);
        break;
    }
    if (pointTool) {
        // The point is complete the moment it is made.
        before = pointTool->creating();
        // Forgotten once before holds it, so that AfterStepEvent sees a shape that the tool has
        // released.
        pointTool->ForgetShape();
        pointTool->keepCreated = false;
    }
    AfterStepEvent(before, step, w);
}

void CMeaobjTool::AfterStepEvent(Shape* before, CTool& stepTool, WindowHandle w)
{
    if (before && !stepTool.creating() && m_type) {
        MeasureController* c = ActiveMeasureController();
        if (!c)
            c = FindMeasureController(w);
        CLayer* layer = c ? c->currentLayer() : nullptr;
        if (layer && layer->IndexOf(before) >= 0) {
            layer->AddToOpenGroup(before, &m_type->guid);
            ++m_step;
            // With three steps, the first two completions leave m_step at 1 and 2; the third makes
            // it 3 and closes the group.
            if (m_step < int32_t(m_type->vec.size())) {
                // Set again because completing a shape cleared it, while the run goes on with the
                // next step.
                Tools().shapeCreationWindow = w;
            } else {
                ShapeGroup& g = layer->groups().back();
                g.finished = true;
                if (!g.members.empty())
                    c->viewState().Select(g.members.back(), true, false, true);
                c->InvalidateView();
                c->Announce(MeasureEvent::MeasureObjectCompleted);
                // The type stays set, so the next press begins another object of the same type.
                m_step = 0;
                m_guid = m_type->guid;
                Tools().shapeCreationWindow = WindowHandle{};
            }
        } else {
            CancelRun();
            return;
        }
    }
    // Select is left alone: the tool was given up during the event, and MeaObj would bring it
    // back.
    if (Tools().currentKind != MeasureKind::Select)
        Tools().currentKind = MeasureKind::MeaObj;
}

void CMeaobjTool::CancelRun()
{
    MeasureController* c = ActiveMeasureController();
    if (c && c->currentLayer())
        c->currentLayer()->DiscardOpenGroup();
    MeasurementType* type = m_type;
    m_type = nullptr; // no step cancel from inside the cancel
    CancelToolCreation(c);
    // Restored because a run cancelled after its first step keeps its type.
    m_type = type;
    Tools().shapeCreationWindow = WindowHandle{};
    if (Tools().currentKind == MeasureKind::Select)
        return;
    // Cancelling has two stages. With steps already done, the object is dropped and the same type
    // starts over at step 0; at step 0 the tool itself is left for Select.
    if (m_step > 0) {
        Tools().currentKind = MeasureKind::MeaObj;
        m_step = 0;
    } else {
        Stop();
        Tools().currentKind = MeasureKind::Select;
        if (ToolHooks().kindChanged)
            ToolHooks().kindChanged();
    }
}

void CMeaobjTool::CancelStep(WindowHandle w)
{
    if (!m_type)
        return;
    CTool& step = GetToolForKind(StepKind());
    Shape* before = step.creating();
    // The cancel travels as a button release with the Cancel flag, and the point is a dummy. If
    // the tool drops its shape, AfterStepEvent finds it missing from the layer and cancels the
    // whole run.
    step.OnLButtonUp(w, ToolFlag::Cancel, POINT{});
    AfterStepEvent(before, step, w);
}

void CMeaobjTool::OnLButtonDown(WindowHandle w, uint32_t flags, POINT p)
{
    Forward(Slot::LDown, w, flags, p);
}

void CMeaobjTool::OnLButtonUp(WindowHandle w, uint32_t flags, POINT p)
{
    Forward(Slot::LUp, w, flags, p);
}

void CMeaobjTool::OnMouseMove(WindowHandle w, uint32_t flags, POINT p)
{
    Forward(Slot::Move, w, flags, p);
}

void CMeaobjTool::OnRButtonDown(WindowHandle w, uint32_t flags, POINT p)
{
    if (!m_type)
        return;
    // A shape in creation gets the press itself, since some constructions end by it. Between
    // shapes the press cancels the run.
    if (GetToolForKind(StepKind()).creating())
        Forward(Slot::RDown, w, flags, p);
    else
        CancelRun();
}

void CMeaobjTool::OnRButtonUp(WindowHandle w, uint32_t flags, POINT p)
{
    Forward(Slot::RUp, w, flags, p);
}

bool CMeaobjTool::OnKeyDown(WindowHandle w, uint32_t key, uint32_t repeat, uint32_t keyFlags)
{
    if (!m_type)
        return false;
    CTool& step = GetToolForKind(StepKind());
    // Delete cancels the run only between shapes; during one, the key goes to the step's tool like
    // any other.
    if (key == ToolKey::Delete && !step.creating()) {
        CancelRun();
        return false;
    }
    return step.OnKeyDown(w, key, repeat, keyFlags);
}

std::vector<MeasureObjectMenuItem> FillMeasureObjectMenu(WindowHandle window, bool check)
{
    std::vector<MeasureObjectMenuItem> items;
    const auto& catalogue = MeasurementTypeCatalogue();
    if (catalogue.empty()) {
        items.push_back(
            {kMeasureObjectFirstCommand, i18n_string(QStringLiteral("ids_none")), false, false});
        return items;
    }
    const MeasureController* c = FindMeasureController(window);
    const bool enabled = c && c->currentLayer();
    const CMeaobjTool& tool = AllTools().meaobj;
    for (size_t i = 0; i < catalogue.size(); ++i) {
        MeasureObjectMenuItem item;
        // Types past the command range get no command, so they can never reach another one.
        const bool hasCommand = i < kMeasureObjectCommandCount;
        item.id = hasCommand ? kMeasureObjectFirstCommand + uint32_t(i) : 0;
        // A single ampersand in a menu text marks the shortcut letter, so "A&B" must be passed as
        // "A&&B" to show as written.
        item.text = QString(catalogue[i]->name).replace(QStringLiteral("&"), QStringLiteral("&&"));
        item.enabled = enabled && hasCommand;
        item.checked =
            check && tool.runningType() && item.enabled && tool.guidCopy() == catalogue[i]->guid;
        items.push_back(std::move(item));
    }
    return items;
}

void InstallMeaobjCatalogueHook()
{
    MeasurementTypeRemovedHook() = [](const MeasurementType& gone) {
        CMeaobjTool& tool = AllTools().meaobj;
        // Compared by address, so removing another type leaves the run alone.
        if (tool.runningType() != &gone)
            return;
        tool.Stop();
        Tools().currentKind = MeasureKind::Select;
    };
}
