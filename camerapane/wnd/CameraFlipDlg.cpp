// Flip and rotate panels: where each camera kind keeps its orientation.
#include "camerapane/wnd/CameraFlipDlg.h"

#include "camerapane/CameraControl.h"
#include "camerapane/wnd/CameraPaneServices.h"
#include "platform/i18n/I18n.h"
#include "platform/tesvik/TesvikSource.h"
#include "ui/widgets/VisualManagerDialog.h"

#include <QCheckBox>
#include <QRadioButton>

namespace {

enum : uint32_t {
    IdHorizontal = 1396,
    IdVertical = 1398,
    IdAngle0 = 1197,
    IdAngle90 = 1207,
    IdAngle180 = 1206,
    IdAngle270 = 1029,
};

// Position i here, the i-th id in the rotate constructor and m_angles[i] belong together, so a
// change of order has to be made in all three.
constexpr std::array<int, 4> Angles = {0, 90, 180, 270};

} // namespace

CCameraFlipDlg::CCameraFlipDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraBaseDlg(state, parent)
{
    SetTemplateSize(180, 38);
    m_horizontal =
        AddControl(new QCheckBox(QStringLiteral("Horizontal")), IdHorizontal, 14, 12, 70, 12);
    m_vertical = AddControl(new QCheckBox(QStringLiteral("Vertical")), IdVertical, 96, 12, 70, 12);
    // clicked comes only from the user. The setChecked calls in ReadFlips and ShowFlips don't
    // raise it, so showing a state never writes it back to the camera.
    connect(m_horizontal, &QCheckBox::clicked, this, [this] { OnHorizontal(); });
    connect(m_vertical, &QCheckBox::clicked, this, [this] { OnVertical(); });
}

void CCameraFlipDlg::Refresh()
{
    // Without a camera both boxes are greyed but keep their last check, because ReadFlips then
    // returns at once.
    const bool on = hasCamera();
    EnableWindowThemed(m_horizontal, on);
    EnableWindowThemed(m_vertical, on);
    ReadFlips();
}

void CCameraFlipDlg::ReadFlips()
{
    if (!hasCamera())
        return;
    // A failed read leaves its box as it is.
    if (int32_t v = 0; Succeeded(camera()->get_VFlip(&v)))
        m_vertical->setChecked(v != 0);
    if (int32_t h = 0; Succeeded(camera()->get_HFlip(&h)))
        m_horizontal->setChecked(h != 0);
}

void CCameraFlipDlg::ShowFlips(bool horizontal, bool vertical)
{
    m_horizontal->setChecked(horizontal);
    m_vertical->setChecked(vertical);
}

void CCameraFlipDlg::OnVendorPropertyChanged(uint32_t)
{
    // The sam set keeps the horizontal flip in property 22 and the vertical one in 21.
    if (kind() != CameraKind::DirectShow || !(*state().vendorFlags & DirectShowVendorFlags::Sam))
        return;
    int32_t horizontal = 0, vertical = 0;
    const uint64_t handle = *state().captureHandle;
    // Both reads must succeed before either box changes, so the pair is shown together or not at
    // all; ReadFlips treats its two reads separately.
    if (tesvik_get_sam(handle, 22, &horizontal) >= 0 && tesvik_get_sam(handle, 21, &vertical) >= 0)
        ShowFlips(horizontal != 0, vertical != 0);
}

void CCameraFlipDlg::OnCameraStateChanged(bool, uint32_t bits)
{
    // For a video device a resize is the cue to read both flips again; other camera kinds ignore
    // state changes here.
    if (kind() == CameraKind::DirectShow && (bits & CameraStateFlags::VideoResized))
        ReadFlips();
}

void CCameraFlipDlg::Reload(int)
{
    Refresh();
    // Reload posts 0 where the click handlers post 1 for horizontal and 2 for vertical. It posts
    // for any camera kind, DirectShow included, and also without a camera.
    PaneServices().postToMainFrame(MsgLiveFlip, 0, 0);
}

void CCameraFlipDlg::OnHorizontal()
{
    if (!hasCamera())
        return;
    // The box has already toggled when clicked arrives, so isChecked() is the state the user asked
    // for.
    camera()->put_HFlip(m_horizontal->isChecked() ? 1 : 0);
    // A video device mirrors its own frames; the live view has nothing to follow.
    if (kind() != CameraKind::DirectShow)
        PaneServices().postToMainFrame(MsgLiveFlip, 1, 0);
}

void CCameraFlipDlg::OnVertical()
{
    if (!hasCamera())
        return;
    camera()->put_VFlip(m_vertical->isChecked() ? 1 : 0);
    if (kind() != CameraKind::DirectShow)
        PaneServices().postToMainFrame(MsgLiveFlip, 2, 0);
}

CCameraRotateDlg::CCameraRotateDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraBaseDlg(state, parent)
{
    SetTemplateSize(180, 70);
    // Listed in angle order, which is not the numeric order of the ids: 90 degrees is 1207 and 180
    // is 1206.
    const std::array<uint32_t, 4> ids = {IdAngle0, IdAngle90, IdAngle180, IdAngle270};
    for (size_t i = 0; i < 4; ++i) {
        // Two columns by two rows: i = 3 gives x = 14 + 82 = 96 and y = 12 + 24 = 36, so 270
        // degrees sits at the lower right.
        m_angles[i] = AddControl(new QRadioButton, ids[i], 14 + int(i % 2) * 82,
                                 12 + int(i / 2) * 24, 70, 12);
        const int angle = Angles[i];
        connect(m_angles[i], &QRadioButton::clicked, this, [this, angle] { OnAngle(angle); });
    }
}

void CCameraRotateDlg::Init(const QString& dialogName)
{
    const QString degree = i18n_string("ids_anglesym1");
    for (size_t i = 0; i < 4; ++i)
        m_angles[i]->setText(QString::number(Angles[i]) + degree);
    CCameraBaseDlg::Init(dialogName);
}

bool CCameraRotateDlg::sdkCamera() const
{
    return kind() == CameraKind::Sdk && camera();
}

// Uses camera() unchecked, so callers test sdkCamera() first. A failed read gives -1, which equals
// none of the four angles.
int32_t CCameraRotateDlg::ReadRotation() const
{
    int32_t angle = -1;
    if (!Succeeded(camera()->get_Option(CameraOption::Rotate, &angle)))
        return -1;
    return angle;
}

void CCameraRotateDlg::Refresh()
{
    const bool on = sdkCamera();
    for (QRadioButton* r : m_angles)
        EnableWindowThemed(r, on);
    if (!on)
        return;
    // When the read fails no entry matches and the radio buttons stay as they were.
    const int32_t angle = ReadRotation();
    for (size_t i = 0; i < 4; ++i)
        if (Angles[i] == angle)
            m_angles[i]->setChecked(true);
}

void CCameraRotateDlg::Reload(int)
{
    Refresh();
    if (sdkCamera())
        PaneServices().setLiveRotation(ReadRotation(), true);
}

void CCameraRotateDlg::OnAngle(int angle)
{
    // The angle goes to the pane's service rather than to the camera option directly. Reload uses
    // the same call with true as its second argument.
    if (sdkCamera())
        PaneServices().setLiveRotation(angle, false);
}

void CCameraRotateDlg::OnCameraStateChanged(bool, uint32_t bits)
{
    // Changes outside this mask leave the enabling of the buttons untouched.
    if (!sdkCamera() || !(bits & 0xE97))
        return;
    // Tested before the busy state, so a nonzero trigger sub mode greys all four angles even where
    // a half turn would be possible.
    if (PaneServices().triggerSubMode() != 0) {
        for (QRadioButton* r : m_angles)
            EnableWindowThemed(r, false);
        return;
    }
    if (stateFlags() & CameraStateFlags::BusyNoTimeLapse) {
        // Only angles that keep the image's width and height.
        const int32_t angle = ReadRotation();
        // At 90 degrees only 90 and 270 stay enabled, at 0 only 0 and 180. A failed read (-1)
        // counts as not quarter and leaves 0 and 180.
        const bool quarter = angle == 90 || angle == 270;
        EnableWindowThemed(m_angles[0], !quarter);
        EnableWindowThemed(m_angles[2], !quarter);
        EnableWindowThemed(m_angles[1], quarter);
        EnableWindowThemed(m_angles[3], quarter);
        return;
    }
    // Neither condition holds any more, so angles greyed by an earlier change come back.
    for (QRadioButton* r : m_angles)
        EnableWindowThemed(r, true);
}
