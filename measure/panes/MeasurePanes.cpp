// The measurement list's and layer pane's share of the measurement events.
#include "measure/panes/MeasurePanes.h"

#include "measure/layers/MeasureController.h"
#include "measure/layers/MeasureHost.h"
#include "measure/panes/LayerPane.h"
#include "measure/panes/MeasurementPane.h"
#include "measure/shapes/LuaEvaluations.h"
#include "measure/table/DeletionLogQueue.h"
#include "measure/table/MeasureExports.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogMessages.h"

#include <QMessageBox>

// Joins the measurement list and the layer pane to the host's event hooks, and gives the host its
// two callbacks for the deletion log. Each hook is wrapped: the new function holds the earlier
// one, runs it first, then tells whichever panes exist. The panes are looked up at each call and
// never captured, so an event may come before a pane is made or after it is gone. A second call
// would wrap the wrappers and refresh the panes twice per event.
void InstallMeasureListPaneHooks()
{
    // Lua values computed in the background fill their cells, and the statistics over them,
    // as they arrive.
    static const int luaListener = LuaEvaluations::Subscribe([] {
        if (CMeasurementPane* p = MeasurementPane())
            p->list()->RedrawItems();
    });
    (void)luaListener;
    MeasureHostState& host = MeasureHost();
    MeasurePaneHooks& hooks = host.panes;
    hooks.routeEvent = [before = hooks.routeEvent](MeasureController& c, MeasureEvent event,
                                                   const void* arg) {
        if (before)
            before(c, event, arg);
        if (CLayerPane* p = LayerPane())
            p->list()->OnMeasureEvent(c, event);
        if (CMeasurementPane* p = MeasurementPane()) {
            p->list()->OnMeasureEvent(c, event, arg);
            // The export buttons depend on the number of shapes, which many events change, so they
            // are brought up to date after each one.
            p->UpdateCommands();
        }
    };
    hooks.shapeChanged = [before = hooks.shapeChanged](MeasureController& c,
                                                       const ShapeChange& change, bool keep) {
        if (before)
            before(c, change, keep);
        // The list shows the active controller only; a shape changed under another one repaints
        // nothing here.
        if (CMeasurementPane* p = MeasurementPane(); p && &c == ActiveMeasureController())
            p->list()->RedrawItems();
    };
    hooks.activeChanged = [before = hooks.activeChanged] {
        if (before)
            before();
        // The rows belong to the controller that was active before, so both lists are rebuilt, not
        // just repainted.
        if (CLayerPane* p = LayerPane())
            p->list()->ResetItems();
        if (CMeasurementPane* p = MeasurementPane()) {
            p->list()->ResetItems();
            p->UpdateCommands();
        }
    };
    hooks.unitChanged = [before = hooks.unitChanged] {
        if (before)
            before();
        if (CMeasurementPane* p = MeasurementPane())
            p->list()->RedrawItems();
    };
    host.deletionLogOn = [] {
        const CMeasurementPane* p = MeasurementPane();
        return p && !p->deletionLogPath().isEmpty();
    };
    host.appendToDeletionLog = [](const std::vector<Shape*>& shapes, bool mayKeep) {
        CMeasurementPane* p = MeasurementPane();
        // True lets the deletion go ahead: with no log in use there is no record to lose.
        if (!p || p->deletionLogPath().isEmpty())
            return true;
        const QString path = p->deletionLogPath();
        QString error;
        if (LogDeletedShapes(path, shapes, LiveListLayout(), CsvUtf8Enabled(),
                             [](const QString& file, const QString& why) {
                                 CMeasurementPane* pane = MeasurementPane();
                                 QMessageBox::warning(pane,
                                                      pane ? pane->windowTitle() : QString(),
                                                      QStringLiteral("%1\n%2").arg(file, why));
                             },
                             &error))
            return true;
        // Without mayKeep the shapes go in any case, so a failed log is only reported and the
        // answer is true.
        if (!mayKeep) {
            ShowDialogMessage(p, MsgIcon::Exclamation,
                              i18n_string(QStringLiteral("ids_deletionlogclosed")).arg(path) +
                                  u'\n' + error);
            return true;
        }
        // The rows could not be kept: the user decides whether the shapes go all the same
        // (No, the default, keeps them).
        return AskBeforeLosingData(
            p, i18n_string(QStringLiteral("ids_deletionlogfail")).arg(path, error));
    };
}
