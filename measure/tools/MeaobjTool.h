// CMeaobjTool: runs the steps of a user measurement type with the normal tools; the shapes of
// one run form a measurement object (a group keyed by the type's guid).
#pragma once

#include "measure/tools/Tool.h"

#include <QString>

#include <string>
#include <vector>

struct MeasurementType;

class CMeaobjTool : public CTool {
public:
    void OnLButtonDown(WindowHandle w, uint32_t flags, POINT p) override;
    void OnLButtonUp(WindowHandle w, uint32_t flags, POINT p) override;
    void OnMouseMove(WindowHandle w, uint32_t flags, POINT p) override;
    void OnRButtonDown(WindowHandle w, uint32_t flags, POINT p) override;
    void OnRButtonUp(WindowHandle w, uint32_t flags, POINT p) override;
    bool OnKeyDown(WindowHandle w, uint32_t key, uint32_t repeat, uint32_t keyFlags) override;

    // Starts a run of the type (the view's command 32000 + i).
    void Start(MeasurementType* type);
    // Ends the run without a type (another tool was chosen).
    void Stop();
    void CancelRun();
    // The end of every forwarded event: a completed step joins the open group.
    void AfterStepEvent(Shape* before, CTool& stepTool, WindowHandle w);
    // CancelToolCreation during a run: the step tool gets a cancel release.
    void CancelStep(WindowHandle w);

    MeasurementType* runningType() const { return m_type; }
    int32_t stepIndex() const { return m_step; }
    const std::string& guidCopy() const { return m_guid; }
    // The kind of the current step (None when no type runs).
    MeasureKind StepKind() const;

private:
    enum class Slot { LDown, LUp, Move, RDown, RUp };
    void Forward(Slot slot, WindowHandle w, uint32_t flags, POINT p);

    MeasurementType* m_type = nullptr;
    int32_t m_step = 0;
    std::string m_guid;
};

// One item of the Custom menu of measurement types.
struct MeasureObjectMenuItem {
    uint32_t id = 0;
    QString text; // "&" doubled; "ids_none" text for the empty catalogue
    bool enabled = false;
    bool checked = false;
};
// The items of the menu: one per type from command 32000 on, enabled with a window whose
// controller has a current layer, checked for the running type when check is asked.
std::vector<MeasureObjectMenuItem> FillMeasureObjectMenu(WindowHandle window, bool check);
inline constexpr uint32_t kMeasureObjectFirstCommand = 32000;
inline constexpr uint32_t kMeasureObjectCommandCount = 30;

// Makes the measurement-object tool let go of a type the catalogue removes: a run of it stops
// and the select tool becomes current. Installed once at start-up.
void InstallMeaobjCatalogueHook();
