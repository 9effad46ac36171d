// The general page of the measurement options.
#include "measure/panes/GeneralPage.h"

#include "measure/layers/MeasureHost.h"
#include "measure/panes/MeasurementPane.h"
#include "measure/propgrid/PropertyList.h"
#include "measure/propgrid/PropertyPane.h"
#include "measure/props/LabelFont.h"
#include "measure/props/MeasureSettingsStore.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "platform/i18n/I18n.h"
#include "platform/win/RegistryKey.h"
#include "ui/widgets/ColorButton.h"
#include "ui/widgets/ColorPopupMenu.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/WholeNumberSpinBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Moves the display settings between the program-wide MeasureDefaults and a page of controls, with
// GeneralOptions as the plain copy in between. The page's constructor fills its controls from
// CurrentGeneralOptions. OnApply gathers them with Values and gives them to ApplyGeneralOptions,
// so edits have no effect before that. Only a changed precision is announced to the panes and the
// host, but the views repaint on each apply. The constant is red in COLORREF order and stands for
// the colour button's automatic choice.
constexpr COLORREF kAutomaticLabelColor = 0x0000FF;

} // namespace

// The switches are stored as numbers and any non-zero value counts as on. Numbers are passed on
// unclamped; the page clamps them for its controls.
GeneralOptions CurrentGeneralOptions()
{
    const MeasureStyleDefaults& d = MeasureDefaults;
    GeneralOptions o;
    o.decimal = d.Decimal;
    o.fontSize = d.Label_FontSize;
    o.labelColor = d.Label_Color;
    o.autoName = d.Auto_Name != 0;
    o.unitSymbols = d.DrawSize_Unit != 0;
    o.unitSpace = d.DrawSize_Space != 0;
    o.hideMoving = d.HideMoving != 0;
    return o;
}

bool ApplyGeneralOptions(const GeneralOptions& o)
{
    MeasureStyleDefaults& d = MeasureDefaults;
    const int32_t decimal = std::clamp(o.decimal, 0, 6);
    // Compared after clamping and before the assignment: a request for 9 with 6 stored clamps to 6
    // and counts as unchanged.
    const bool precisionChanged = decimal != d.Decimal;
    d.Decimal = decimal;
    const int32_t size = std::clamp(o.fontSize, 4, 144);
    if (size != d.Label_FontSize) {
        d.Label_FontSize = size;
        // The font is rebuilt from d, so the new size has to be stored first.
        RecreateLabelFont(d);
    }
    // The mask keeps the three colour bytes and drops the top one. CLR_NONE would turn into white
    // here, which is why Values replaces it beforehand.
    d.Label_Color = o.labelColor & 0xFFFFFF;
    d.Auto_Name = o.autoName ? 1 : 0;
    d.DrawSize_Unit = o.unitSymbols ? 1 : 0;
    d.DrawSize_Space = o.unitSpace ? 1 : 0;
    d.HideMoving = o.hideMoving ? 1 : 0;
    const std::optional<RegistryKey>& key = MeasureModuleKey();
    // The optional key is passed as a pointer, null when there is no key. The other settings of
    // this function are set in memory only.
    WriteMeasureSwitch(key ? &*key : nullptr, QStringLiteral("HideMoving"), o.hideMoving);
    if (precisionChanged && MeasureAnnouncingAllowed()) {
        if (CMeasurementPane* pane = MeasurementPane())
            pane->list()->RedrawItems();
        if (CPropertyPane* pane = PropertyPane(); pane && pane->isVisible())
            pane->list()->UpdateMeasuredValues();
        CallMeasureHost(MeasureEvent::DisplayOptionsChanged, {}, nullptr);
    }
    InvalidateAllMeasureViews();
    return precisionChanged;
}

CGeneralPage::CGeneralPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("IDD_GENERAL"));
    const GeneralOptions o = CurrentGeneralOptions();
    auto* form = new QFormLayout;
    m_precision = new QComboBox(this);
    SetControlId(m_precision, 1143);
    // The item index is the precision itself, which is how Values reads it back.
    for (int i = 0; i <= 6; ++i)
        m_precision->addItem(i18n_string(QStringLiteral("ids_decimal%1").arg(i)));
    m_precision->setCurrentIndex(std::clamp(o.decimal, 0, 6));
    form->addRow(QStringLiteral("Precision:"), m_precision);
    m_fontSize = new WholeNumberSpinBox(this);
    SetControlId(m_fontSize, 1039);
    m_fontSize->setRange(4, 144);
    m_fontSize->setValue(std::clamp(o.fontSize, 4, 144));
    form->addRow(QStringLiteral("Label font size:"), m_fontSize);
    m_color = new CColorButton(kAutomaticLabelColor, this);
    SetControlId(m_color, 1071);
    m_color->SetColorOrAutomatic(o.labelColor);
    form->addRow(QStringLiteral("Label colour:"), m_color);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    // Boxes join the layout in the order of the calls below, so that order is the one on the page.
    auto check = [&](int id, const char* text, bool on) {
        auto* box = new QCheckBox(QString::fromLatin1(text), this);
        SetControlId(box, id);
        box->setChecked(on);
        layout->addWidget(box);
        return box;
    };
    m_autoName = check(1559, "Name new shapes automatically", o.autoName);
    m_unit = check(1066, "Show the unit symbol after values", o.unitSymbols);
    m_space = check(1059, "Space between value and unit symbol", o.unitSpace);
    m_hide = check(1067, "Hide labels while a shape moves", o.hideMoving);
    layout->addStretch(1);
    i18n_dialog(this, QStringLiteral("IDD_GENERAL"));
}

GeneralOptions CGeneralPage::Values() const
{
    GeneralOptions o;
    o.decimal = m_precision->currentIndex();
    o.fontSize = m_fontSize->value();
    const COLORREF c = m_color->GetColor();
    // CLR_NONE is the button's answer for the automatic choice and no real colour, so the concrete
    // one is stored instead.
    o.labelColor = c == CLR_NONE ? kAutomaticLabelColor : c;
    o.autoName = m_autoName->isChecked();
    o.unitSymbols = m_unit->isChecked();
    o.unitSpace = m_space->isChecked();
    o.hideMoving = m_hide->isChecked();
    return o;
}

bool CGeneralPage::OnApply()
{
    // This must come before Values, which reads the number box. If it fails, false is returned and
    // nothing has been stored.
    if (!CommitWholeNumberBoxes(this))
        return false;
    ApplyGeneralOptions(Values());
    return true;
}
