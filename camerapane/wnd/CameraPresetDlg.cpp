// CCameraPresetDlg: save, apply and update camera parameter presets; opens the manager.
#include "camerapane/wnd/CameraPresetDlg.h"

#include "camerapane/CameraControl.h"
#include "camerapane/records/PresetRecord.h"
#include "camerapane/wnd/CameraPaneServices.h"
#include "camerapane/wnd/PresetManDlg.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/SmallDialogs.h"
#include "ui/widgets/ThemedControls.h"
#include "ui/widgets/VisualManagerDialog.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// Shows the presets stored in an SDK camera as a list and turns button clicks into camera calls.
// Row 0 is the factory item, so row s above it stands for camera preset s - 1. Refresh runs
// FillPresetList, which reads the camera and ends in OnPresetSelected, where the Load and Update
// buttons get their state. The click handlers check presetsUsable before they touch the camera, so
// a button left enabled does no harm when presets can't be used.
enum : uint32_t {
    IdList = 1143,
    IdSaveNew = 1324,
    IdPresetApply = 1326,
    IdUpdate = 1330,
    IdManage = 1335,
};

// A preset name: refused when it is the factory item's text or a name the camera has.
class CCameraPresetNameDlg : public CNameDlg {
public:
    CCameraPresetNameDlg(QStringList taken, QWidget* parent)
        : CNameDlg(i18n_string("ids_name"), QString(), true, parent), m_taken(std::move(taken))
    {
        edit()->setMaxLength(int(PresetRecord::MaxNameLength));
    }
    void accept() override
    {
        // The name is trimmed before the comparison, so " A " clashes with an existing "A". Case
        // still counts: "a" and "A" are two names.
        const QString n = edit()->text().trimmed();
        if (m_taken.contains(n)) {
            PaneServices().messageBox(i18n_string("ids_errsamename"), MsgBox::IconExclamation,
                                      this);
            return;
        }
        CNameDlg::accept();
    }

private:
    QStringList m_taken;
};

} // namespace

void ShowPresetError(int code, QWidget* owner)
{
    PaneServices().messageBox(i18n_string(QString::fromLatin1(PresetErrorMessageKey(code))),
                              MsgBox::IconExclamation, owner);
}

CCameraPresetDlg::CCameraPresetDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraBaseDlg(state, parent)
{
    SetTemplateSize(180, 52);
    m_list = AddControl(new CVisualManagerComboBox, IdList, 7, 7, 166, 14);
    m_save = AddControl(new QPushButton(QStringLiteral("Save...")), IdSaveNew, 7, 28, 39, 14);
    m_apply = AddControl(new QPushButton(QStringLiteral("Load")), IdPresetApply, 49, 28, 39, 14);
    m_update = AddControl(new QPushButton(QStringLiteral("Update")), IdUpdate, 91, 28, 39, 14);
    m_manage = AddControl(new QPushButton(QStringLiteral("Manage...")), IdManage, 133, 28, 40, 14);
    AddAnchors({{IdList, 2}});
    connect(m_list, &QComboBox::activated, this, [this] { OnPresetSelected(); });
    connect(m_save, &QPushButton::clicked, this, [this] { OnSaveNew(); });
    connect(m_apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(m_update, &QPushButton::clicked, this, [this] { OnUpdate(); });
    connect(m_manage, &QPushButton::clicked, this, [this] { OnManage(); });
}

// A count of 0 passes, which lets the first preset be saved into an empty camera. A negative count
// is taken as a refusal.
bool CCameraPresetDlg::presetsUsable() const
{
    return kind() == CameraKind::Sdk && camera() && camera()->get_PresetCount() >= 0;
}

void CCameraPresetDlg::Refresh()
{
    // Save depends on the camera alone; a negative preset count is caught later in OnSaveNew. The
    // other controls start disabled and FillPresetList enables those that apply.
    EnableWindowThemed(m_save, kind() == CameraKind::Sdk && camera());
    EnableWindowThemed(m_apply, false);
    EnableWindowThemed(m_update, false);
    EnableWindowThemed(m_manage, false);
    EnableWindowThemed(m_list, false);
    // The current row is read here, before FillPresetList clears the list and loses it.
    FillPresetList(m_list->currentIndex());
}

void CCameraPresetDlg::FillPresetList(int selection)
{
    m_list->clear();
    if (kind() != CameraKind::Sdk || !camera())
        return;
    EnableWindowThemed(m_list, true);
    // The factory item goes in even when the count is negative, so row 0 exists for any SDK
    // camera.
    m_list->addItem(i18n_string("ids_fset"));
    const int32_t count = camera()->get_PresetCount();
    if (count >= 0) {
        EnableWindowThemed(m_manage, true);
        for (int32_t i = 0; i < count; ++i) {
            PresetRecord r;
            camera()->get_Preset(i, r.bytes.data());
            m_list->addItem(QString::fromStdU16String(r.name()));
        }
    }
    // A row that no longer exists falls back to the factory item: with three presets the list has
    // 4 rows, so selection 4 becomes 0.
    m_list->setCurrentIndex(selection >= 0 && selection < m_list->count() ? selection : 0);
    // The list is connected through activated, which a selection made by code does not emit, so
    // the buttons must be updated by hand.
    OnPresetSelected();
}

bool CCameraPresetDlg::factoryApplyAllowed(uint32_t busyMask) const
{
    return PaneServices().triggerRunState() == 0 && !(stateFlags() & busyMask);
}

void CCameraPresetDlg::OnPresetSelected()
{
    const int s = m_list->currentIndex();
    EnableWindowThemed(m_update, s > 0);
    // A stored preset can be loaded whatever the busy flags say; the factory row also needs
    // factoryApplyAllowed. With no row (-1) both buttons go off.
    EnableWindowThemed(m_apply, s > 0 || (s == 0 && factoryApplyAllowed(0x1D)));
}

void CCameraPresetDlg::OnCameraStateChanged(bool, uint32_t bits)
{
    if (kind() != CameraKind::Sdk || !(bits & 0xE9F))
        return;
    // Load depends on the camera's state for row 0 alone, so other rows keep what OnPresetSelected
    // set.
    if (m_list->currentIndex() == 0)
        EnableWindowThemed(m_apply, factoryApplyAllowed(CameraStateFlags::BusyAll));
}

void CCameraPresetDlg::OnSaveNew()
{
    if (!presetsUsable())
        return;
    QStringList taken;
    // The loop starts at row 0 so that the factory item's text is refused as a name too.
    for (int i = 0; i < m_list->count(); ++i)
        taken << m_list->itemText(i);
    CCameraPresetNameDlg dlg(taken, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const std::u16string name = dlg.name().toStdU16String();
    const int32_t r = camera()->AddPreset(name.c_str());
    if (r < 0) {
        ShowPresetError(r, this);
        return;
    }
    FillPresetList(m_list->currentIndex());
}

void CCameraPresetDlg::OnApply()
{
    if (!presetsUsable())
        return;
    const int s = m_list->currentIndex();
    if (s < 0)
        return;
    // Row 0 passes -1, which selects the factory parameters; row 3 passes preset index 2.
    const int32_t r = camera()->ApplyPreset(s - 1);
    if (r < 0) {
        ShowPresetError(r, this);
        return;
    }
    PaneServices().parametersReloaded(s == 0);
}

void CCameraPresetDlg::OnUpdate()
{
    if (!presetsUsable())
        return;
    const int s = m_list->currentIndex();
    // The factory row has no stored preset behind it, so it can't be overwritten.
    if (s <= 0)
        return;
    if (const int32_t r = camera()->UpdatePreset(s - 1); r < 0)
        ShowPresetError(r, this);
}

void CCameraPresetDlg::OnManage()
{
    if (!presetsUsable())
        return;
    char16_t model[64] = {};
    camera()->get_PresetModel(model);
    // Forces an end mark into the last element, so building the string below stops inside the
    // array even if all 64 elements were filled.
    model[63] = 0;
    std::vector<PresetRecord> records;
    const int32_t count = camera()->get_PresetCount();
    for (int32_t i = 0; i < count; ++i) {
        PresetRecord r;
        camera()->get_Preset(i, r.bytes.data());
        records.push_back(r);
    }
    CPresetManDlg dlg(camera(), std::u16string(model), std::move(records), this);
    if (dlg.exec() == QDialog::Accepted)
        FillPresetList(0);
}
