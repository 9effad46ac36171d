// The angle-unit page of the measurement options.
#include "measure/panes/AunitPage.h"

#include "measure/layers/LengthUnit.h"
#include "measure/layers/MeasureHost.h"
#include "measure/panes/MeasurementPane.h"
#include "measure/propgrid/PropertyList.h"
#include "measure/propgrid/PropertyPane.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QVBoxLayout>

#include <algorithm>

// Lets a small page edit two program-wide values, CurrentAngleUnit and
// MeasureDefaults.ShowAllAngle. The page's constructor loads them into its controls, and OnApply
// hands the controls to ApplyAngleOptions. That function compares each value with the stored one,
// so an unchanged setting causes no refresh. A new value is stored before the panes and the host
// are told, so that code reading it during those calls finds the new one. Telling them depends on
// MeasureAnnouncingAllowed, while the final repaint depends only on a change.
bool ApplyAngleOptions(int32_t unit, bool showAllAngles)
{
    bool changed = false;
    // A combo box without a selection reports index -1, which becomes 0 here; a 5 would become 2.
    unit = std::clamp(unit, 0, 2);
    if (unit != CurrentAngleUnit) {
        CurrentAngleUnit = unit;
        changed = true;
        if (MeasureAnnouncingAllowed()) {
            if (CMeasurementPane* pane = MeasurementPane())
                pane->list()->RedrawItems();
            if (CPropertyPane* pane = PropertyPane(); pane && pane->isVisible())
                pane->list()->UpdateMeasuredValues();
            CallMeasureHost(MeasureEvent::AngleUnitChanged, {}, nullptr);
        }
    }
    const uint8_t all = showAllAngles ? 1 : 0;
    if (all != MeasureDefaults.ShowAllAngle) {
        MeasureDefaults.ShowAllAngle = all;
        changed = true;
        if (MeasureAnnouncingAllowed()) {
            if (CPropertyPane* pane = PropertyPane(); pane && pane->isVisible()) {
                pane->list()->ResetShown();
                pane->list()->Rebuild();
            }
            CallMeasureHost(MeasureEvent::AllAnglesToggled, {}, nullptr);
        }
    }
    if (changed)
        InvalidateAllMeasureViews();
    return changed;
}

CAunitPage::CAunitPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("IDD_AUNIT"));
    auto* layout = new QVBoxLayout(this);
    m_unit = new QComboBox(this);
    SetControlId(m_unit, 1143);
    // Item i stands for unit i, so OnApply can pass currentIndex on as the unit without a lookup.
    for (int i = 0; i < 3; ++i) {
        const QString name = i18n_string(QStringLiteral("ids_angle%1").arg(i));
        const QString symbol = i18n_string(QStringLiteral("ids_anglesym%1").arg(i));
        // A unit whose symbol is the same text as its name is listed once instead of twice.
        m_unit->addItem(name == symbol ? name : QStringLiteral("%1 (%2)").arg(name, symbol));
    }
    m_unit->setCurrentIndex(std::clamp(CurrentAngleUnit, 0, 2));
    layout->addWidget(m_unit);
    m_all = new QCheckBox(QStringLiteral("List every angle unit in the properties"), this);
    SetControlId(m_all, 1059);
    m_all->setChecked(MeasureDefaults.ShowAllAngle != 0);
    layout->addWidget(m_all);
    layout->addStretch(1);
    i18n_dialog(this, QStringLiteral("IDD_AUNIT"));
}

bool CAunitPage::OnApply()
{
    ApplyAngleOptions(m_unit->currentIndex(), m_all->isChecked());
    return true;
}
