// CMainFrame: the main toolbar's length-unit and magnification boxes of the microscope edition.
#include "app/MainFrame.h"
#include "app/MdiTabGroups.h"

#include "app/FrameMenus.h"
#include "app/MessageIds.h"
#include "measure/layers/LengthUnit.h"
#include "measure/layers/MagnificationTable.h"
#include "platform/i18n/I18n.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/ScreenDpi.h"
#include "platform/win/WindowMessages.h"
#include "view/wnd/ScopeFrame.h"

#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolBar>
#include <QWidgetAction>

namespace {

// Builds the two toolbar boxes and keeps them in step with the global calibration state,
// CurrentLengthUnit and ActiveMagnification. Box rows are table indices, so a choice goes into
// that state without translation, and the boxes are set back from it with their signals blocked.
// Choosing a magnification also brings its unit along and tells the live window. The two message
// handlers do the same for changes that arrive as messages, rebuilding the rows only when the
// message asks for it.
QString MainFrameCalibrationBoxesText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// A unit named Micrometer with the symbol um gives "Micrometer (um)"; one whose name and symbol
// are both px gives just "px".
QString UnitItemText(const LengthUnit& u)
{
    const QString name = UnitText(u.name, std::size(u.name));
    const QString symbol = UnitSymbol(u);
    // The two-argument arg() fills both places in one pass, so a name that itself contains %2 is
    // not expanded.
    return symbol == name ? name : QStringLiteral("%1 (%2)").arg(name, symbol);
}

} // namespace

QAction* CMainFrame::placeBox(QComboBox* box, uint32_t id)
{
    auto* placed = new QWidgetAction(this);
    // The action takes ownership of the box here, so the box lives as long as the action, whatever
    // its first parent was.
    placed->setDefaultWidget(box);
    placed->setData(id);
    m_actions[id] = placed;
    return placed;
}

QAction* CMainFrame::buildUnitBox()
{
    m_unitBox = new QComboBox(m_toolbar);
    m_unitBox->setObjectName(QStringLiteral("UnitBox"));
    m_unitBox->setToolTip(MainFrameCalibrationBoxesText("ids_unit"));
    // The rows must be in before the width is measured below.
    FillUnitBox();
    const QFontMetrics metrics(m_unitBox->font());
    // The widest row from index 1 on decides, with 90 scaled pixels as the floor. Unscaled, a text
    // of 100 with a frame width of 2 needs 100 + 12 + 4 = 116.
    int width = ScaleDpiX(90);
    for (int i = 1; i < m_unitBox->count(); ++i)
        width = std::max(width, metrics.horizontalAdvance(m_unitBox->itemText(i)) + ScaleDpiX(12) +
                                    2 * style()->pixelMetric(QStyle::PM_ComboBoxFrameWidth));
    m_unitBox->setMinimumWidth(width);
    connect(m_unitBox, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            SetCurrentUnit(index);
        // Focus goes back to the image window; otherwise the arrow keys would go on changing the
        // box.
        if (QMdiSubWindow* active = m_mdi->activeSubWindow())
            active->setFocus();
    });
    return placeBox(m_unitBox, Cmd::UnitBox);
}

QAction* CMainFrame::buildMagnificationBox()
{
    m_magnificationBox = new QComboBox(m_toolbar);
    m_magnificationBox->setObjectName(QStringLiteral("MagnificationBox"));
    m_magnificationBox->setToolTip(MainFrameCalibrationBoxesText("ids_beilv"));
    // The width follows the names whenever the box is refilled, whereas the unit box is measured
    // only once.
    m_magnificationBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_magnificationBox->setMinimumWidth(ScaleDpiX(80));
    FillMagnificationBox(true);
    connect(m_magnificationBox, &QComboBox::activated, this, [this](int index) {
        OnMagnificationChosen(index);
        if (QMdiSubWindow* active = m_mdi->activeSubWindow())
            active->setFocus();
    });
    return placeBox(m_magnificationBox, Cmd::MagnificationBox);
}

// Row k has to stay LengthUnits[k], because SetCurrentUnit and setCurrentIndex take the number as
// it is. Row 0 shows its name without a symbol.
void CMainFrame::FillUnitBox()
{
    if (!m_unitBox)
        return;
    const QSignalBlocker quiet(m_unitBox);
    m_unitBox->clear();
    m_unitBox->addItem(UnitText(LengthUnits[0].name, std::size(LengthUnits[0].name)));
    const int32_t n = CountUnitsInUse();
    for (int32_t k = 1; k < n; ++k)
        m_unitBox->addItem(UnitItemText(LengthUnits[size_t(k)]));
    m_unitBox->setCurrentIndex(CurrentLengthUnit);
}

// With refill false the rows stay and only the selection moves.
void CMainFrame::FillMagnificationBox(bool refill)
{
    if (!m_magnificationBox)
        return;
    const QSignalBlocker quiet(m_magnificationBox);
    if (refill) {
        m_magnificationBox->clear();
        const int32_t n = CountMagnificationsInUse();
        for (int32_t i = 0; i < n; ++i)
            m_magnificationBox->addItem(MagnificationName(Magnifications[size_t(i)]));
        m_magnificationBox->addItem(MainFrameCalibrationBoxesText("ids_na"));
    }
    const int32_t n = CountMagnificationsInUse();
    const bool named = ActiveMagnification >= 0 && ActiveMagnification < n;
    // With three magnifications in use, rows 0 to 2 are names and row 3 is the extra entry. An
    // ActiveMagnification of -1 or 5 therefore selects row 3.
    m_magnificationBox->setCurrentIndex(named ? ActiveMagnification
                                              : m_magnificationBox->count() - 1);
}

// Leaves the unit alone when no magnification is active or no unit in use has the magnification's
// symbol.
void CMainFrame::SyncUnitToMagnification()
{
    const int32_t n = CountMagnificationsInUse();
    if (ActiveMagnification < 0 || ActiveMagnification >= n)
        return;
    const QString unit = MagnificationUnit(Magnifications[size_t(ActiveMagnification)]);
    const int32_t units = CountUnitsInUse();
    // Starts at 1, so entry 0 is never chosen by a magnification.
    for (int32_t k = 1; k < units; ++k)
        if (!unit.isEmpty() && UnitSymbol(LengthUnits[size_t(k)]) == unit) {
            SetCurrentUnit(k);
            if (m_unitBox) {
                const QSignalBlocker quiet(m_unitBox);
                // Read back from the global rather than taken from k, so the box shows the unit
                // that is really current.
                m_unitBox->setCurrentIndex(CurrentLengthUnit);
            }
            return;
        }
}

void CMainFrame::OnMagnificationChosen(int index)
{
    const int32_t n = CountMagnificationsInUse();
    // The extra last row has index n, which falls outside the range and becomes -1, meaning none.
    ActiveMagnification = index >= 0 && index < n ? index : -1;
    SyncUnitToMagnification();
    if (CScopeFrame* live = LiveFrame())
        PostMessage(live->handle(), Msg::MagnificationChanged, 0, 1);
    // The pixel-scale pane names the chosen entry when entries share the scale.
    UpdateImageStatusPanes();
}

void CMainFrame::registerCalibrationBoxMessages()
{
    // A non-zero wParam rebuilds the rows; zero only moves the selection. Both parameters go on to
    // the live window unchanged.
    m_hub->onMessage(Msg::MagnificationChanged, [this](WindowMessage& m) -> intptr_t {
        FillMagnificationBox(m.wParam != 0);
        SyncUnitToMagnification();
        if (CScopeFrame* live = LiveFrame())
            PostMessage(live->handle(), Msg::MagnificationChanged, m.wParam, m.lParam);
        // The scale and unit panes show the new calibration.
        RequestCommandUpdate();
        return 0;
    });
    m_hub->onMessage(Msg::UnitListChanged, [this](WindowMessage& m) -> intptr_t {
        // 17: the unit table changed; otherwise only the current unit.
        if (m.wParam == 17)
            FillUnitBox();
        else if (m_unitBox) {
            const QSignalBlocker quiet(m_unitBox);
            m_unitBox->setCurrentIndex(CurrentLengthUnit);
        }
        // The panes that show lengths follow the unit.
        RequestCommandUpdate();
        UpdateImageStatusPanes();
        return 0;
    });
}
