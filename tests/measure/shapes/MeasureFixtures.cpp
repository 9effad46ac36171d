// Shared fixtures of the measurement tests.
#include "tests/measure/shapes/MeasureFixtures.h"

#include "measure/layers/LengthUnit.h"
#include "measure/layers/MeasureHost.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "tests/view/GuiAppEnvironment.h"

namespace {
const auto* const kGuiApp = ::testing::AddGlobalTestEnvironment(new GuiApp);
}

void ResetMeasureGlobals()
{
    MeasureDefaults = MakeInitialMeasureDefaults();
    CurrentLengthUnit = 0;
    CurrentAngleUnit = AngleDegrees;
    MeasureHostState& host = MeasureHost();
    host.hostCallback = nullptr;
    host.panes = MeasurePaneHooks{};
    host.loading = false;
    host.astronomy = false;
    host.active = nullptr;
}

std::unique_ptr<Shape> TestShape::Clone() const
{
    auto copy = std::make_unique<TestShape>(kind, GetGeometryType());
    copy->CopyFrom(*this);
    return copy;
}

void MeasureTest::SetUp()
{
    ResetMeasureGlobals();
    controller = std::make_unique<MeasureController>(WindowHandle{7},
                                                     [this](WindowHandle) { ++modifiedCalls; });
    controller->SetRepaintCallback([this] { ++repaints; });
    controller->SetImageBounds(RECT{0, 0, 1000, 800});
    layer = controller->AddLayer(QStringLiteral("test"));
    modifiedCalls = 0;
    repaints = 0;
}

void MeasureTest::TearDown()
{
    // A test's own callback captures the test's locals, which are gone by now; the controller
    // still announces its layers' removal as it goes.
    MeasureHost().hostCallback = nullptr;
    controller.reset();
    ResetMeasureGlobals();
}
