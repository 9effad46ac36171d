// The factory-mode and vendor-request dialogs.
#include "app/EngineeringDlgs.h"

#include "app/VendorRequestText.h"
#include "camerapane/CameraControl.h"
#include "platform/i18n/I18n.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/win/MessageBoxFlags.h"
#include "ui/widgets/WholeNumberSpinBox.h"
#include "view/ViewServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Shared by the whole process and held in memory only. CSecretDlg::accept is the one place that
// writes it, so a cancelled dialog leaves it alone.
bool g_factoryModeDisabled = true;

} // namespace

bool FactoryModeEnabled()
{
    return !g_factoryModeDisabled;
}

// Fills the controls from the current state: the file's own flag, the capture library's frame rate
// and the SDK flags. Nothing is written back until accept(). Widgets created without a parent are
// taken over by the dialog through its layouts.
CSecretDlg::CSecretDlg(SecretDlgHooks hooks, QWidget* parent)
    : QDialog(parent), m_hooks(std::move(hooks)),
      m_disable(new QRadioButton(QStringLiteral("Disable"))),
      m_enable(new QRadioButton(QStringLiteral("Enable"))), m_frameRate(new WholeNumberSpinBox),
      m_ipp(new QCheckBox(QStringLiteral("IPP"))), m_simd(new QCheckBox(QStringLiteral("SIMD")))
{
    setObjectName(QStringLiteral("Secret"));
    setWindowTitle(QStringLiteral("Secret"));
    auto* group = new QGroupBox(QStringLiteral("Factory Mode"));
    auto* radios = new QVBoxLayout(group);
    radios->addWidget(m_disable);
    radios->addWidget(m_enable);
    (g_factoryModeDisabled ? m_disable : m_enable)->setChecked(true);

    m_frameRate->setRange(1, 10000);
    // An empty field or 0 passes 0 to the capture library, so the edit may hold it.
    m_frameRate->setMinimum(0);
    m_frameRate->setValue(tesvik_get_framerate());
    // Five characters are enough for the largest value, 10000.
    frameRateEdit()->setMaxLength(5);

    // Without the hook the flags read as 0 and both boxes start clear.
    const int32_t flags = m_hooks.getSdkPrivateFlag ? m_hooks.getSdkPrivateFlag() : 0;
    // Each box shows one bit: flags of 0x6000 tick both, 0x2000 ticks IPP alone.
    m_ipp->setChecked(flags & SdkFlagIpp);
    m_simd->setChecked(flags & SdkFlagSimd);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Frame rate (%):"), m_frameRate);
    auto* checks = new QHBoxLayout;
    checks->addWidget(m_ipp);
    checks->addWidget(m_simd);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(form);
    layout->addLayout(checks);
    layout->addWidget(buttons);
}

QLineEdit* CSecretDlg::frameRateEdit() const
{
    // QAbstractSpinBox keeps its lineEdit() protected, so the edit is looked up as a child widget
    // instead.
    return m_frameRate->findChild<QLineEdit*>();
}

// The typed rate is checked first and the settings are changed afterwards, so a refused number
// leaves everything as it was and the dialog open.
void CSecretDlg::accept()
{
    // An empty field passes 0; a number with a separator or an exponent is refused with a word
    // before anything is set.
    int rate = 0;
    // An empty or blank field skips the spin box altogether and leaves rate at 0; value() would
    // return the last number it held.
    if (!frameRateEdit()->text().trimmed().isEmpty()) {
        if (!m_frameRate->CommitTypedText())
            return;
        rate = m_frameRate->value();
    }
    // From here on FactoryModeEnabled() reports the new state, before the libraries are told.
    g_factoryModeDisabled = m_disable->isChecked();
    const bool factory = !g_factoryModeDisabled;
    tesvik_factorymode(factory ? 1 : 0);
    // The mask is 0x20 in both cases and only the value changes, so switching off is sent as value
    // 0 rather than left out.
    if (m_hooks.putNetworkPrivateFlag)
        m_hooks.putNetworkPrivateFlag(factory ? NetworkFlagFactory : 0, NetworkFlagFactory);
    if (m_hooks.putSdkPrivateFlag) {
        // Each box goes out in a call of its own with its own mask, so that clearing one does not
        // say anything about the other's bit.
        m_hooks.putSdkPrivateFlag(m_ipp->isChecked() ? SdkFlagIpp : 0, SdkFlagIpp);
        m_hooks.putSdkPrivateFlag(m_simd->isChecked() ? SdkFlagSimd : 0, SdkFlagSimd);
    }
    tesvik_set_framerate(rate);
    QDialog::accept();
}

// Takes two callbacks rather than a camera: the live camera can change while the dialog is open,
// so accept() asks for it at each Send.
CVenReqDlg::CVenReqDlg(std::function<std::shared_ptr<CameraControl>()> camera,
                       std::function<bool()> confirmWrite, QWidget* parent)
    : QDialog(parent), m_camera(std::move(camera)), m_confirmWrite(std::move(confirmWrite)),
      m_request(new QLineEdit), m_direction(new QComboBox), m_index(new QLineEdit),
      m_value(new QLineEdit), m_length(new QLineEdit), m_buffer(new QLineEdit),
      m_result(new QLabel(QStringLiteral("RESULT:"))),
      m_obscure(new QCheckBox(QStringLiteral("Obscure")))
{
    setObjectName(QStringLiteral("VenReq"));
    setWindowTitle(QStringLiteral("VenReq"));
    // The order is part of the request: accept() passes the list index on as the direction, 0 for
    // write and 1 for read.
    m_direction->addItems(
        {QStringLiteral("Write (host to device)"), QStringLiteral("Read (device to host)")});
    m_direction->setCurrentIndex(0);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Request:"), m_request);
    form->addRow(QStringLiteral("Direction:"), m_direction);
    form->addRow(QStringLiteral("Index:"), m_index);
    form->addRow(QStringLiteral("Value:"), m_value);
    form->addRow(QStringLiteral("Length:"), m_length);
    form->addRow(QStringLiteral("Buffer:"), m_buffer);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Send"));
    // QDialog::accept is virtual, so this connection reaches the override below and Send runs the
    // request.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_result);
    layout->addWidget(m_obscure);
    layout->addWidget(buttons);
    resize(560, sizeHint().height());
}

// Moves the focus first, so that the user is back in the faulty field when the message closes.
// Returning void lets accept() leave with "return Refuse(...)".
void CVenReqDlg::Refuse(QLineEdit* field)
{
    field->setFocus();
    ViewMessageBox(i18n_string(QStringLiteral("ids_inputv")), MsgBox::IconInformation, this);
}

// Checks the fields, sends one request and shows its result. The base class accept() is not called
// on any path, which is what keeps the dialog open for the next request.
void CVenReqDlg::accept()
{
    // The shared pointer is held to the end of the function, so the camera object outlives the
    // confirmation question and the request.
    const std::shared_ptr<CameraControl> camera = m_camera ? m_camera() : nullptr;
    if (!camera)
        return;
    const int32_t obscure = m_obscure->isChecked() ? 1 : 0;
    const int32_t direction = m_direction->currentIndex();
    // Fields are parsed one at a time and the first bad one ends the Send, so one message appears
    // even when several fields are wrong.
    const auto request = ParseHex16(m_request->text());
    if (!request)
        return Refuse(m_request);
    const auto value = ParseHex16(m_value->text());
    if (!value)
        return Refuse(m_value);
    const auto index = ParseHex16(m_index->text());
    if (!index)
        return Refuse(m_index);
    const auto length = ParseRequestLength(m_length->text());
    if (!length)
        return Refuse(m_length);

    uint32_t transferred = 0;
    int32_t hr;
    if (direction != 0) {
        // Sized and zeroed from the requested length. For length 0 the vector is empty and a null
        // pointer is passed instead.
        std::vector<uint8_t> buffer(*length, 0);
        // Only the low byte of the request is sent: 0x1A5 goes out as 0xA5.
        hr = camera->VenReq(obscure, *request & 0xFF, direction, *index, *value,
                            buffer.empty() ? nullptr : buffer.data(), int32_t(*length),
                            &transferred);
        if (hr >= 0) {
            // The count comes back from the camera call; capping it at the buffer's size keeps
            // RequestBufferText from reading past the end.
            transferred = std::min<uint32_t>(transferred, *length);
            // Overwrites the typed length with the hexadecimal count received: 18 bytes show as
            // 12. The next Send parses this field again, so it uses the new number unless the user
            // retypes it.
            m_length->setText(QString::number(transferred, 16));
            m_buffer->setText(RequestBufferText(buffer.data(), transferred));
        } else {
            // Data from an earlier read would otherwise look like the answer to the failed one.
            m_buffer->clear();
        }
    } else {
        // Data sent to the camera may land in its non-volatile memory.
        if (m_confirmWrite && !m_confirmWrite())
            return;
        // The buffer text is parsed only after the user has agreed; declining returns above with
        // nothing sent.
        std::vector<uint8_t> buffer = ParseRequestBuffer(m_buffer->text(), *length);
        hr = camera->VenReq(obscure, *request & 0xFF, direction, *index, *value,
                            buffer.empty() ? nullptr : buffer.data(), int32_t(*length),
                            &transferred);
    }
    // Reached only when a request was sent, so after a refused field or a declined write the label
    // still shows the earlier result.
    m_result->setText(RequestResultText(hr));
}
