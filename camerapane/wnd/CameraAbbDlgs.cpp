// Black-balance panels: offsets read from and sent to the camera; the one-shot balance reports
// from a camera thread by a post to the panel.
#include "camerapane/wnd/CameraAbbDlgs.h"

#include "camerapane/CameraControl.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/WindowMessages.h"
#include "ui/widgets/VisualManagerDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

namespace {

// Shows the camera's black-balance offsets as sliders, three for an RGB panel or one otherwise,
// and sends changes back. Refresh sets the slider range from the pixel format and bit depth, then
// displays the camera's offsets; moving a slider writes a full set of three. A one-shot balance
// finishes on a camera thread, so its callback just posts a message and the panel's handler
// rereads the offsets. Display updates block slider signals, which keeps them from being written
// back.
enum : uint32_t {
    IdRed = 1451,
    IdGreen = 1452,
    IdBlue = 1453,
    IdRedText = 1454,
    IdGreenText = 1455,
    IdBlueText = 1456,
    IdBalance = 1566,
    IdDefaults = 1568,
};

constexpr uint32_t MsgAbbDone = 1027;

} // namespace

bool DeepPixelFormat(int32_t pixelFormat)
{
    return (pixelFormat >= 1 && pixelFormat <= 4) || pixelFormat == 10;
}

// The listed depths give 2^depth - 1, so 12 gives 4095. Another depth, or a format that is not
// deep, gives 255.
int32_t BlackBalanceMaximum(bool deepPixelFormat, int32_t maxBitDepth)
{
    if (!deepPixelFormat)
        return 255;
    switch (maxBitDepth) {
    case 10:
        return 1023;
    case 12:
        return 4095;
    case 14:
        return 16383;
    case 16:
        return 65535;
    default:
        return 255;
    }
}

CCameraAbbBaseDlg::CCameraAbbBaseDlg(const CameraStateRefs& state, bool rgb, QWidget* parent)
    : CCameraBaseDlg(state, parent), m_rgb(rgb)
{
    m_postTo = handle();
    const char* names[3] = {"Red:", "Green:", "Blue:"};
    const uint32_t ids[3] = {IdRed, IdGreen, IdBlue};
    const uint32_t texts[3] = {IdRedText, IdGreenText, IdBlueText};
    int y = 6;
    for (int c = 0; c < 3; ++c) {
        // The single slider uses slot 1; the other slots get no widget, so loops over the sliders
        // test for null.
        if (!rgb && c != 1)
            continue;
        AddControl(new QLabel(QString::fromLatin1(rgb ? names[c] : "Value:")), 0, 7, y, 60, 9);
        m_values[size_t(c)] = AddControl(new QLabel(QStringLiteral("0")), texts[c], 130, y, 43, 9);
        auto* s = new QSlider(Qt::Horizontal);
        s->setRange(0, 255);
        m_sliders[size_t(c)] = AddControl(s, ids[c], 7, y + 10, 166, 14);
        connect(s, &QSlider::valueChanged, this, [this, c] { OnMoved(c); });
        y += 28;
    }
    m_balance =
        AddControl(new QPushButton(QStringLiteral("Black Balance")), IdBalance, 7, y, 80, 14);
    m_defaults = AddControl(new QPushButton(QStringLiteral("Defaults")), IdDefaults, 93, y, 80, 14);
    SetTemplateSize(180, y + 20);
    AddAnchors({{IdRed, 2}, {IdGreen, 2}, {IdBlue, 2}});
    connect(m_balance, &QPushButton::clicked, this, [this] { OnBalance(); });
    connect(m_defaults, &QPushButton::clicked, this, [this] { OnDefaults(); });
    messages()->onMessage(MsgAbbDone, [this](WindowMessage&) {
        uint16_t offset[3] = {};
        if (kind() == CameraKind::Sdk && camera() && Succeeded(camera()->get_BlackBalance(offset)))
            Show(offset);
        return intptr_t(0);
    });
    // A panel ignores refreshes while the camera is in the other panel's colour mode.
    messages()->onMessage(MsgRefreshForFormat, [this](WindowMessage&) {
        if ((colorMode() != 0) == m_rgb)
            Refresh();
        return intptr_t(0);
    });
}

CCameraAbbBaseDlg::~CCameraAbbBaseDlg() = default;

bool CCameraAbbBaseDlg::active() const
{
    return kind() == CameraKind::Sdk && camera() && (colorMode() != 0) == m_rgb;
}

QString CCameraAbbBaseDlg::valueText(int channel) const
{
    const QLabel* l = m_values[size_t(channel)];
    return l ? l->text() : QString();
}

void CCameraAbbBaseDlg::Show(const uint16_t offset[3])
{
    for (int c = 0; c < 3; ++c) {
        QSlider* s = m_sliders[size_t(c)];
        if (!s)
            continue;
        // Without the blocker, setting the first slider would call OnMoved and send the camera a
        // mix of new and old offsets.
        const QSignalBlocker block(s);
        s->setValue(offset[c]);
        m_values[size_t(c)]->setText(QString::number(offset[c]));
    }
}

void CCameraAbbBaseDlg::Refresh()
{
    const bool on = active();
    for (QSlider* s : m_sliders)
        if (s)
            EnableWindowThemed(s, on);
    EnableWindowThemed(m_balance, on);
    EnableWindowThemed(m_defaults, on);
    int32_t maximum = 255;
    uint16_t offset[3] = {};
    // Offsets are read even when the colour mode makes active() false; they then show on disabled
    // controls.
    if (kind() == CameraKind::Sdk && camera()) {
        int32_t format = 0;
        const bool deep = Succeeded(camera()->get_Option(CameraOption::PixelFormat, &format)) &&
                          DeepPixelFormat(format);
        maximum = BlackBalanceMaximum(deep, camera()->get_MaxBitDepth());
        // A failed read shows zeros rather than whatever the call may have left in the array.
        if (!Succeeded(camera()->get_BlackBalance(offset)))
            offset[0] = offset[1] = offset[2] = 0;
    }
    // The range must be set before Show runs: QSlider clamps setValue, so 600 would stop at 255
    // under the initial range.
    for (QSlider* s : m_sliders)
        if (s) {
            const QSignalBlocker block(s);
            s->setRange(0, maximum);
        }
    Show(offset);
}

void CCameraAbbBaseDlg::OnMoved(int channel)
{
    if (kind() != CameraKind::Sdk || !camera())
        return;
    uint16_t offset[3] = {};
    if (m_rgb) {
        // The camera takes the three offsets together, so the two unmoved sliders are read as
        // well.
        for (int c = 0; c < 3; ++c)
            offset[c] = uint16_t(m_sliders[size_t(c)]->value());
        m_values[size_t(channel)]->setText(QString::number(offset[channel]));
    } else {
        const auto v = uint16_t(m_sliders[1]->value());
        offset[0] = offset[1] = offset[2] = v;
        m_values[1]->setText(QString::number(v));
    }
    camera()->put_BlackBalance(offset);
}

void CCameraAbbBaseDlg::AbbCallback(const uint16_t*, void* context)
{
    // Camera thread: a post to the panel, dropped when the panel is gone.
    PostMessage(WindowHandle{reinterpret_cast<uintptr_t>(context)}, MsgAbbDone, 0, 0);
}

void CCameraAbbBaseDlg::OnBalance()
{
    // The context is the window handle's number, not this, so a callback arriving after the panel
    // is gone never touches a deleted object.
    if (kind() == CameraKind::Sdk && camera())
        camera()->AbbOnce(&CCameraAbbBaseDlg::AbbCallback,
                          reinterpret_cast<void*>(uintptr_t(m_postTo.id)));
}

void CCameraAbbBaseDlg::OnDefaults()
{
    if (kind() != CameraKind::Sdk || !camera())
        return;
    const uint16_t zero[3] = {};
    camera()->put_BlackBalance(zero);
    // Show emits no slider signal, which is why the zeros are sent explicitly above.
    Show(zero);
}
