// Binning panel: the factor and method lists, read from and sent to the camera's BINNING.
#include "camerapane/wnd/CameraBinningDlg.h"

#include "camerapane/CameraControl.h"
#include "camerapane/wnd/CameraPaneServices.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/VisualManagerDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>

namespace {

enum : uint32_t {
    IdMethod = 1143,
    IdFactor = 1147,
};

constexpr int32_t AverageBit = 0x80;

} // namespace

// Averaging is marked only from factor 2 up: 3 with averaging gives 0x83, while 1 with averaging
// stays 1.
int32_t BinningValueOf(int32_t factor, bool average)
{
    return factor | (average && factor > 1 ? AverageBit : 0);
}

// Splits a camera value for the two lists: 0x83 gives factor 3 with averaging. A low part of 0 or
// of 9 to 15 has no list entry and falls back to 1.
BinningChoice BinningChoiceOf(int32_t value)
{
    BinningChoice c;
    c.factor = value & 0xF;
    if (c.factor < 1 || c.factor > 8)
        c.factor = 1;
    c.average = (value & AverageBit) != 0;
    return c;
}

CCameraBinningDlg::CCameraBinningDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraBaseDlg(state, parent)
{
    SetTemplateSize(180, 44);
    AddControl(new QLabel(QStringLiteral("Number:")), 0, 7, 8, 60, 9);
    m_factor = AddControl(new QComboBox, IdFactor, 70, 6, 100, 14);
    AddControl(new QLabel(QStringLiteral("Method:")), 0, 7, 26, 60, 9);
    m_method = AddControl(new QComboBox, IdMethod, 70, 24, 100, 14);
    // activated is sent only for a choice by the user, so filling the lists or showing a camera
    // value does not reach OnSelection.
    connect(m_factor, &QComboBox::activated, this, [this] { OnSelection(); });
    connect(m_method, &QComboBox::activated, this, [this] { OnSelection(); });
}

// The lists must be filled before the base Init, whose Refresh selects entries in them. Entry n -
// 1 stands for factor n.
void CCameraBinningDlg::Init(const QString& dialogName)
{
    const QString times = i18n_string(QStringLiteral("ids_mul"));
    for (int n = 1; n <= 8; ++n)
        m_factor->addItem(QStringLiteral("%1%2%3").arg(n).arg(times).arg(n));
    m_method->addItem(i18n_string(QStringLiteral("ids_sk")));
    m_method->addItem(i18n_string(QStringLiteral("ids_avg")));
    m_factor->setCurrentIndex(0);
    m_method->setCurrentIndex(0);
    CCameraBaseDlg::Init(dialogName);
}

bool CCameraBinningDlg::sdkCamera() const
{
    return kind() == CameraKind::Sdk && camera();
}

// Without an SDK camera, or when the read fails, the answer is 1, meaning no binning.
int32_t CCameraBinningDlg::ReadBinning() const
{
    int32_t value = 1;
    if (!sdkCamera() || !Succeeded(camera()->get_Option(CameraOption::Binning, &value)))
        return 1;
    return value;
}

void CCameraBinningDlg::Show(int32_t value)
{
    const BinningChoice c = BinningChoiceOf(value);
    const QSignalBlocker a(m_factor), b(m_method);
    m_factor->setCurrentIndex(c.factor - 1);
    m_method->setCurrentIndex(c.average ? 1 : 0);
}

void CCameraBinningDlg::Refresh()
{
    const bool on = sdkCamera();
    EnableWindowThemed(m_factor, on);
    EnableWindowThemed(m_method, on);
    if (on)
        Show(ReadBinning());
}

// Besides showing the value, passes the camera's binning on to the live view's service, with true
// as the second argument where a user's choice passes false.
void CCameraBinningDlg::Reload(int)
{
    Refresh();
    if (!sdkCamera())
        return;
    const BinningChoice c = BinningChoiceOf(ReadBinning());
    PaneServices().setLiveBinning(BinningValueOf(c.factor, c.average), true);
}

void CCameraBinningDlg::OnSelection()
{
    if (!sdkCamera())
        return;
    // An empty selection has index -1 and counts as factor 1.
    const int32_t factor = std::max(0, m_factor->currentIndex()) + 1;
    PaneServices().setLiveBinning(BinningValueOf(factor, m_method->currentIndex() == 1), false);
}

void CCameraBinningDlg::OnCameraStateChanged(bool, uint32_t bits)
{
    // Changes to other state bits cannot affect the factor list, so they are skipped.
    if (!sdkCamera() || !(bits & 0xE97))
        return;
    // The picture size stays while a recording, a still or a series needs it.
    EnableWindowThemed(m_factor, PaneServices().triggerRunState() == 0 &&
                                     !(stateFlags() & CameraStateFlags::BusyNoTimeLapse));
}
