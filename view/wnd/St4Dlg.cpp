// CSt4Dlg: ST4 guide pulses from the live window.
#include "view/wnd/St4Dlg.h"

#include "camerapane/SdkCompanionCalls.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"
#include "ui/widgets/WholeNumberSpinBox.h"
#include "video/St4Guide.h"
#include "view/ViewServices.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Sends timed guide pulses to the camera, one direction button per pulse. SendGuidePulse checks
// the duration, disables the direction buttons and starts the pulse; a timer polls the camera's
// state and enables them again once it is no longer 0. The camera is asked for through m_owner at
// each use instead of being kept, so a null answer has to be handled every time. The duration last
// sent is stored in the profile when the window is destroyed.
const QString DurationSection = QStringLiteral("Settings");
const QString DurationEntry = QStringLiteral("St4DlgDuration");

} // namespace

CSt4Dlg::CSt4Dlg(St4DlgOwner owner, QWidget* parent)
    : QDialog(parent), m_owner(std::move(owner)),
      m_duration(St4DurationFromProfile(
          ViewProfileInt(DurationSection, DurationEntry, int32_t(St4Guide::DefaultDuration))))
{
    setObjectName(QStringLiteral("IDD_ST4"));
    setWindowTitle(QStringLiteral("ST4"));
    // Closing the window deletes it, so it must be created with new, and the destructor's clean-up
    // runs at that point.
    setAttribute(Qt::WA_DeleteOnClose);
    const QStyle::StandardPixmap icons[4] = {QStyle::SP_ArrowUp, QStyle::SP_ArrowDown,
                                             QStyle::SP_ArrowLeft, QStyle::SP_ArrowRight};
    const char* names[4] = {"North", "South", "East", "West"};
    // The index is also the direction passed to Guide, so icons, names and m_buttons must keep the
    // same order: 0 is North, 3 is West.
    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton(style()->standardIcon(icons[i]), QString(), this);
        b->setObjectName(QString::fromLatin1(names[i]));
        b->setToolTip(QString::fromLatin1(names[i]));
        m_buttons[size_t(i)] = b;
        connect(b, &QPushButton::clicked, this, [this, i] { SendGuidePulse(uint32_t(i)); });
    }
    m_stop = new QPushButton(style()->standardIcon(QStyle::SP_MediaStop), QString(), this);
    m_stop->setObjectName(QStringLiteral("Stop"));
    m_stop->setToolTip(QStringLiteral("Stop"));
    connect(m_stop, &QPushButton::clicked, this, &CSt4Dlg::Stop);

    m_edit = new QLineEdit(QString::number(m_duration), this);
    m_edit->setObjectName(QStringLiteral("DurationEdit"));
    m_spin = new WholeNumberSpinBox(this);
    m_spin->setRange(int(St4Guide::MinDuration), int(St4Guide::MaxDuration));
    m_spin->setValue(int(m_duration));
    // The spin box is narrowed to a square with transparent text, so it serves as a pair of arrows
    // beside the edit field, which shows the number.
    m_spin->setFixedWidth(m_spin->sizeHint().height());
    m_spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    m_spin->setStyleSheet(QStringLiteral("QSpinBox { color: transparent; }"));
    // The value goes one way, from the arrows to the edit field, and SendGuidePulse reads only the
    // field.
    connect(m_spin, &QSpinBox::valueChanged, this,
            [this](int v) { m_edit->setText(QString::number(v)); });

    auto* grid = new QGridLayout;
    grid->addWidget(m_buttons[0], 0, 1);
    grid->addWidget(m_buttons[2], 1, 0);
    grid->addWidget(m_stop, 1, 1);
    grid->addWidget(m_buttons[3], 1, 2);
    grid->addWidget(m_buttons[1], 2, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Duration:"), this));
    row->addWidget(m_edit, 1);
    row->addWidget(m_spin);
    row->addWidget(new QLabel(QStringLiteral("ms"), this));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(row);
    i18n_dialog(this, "IDD_ST4");

    // A pulse may already be running when the window opens; the buttons then start disabled until
    // OnTimer sees it end.
    void* camera = m_owner.camera ? m_owner.camera() : nullptr;
    if (camera && SdkSt4Calls::State(camera) == 0)
        EnableDirections(false);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &CSt4Dlg::OnTimer);
    m_timer->start(100);
}

// The callbacks in m_owner are used here for the last time, so whatever they refer to must still
// exist when the window is destroyed.
CSt4Dlg::~CSt4Dlg()
{
    if (m_owner.setMessageFlag)
        m_owner.setMessageFlag(false);
    // A pulse must not outlive the window that started it.
    if (void* camera = m_owner.camera ? m_owner.camera() : nullptr)
        SdkSt4Calls::Guide(camera, St4Guide::Stop, 0);
    // m_duration changes only when a pulse is sent, so a number typed without sending one is not
    // stored.
    ViewWriteProfileInt(DurationSection, DurationEntry, int32_t(m_duration));
}

void CSt4Dlg::EnableDirections(bool on)
{
    for (QPushButton* b : m_buttons)
        b->setEnabled(on);
}

// Only ever enables; disabling is left to the constructor and SendGuidePulse. Without a camera the
// buttons keep their state.
void CSt4Dlg::OnTimer()
{
    void* camera = m_owner.camera ? m_owner.camera() : nullptr;
    if (camera && SdkSt4Calls::State(camera) != 0)
        EnableDirections(true);
}

// The duration is checked before the camera is looked up, so bad text is reported even with no
// camera.
void CSt4Dlg::SendGuidePulse(uint32_t direction)
{
    const std::optional<uint32_t> duration = ParseSt4Duration(m_edit->text());
    if (!duration) {
        m_edit->setFocus();
        m_edit->selectAll();
        // The flag is raised just for the time the message is open and has to be lowered again
        // before returning.
        if (m_owner.setMessageFlag)
            m_owner.setMessageFlag(true);
        ShowDialogMessage(
            this, MsgIcon::Exclamation,
            RefusedWholeNumberText(m_edit->text(), i18n_string(QStringLiteral("ids_intminmax"))
                                                       .arg(St4Guide::MinDuration)
                                                       .arg(St4Guide::MaxDuration)));
        if (m_owner.setMessageFlag)
            m_owner.setMessageFlag(false);
        return;
    }
    void* camera = m_owner.camera ? m_owner.camera() : nullptr;
    if (!camera)
        return;
    // Asks the camera again, since the buttons follow its state only at the 100 ms polls.
    const int32_t state = SdkSt4Calls::State(camera);
    if (state == 0)
        return; // a pulse is still running
    EnableDirections(false);
    m_duration = *duration;
    SdkSt4Calls::Guide(camera, direction, m_duration);
}

// Works during a pulse because EnableDirections leaves the stop button alone. The direction
// buttons are not enabled here but by the next poll that finds the camera idle.
void CSt4Dlg::Stop()
{
    if (void* camera = m_owner.camera ? m_owner.camera() : nullptr)
        SdkSt4Calls::Guide(camera, St4Guide::Stop, 0);
}
