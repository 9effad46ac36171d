// CIoControlPage and CIoAdvancedPage: the camera's IO lines, its exposure-active signal, the
// software-trigger switch and the UART, read from the camera when shown and written on Apply.
#include "view/wnd/TriggerPages.h"

#include "camerapane/CameraControl.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "platform/win/RegistryProfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Both pages carry settings between their controls and the camera through IoControl, whose second
// argument picks the setting: a value is read with an odd number and written with the next even
// one, as 11 and 12 for the debouncer. OnInitDialog fills the controls before it connects their
// signals, and OnApply checks the typed text and writes. Choosing another line reads that line's
// settings again. The counter reset and the UART controls act at once instead of waiting for
// Apply, and the UART state is shared with the sheet through pointers in the context.
QString IoPageText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// The order of the keys matters, because callers send the row number to the camera as the value:
// the second inverter entry is written as 1.
QComboBox* List(QWidget* parent, std::initializer_list<const char*> keys)
{
    auto* c = new QComboBox(parent);
    for (const char* k : keys)
        c->addItem(IoPageText(k));
    return c;
}

// The camera option behind the shutter list: a value of 1 shows the second entry, anything else
// the first.
constexpr uint32_t OptionGlobalReset = 58;

} // namespace

// Only builds the controls. Values and signal connections wait for OnInitDialog, so the camera is
// not touched here.
CIoControlPage::CIoControlPage(TriggerSheetContext& context, QWidget* parent)
    : CTriggerPage(parent), m_ctx(context)
{
    m_line = new QComboBox(this);
    m_gpio = List(this, {"ids_ioctrlin", "ids_ioctrlout"});
    m_format = new QLabel(this);
    m_inverter = List(this, {"ids_no", "ids_yes"});
    m_activation = List(this, {"ids_ioctrlpo", "ids_ioctrlne"});
    m_debouncer = new QLineEdit(this);
    // Five characters hold 20000 but also 99999, so the length merely limits typing and ReadField
    // checks the range.
    m_debouncer->setMaxLength(5);
    m_triggerDelay = new QLineEdit(this);
    m_triggerDelay->setMaxLength(8);
    m_counterSource = List(this, {"ids_ioctrlii", "ids_ioctrlg0", "ids_ioctrlg1"});
    m_counter = new QLineEdit(this);
    m_counter->setMaxLength(4);
    m_counterReset = new QPushButton(QStringLiteral("Reset"), this);
    m_pwmSource = List(this, {"ids_ioctrlii", "ids_ioctrlg0", "ids_ioctrlg1"});
    m_outputMode = List(this, {"ids_ioctrlft", "ids_ioctrlea", "ids_ioctrlsb", "ids_ioctrluo"});
    m_strobeMode = List(this, {"ids_ioctrlpd", "ids_ioctrldl"});
    m_strobeDelay = new QLineEdit(this);
    m_strobeDelay->setMaxLength(8);
    m_strobeDuration = new QLineEdit(this);
    m_strobeDuration->setMaxLength(8);
    m_userValue = new QLineEdit(this);
    m_userValue->setMaxLength(1);
    const QString us = IoPageText("ids_us");
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Line:"), m_line);
    form->addRow(QStringLiteral("GPIO Mode:"), m_gpio);
    form->addRow(QStringLiteral("Format:"), m_format);
    form->addRow(QStringLiteral("Input Activation:"), m_activation);
    form->addRow(QStringLiteral("Debouncer Time:"), m_debouncer);
    // The limits shown in these labels are the ones OnApply passes to ReadField; change both
    // together.
    form->addRow(QString(), new QLabel(QStringLiteral("[0,%1]%2").arg(20000).arg(us), this));
    form->addRow(QStringLiteral("Trigger Delay:"), m_triggerDelay);
    form->addRow(QString(), new QLabel(QStringLiteral("[0,%1]%2").arg(5000000).arg(us), this));
    form->addRow(QStringLiteral("Counter Source:"), m_counterSource);
    auto* counterRow = new QHBoxLayout;
    counterRow->addWidget(m_counter);
    counterRow->addWidget(new QLabel(QStringLiteral("[1,1023]"), this));
    counterRow->addWidget(m_counterReset);
    form->addRow(QStringLiteral("Counter Value:"), counterRow);
    form->addRow(QStringLiteral("PWM Source:"), m_pwmSource);
    form->addRow(QStringLiteral("Output Inverter:"), m_inverter);
    form->addRow(QStringLiteral("Output Mode:"), m_outputMode);
    form->addRow(QStringLiteral("Strobe Delay Mode:"), m_strobeMode);
    form->addRow(QStringLiteral("Strobe Delay Time:"), m_strobeDelay);
    form->addRow(QStringLiteral("Strobe Duration:"), m_strobeDuration);
    form->addRow(QStringLiteral("User Value:"), m_userValue);
}

// Sets ok to false when there is no camera or the call fails. Callers that use the value without
// testing ok, as for the capability bits, get 0 when there is no camera.
int32_t CIoControlPage::Read(uint32_t line, uint32_t type, bool& ok) const
{
    int32_t v = 0;
    ok = m_ctx.camera && Succeeded(m_ctx.camera->IoControl(line, type, 0, &v));
    return v;
}

// Does nothing without a camera. The null last argument means that no value is read back.
void CIoControlPage::Write(uint32_t line, uint32_t type, int32_t value) const
{
    if (m_ctx.camera)
        m_ctx.camera->IoControl(line, type, value, nullptr);
}

void CIoControlPage::OnInitDialog()
{
    // The row number is used as the camera's line number, so these entries must keep their order:
    // rows 0 to 2 are present for every camera, and row 3 only when it has more than three lines.
    m_line->addItem(IoPageText("ids_ioctrlii"));
    m_line->addItem(IoPageText("ids_ioctrlio"));
    m_line->addItem(IoPageText("ids_ioctrlg0"));
    if (m_ctx.ioCount > 3)
        m_line->addItem(IoPageText("ids_ioctrlg1"));
    // Stays in place as the default if the camera does not report a strobe delay mode.
    m_strobeMode->setCurrentIndex(1);
    // Called by hand because adding the first item moved the list from -1 to row 0 before any
    // signal was connected.
    OnLineSelected();
    bool ok = false;
    const int32_t counter = Read(0, 21, ok);
    if (ok)
        m_counter->setText(QString::number(uint32_t(counter)));
    const int32_t pwm = Read(0, 29, ok);
    // A value outside the three entries is pulled to the nearest, so 5 selects row 2.
    if (ok)
        m_pwmSource->setCurrentIndex(std::clamp(pwm, 0, 2));
    const int32_t source = Read(0, 19, ok);
    if (ok)
        m_counterSource->setCurrentIndex(std::clamp(source, 0, 2));
    connect(m_line, &QComboBox::currentIndexChanged, this, &CIoControlPage::OnLineSelected);
    connect(m_gpio, &QComboBox::currentIndexChanged, this, &CIoControlPage::UpdateOutputControls);
    connect(m_outputMode, &QComboBox::currentIndexChanged, this,
            &CIoControlPage::UpdateOutputControls);
    // The reset goes to the camera when clicked and does not wait for Apply.
    connect(m_counterReset, &QPushButton::clicked, this, [this] { Write(0, 24, 0); });
}

void CIoControlPage::OnLineSelected()
{
    const uint32_t line = uint32_t(std::max(0, m_line->currentIndex()));
    bool ok = false;
    const int32_t caps = Read(line, 1, ok);
    // Bit 0 means that the line can be an input, bit 1 an output. With 3 the user may choose and
    // the current direction is read; 1 fixes the list at row 0, input, and 2 at row 1, output.
    if ((caps & 3) == 3) {
        m_gpio->setEnabled(true);
        const int32_t dir = Read(line, 3, ok);
        if (ok)
            m_gpio->setCurrentIndex(dir ? 1 : 0);
    } else {
        m_gpio->setCurrentIndex((caps & 1) ? 0 : 1);
        m_gpio->setEnabled(false);
    }
    m_format->setText(line < 2 ? IoPageText("ids_ioctrloc") : IoPageText("ids_ioctrltt"));
    // A failed read leaves the control's value alone. A good one is held to the rows the list has,
    // so it cannot deselect the list.
    const auto into = [&](uint32_t type, QComboBox* list) {
        const int32_t v = Read(line, type, ok);
        if (ok)
            list->setCurrentIndex(std::clamp(v, 0, list->count() - 1));
    };
    const auto intoEdit = [&](uint32_t type, QLineEdit* edit) {
        const int32_t v = Read(line, type, ok);
        if (ok)
            edit->setText(QString::number(uint32_t(v)));
    };
    into(9, m_activation);
    intoEdit(11, m_debouncer);
    intoEdit(15, m_triggerDelay);
    into(7, m_inverter);
    into(31, m_outputMode);
    into(33, m_strobeMode);
    intoEdit(35, m_strobeDelay);
    intoEdit(37, m_strobeDuration);
    intoEdit(39, m_userValue);
    // Comes last because the enabled states depend on the direction and output mode just loaded,
    // and a list whose index did not change sends no signal.
    UpdateOutputControls();
}

bool CIoControlPage::IsInputSelected() const
{
    const int line = m_line->currentIndex();
    return line == 0 || (line >= 2 && m_gpio->currentIndex() == 0);
}

void CIoControlPage::UpdateOutputControls()
{
    const bool input = IsInputSelected();
    const int mode = m_outputMode->currentIndex();
    // The strobe fields count only for an output in mode row 2, and the user value only in mode
    // row 3; OnApply writes them under the same conditions.
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_strobeMode, m_strobeDelay, m_strobeDuration})
        w->setEnabled(!input && mode == 2);
    m_userValue->setEnabled(!input && mode == 3);
    for (QWidget* w : std::initializer_list<QWidget*>{m_activation, m_debouncer, m_triggerDelay})
        w->setEnabled(input);
    m_inverter->setEnabled(!input);
    m_outputMode->setEnabled(!input);
}

// Returns false only for text that must stop the Apply, after moving the focus there and telling
// the user. An empty field returns true with has false, so the caller leaves the camera's value as
// it is. With a range of 1 to 1023, "0" is refused, "" is skipped and "12" gives has true and
// value 12.
bool CIoControlPage::ReadField(QLineEdit* edit, uint32_t max, uint32_t min, bool& has,
                               uint32_t& value)
{
    has = false;
    const QString t = edit->text().trimmed();
    if (t.isEmpty())
        return true;
    const std::optional<int64_t> read = ParseWholeNumber(t);
    // Negative numbers are refused before the cast to unsigned, which would turn -1 into a huge
    // value.
    if (!read || *read < 0) {
        edit->setFocus();
        TriggerPageMessage(this, RefusedWholeNumberText(t, IoPageText("ids_inputv")));
        return false;
    }
    // The comparison is made in 64 bits, so 4294967296 is out of range and does not wrap to 0.
    const uint64_t v = uint64_t(*read);
    if (v > max || v < min) {
        edit->setFocus();
        TriggerPageMessage(this, IoPageText("ids_outofrange"));
        return false;
    }
    has = true;
    value = uint32_t(v);
    return true;
}

// Handles the line chosen at the moment. Fields are checked and written one after another, so when
// one is refused the settings before it have already been sent.
bool CIoControlPage::OnApply()
{
    const uint32_t line = uint32_t(std::max(0, m_line->currentIndex()));
    bool ok = false;
    const int32_t caps = Read(line, 1, ok);
    bool output = false;
    if ((caps & 3) == 3) {
        // The direction is sent first, ahead of the settings that belong to it. A line with a
        // fixed direction needs no such write, and its capability bits decide the branch.
        Write(line, 4, m_gpio->currentIndex() != 0 ? 1 : 0);
        output = m_gpio->currentIndex() != 0;
    } else {
        output = (caps & 2) != 0;
    }
    bool has = false;
    uint32_t value = 0;
    if (output) {
        Write(line, 8, m_inverter->currentIndex());
        Write(line, 32, m_outputMode->currentIndex());
        // Only the fields of the chosen mode are checked, so odd text in a disabled field does not
        // hold up the Apply.
        if (m_outputMode->currentIndex() == 2) {
            if (!ReadField(m_strobeDuration, 5000000, 0, has, value))
                return false;
            if (has)
                Write(0, 38, int32_t(value));
            if (!ReadField(m_strobeDelay, 5000000, 0, has, value))
                return false;
            if (has)
                Write(0, 36, int32_t(value));
            Write(0, 34, m_strobeMode->currentIndex() != 0 ? 1 : 0);
        } else if (m_outputMode->currentIndex() == 3) {
            if (!ReadField(m_userValue, 9, 0, has, value))
                return false;
            if (has)
                Write(0, 40, int32_t(value));
        }
    } else {
        Write(line, 10, m_activation->currentIndex() != 0 ? 1 : 0);
        if (!ReadField(m_debouncer, 20000, 0, has, value))
            return false;
        if (has)
            Write(line, 12, int32_t(value));
        if (!ReadField(m_triggerDelay, 5000000, 0, has, value))
            return false;
        if (has)
            Write(0, 16, int32_t(value));
    }
    // The counter and the two source lists are applied for inputs and outputs alike. The lower
    // limit here is 1, not 0.
    if (!ReadField(m_counter, 1023, 1, has, value))
        return false;
    if (has)
        Write(0, 22, int32_t(value));
    Write(line, 30, m_pwmSource->currentIndex());
    Write(line, 20, m_counterSource->currentIndex());
    return true;
}

CIoAdvancedPage::CIoAdvancedPage(TriggerSheetContext& context, QWidget* parent)
    : CTriggerPage(parent), m_ctx(context)
{
    m_shutter = List(this, {"ids_rosh", "ids_globalrs"});
    m_expActive = List(this, {"ids_expactive0", "ids_expactive1"});
    m_startLine = new QLineEdit(this);
    m_endLine = new QLineEdit(this);
    m_mix = new QCheckBox(QStringLiteral("Always enable software trigger"), this);
    m_uart = new QCheckBox(QStringLiteral("Enable"), this);
    m_baud = new QComboBox(this);
    // The row number is what goes to the camera and the profile, so row 4 stands for 115200. A new
    // rate belongs at the end, and the limit of 4 used when loading and in OnBaudRateChanged must
    // follow.
    m_baud->addItems({QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"),
                      QStringLiteral("57600"), QStringLiteral("115200")});
    m_lineMode = new QComboBox(this);
    m_lineMode->addItems(
        {QStringLiteral("TX(GPIO_0)/RX(GPIO_1)"), QStringLiteral("TX(GPIO_1)/RX(GPIO_0)")});
    m_tx = new QLineEdit(this);
    m_tx->setMaxLength(4);
    m_send = new QPushButton(QStringLiteral("Send"), this);
    m_recv = new QPushButton(QStringLiteral("Recv"), this);
    m_rx = new QLineEdit(this);
    m_rx->setReadOnly(true);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Shutter mode:"), m_shutter);
    form->addRow(QStringLiteral("Exposure active mode:"), m_expActive);
    form->addRow(QStringLiteral("Exposure start line:"), m_startLine);
    form->addRow(QStringLiteral("Exposure end line:"), m_endLine);
    form->addRow(m_mix);
    form->addRow(QStringLiteral("UART:"), m_uart);
    form->addRow(QStringLiteral("Baud Rate:"), m_baud);
    form->addRow(QStringLiteral("Line Mode:"), m_lineMode);
    auto* tx = new QHBoxLayout;
    tx->addWidget(m_tx);
    tx->addWidget(m_send);
    form->addRow(QStringLiteral("Tx:"), tx);
    auto* rx = new QHBoxLayout;
    rx->addWidget(m_rx);
    rx->addWidget(m_recv);
    form->addRow(QStringLiteral("Rx:"), rx);
}

void CIoAdvancedPage::OnInitDialog()
{
    CameraControl* c = m_ctx.camera;
    if (m_ctx.globalResetSupported && c) {
        // Starts at 0, so if the read sets nothing the first shutter entry is shown.
        int32_t v = 0;
        c->get_Option(OptionGlobalReset, &v);
        m_shutter->setCurrentIndex(v == 1 ? 1 : 0);
    } else {
        m_shutter->setEnabled(false);
    }
    if (m_ctx.ioControl47Supported && c) {
        int32_t v = 0;
        if (Succeeded(c->IoControl(0, 47, 0, &v)))
            m_expActive->setCurrentIndex(v ? 1 : 0);
        if (Succeeded(c->IoControl(0, 49, 0, &v)))
            m_startLine->setText(QString::number(v));
        if (Succeeded(c->IoControl(0, 51, 0, &v)))
            m_endLine->setText(QString::number(v));
        // Limits typing to as many digits as the image height has: 1080 allows four characters,
        // and a height of 0 or less allows one.
        const int digits = int(QString::number(std::max(0, m_ctx.videoHeight)).size());
        m_startLine->setMaxLength(digits);
        m_endLine->setMaxLength(digits);
    } else {
        m_expActive->setEnabled(false);
        m_startLine->setText(QStringLiteral("0"));
        m_endLine->setText(QStringLiteral("0"));
    }
    // Called by hand because the list's signal is connected only further down.
    UpdateExposureLineControls();
    const RegistryProfile* p = m_ctx.profile;
    m_mix->setChecked(p && p->getInt(QStringLiteral("Settings"), QStringLiteral("TriggerMix"), 0));
    // The UART pointers in the context may be null; a missing one counts as off, or as row 0 for
    // the two lists.
    const bool uart = m_ctx.uartEnable && *m_ctx.uartEnable;
    m_uart->setChecked(uart);
    // The baud rate and line mode lists stay enabled while the UART is off, so they can be set
    // before it is switched on.
    for (QWidget* w : std::initializer_list<QWidget*>{m_tx, m_send, m_recv})
        w->setEnabled(uart);
    m_baud->setCurrentIndex(m_ctx.uartBaudrate ? std::min<int>(*m_ctx.uartBaudrate, 4) : 0);
    m_lineMode->setCurrentIndex(m_ctx.uartLinemode && *m_ctx.uartLinemode ? 1 : 0);
    // Showing the page already sends the shared UART state, so that the camera matches what the
    // controls display.
    if (c) {
        c->IoControl(0, 42, uart ? 1 : 0, nullptr);
        c->IoControl(0, 44, m_baud->currentIndex(), nullptr);
        c->IoControl(0, 46, m_lineMode->currentIndex(), nullptr);
    }
    connect(m_expActive, &QComboBox::currentIndexChanged, this,
            &CIoAdvancedPage::UpdateExposureLineControls);
    // The clicked signal comes from the user's action only, so setting the box from code does not
    // run the handler.
    connect(m_uart, &QCheckBox::clicked, this, &CIoAdvancedPage::OnUartEnable);
    connect(m_baud, &QComboBox::currentIndexChanged, this, &CIoAdvancedPage::OnBaudRateChanged);
    connect(m_lineMode, &QComboBox::currentIndexChanged, this, &CIoAdvancedPage::OnLineModeChanged);
    connect(m_send, &QPushButton::clicked, this, &CIoAdvancedPage::OnUartSend);
    connect(m_recv, &QPushButton::clicked, this, &CIoAdvancedPage::OnUartReceive);
}

// The two line numbers can be edited only with the first exposure entry, which is also the only
// case in which OnApply writes them.
void CIoAdvancedPage::UpdateExposureLineControls()
{
    const bool on = m_ctx.ioControl47Supported && m_expActive->currentIndex() == 0;
    m_startLine->setEnabled(on);
    m_endLine->setEnabled(on);
}

bool CIoAdvancedPage::OnApply()
{
    CameraControl* c = m_ctx.camera;
    if (m_ctx.ioControl47Supported && c) {
        const int entry = m_expActive->currentIndex();
        if (entry == 0) {
            // Both numbers are checked before either is sent, so a refused one leaves the camera's
            // pair as it was.
            uint32_t lines[2] = {0, 0};
            QLineEdit* const edits[2] = {m_startLine, m_endLine};
            for (int i = 0; i < 2; ++i) {
                const std::optional<int64_t> read = ParseWholeNumber(edits[i]->text());
                // The upper limit is the largest value the cast below can hold; 4294967296 would
                // otherwise become 0.
                if (!read || *read < 0 || *read > UINT32_MAX) {
                    edits[i]->setFocus();
                    TriggerPageMessage(
                        this, RefusedWholeNumberText(edits[i]->text(), IoPageText("ids_inputv")));
                    return false;
                }
                lines[i] = uint32_t(*read);
            }
            c->IoControl(0, 50, int32_t(lines[0]), nullptr);
            c->IoControl(0, 52, int32_t(lines[1]), nullptr);
        }
        // The mode is sent after the line numbers, so they are already set when the first entry
        // takes effect.
        c->IoControl(0, 48, entry, nullptr);
    }
    const RegistryProfile* p = m_ctx.profile;
    const bool before =
        p && p->getInt(QStringLiteral("Settings"), QStringLiteral("TriggerMix"), 0) != 0;
    // Stores and reports the switch only when it differs from the stored state. Without a profile
    // that state counts as off, so a ticked box still runs the callback.
    if (m_mix->isChecked() != before) {
        if (p)
            p->writeInt(QStringLiteral("Settings"), QStringLiteral("TriggerMix"),
                        m_mix->isChecked() ? 1 : 0);
        // Runs after the write, so a callback that reads the profile finds the new value.
        if (m_ctx.triggerMixChanged)
            m_ctx.triggerMixChanged();
    }
    if (m_ctx.globalResetSupported && c)
        c->put_Option(OptionGlobalReset, m_shutter->currentIndex());
    return true;
}

void CIoAdvancedPage::OnUartEnable()
{
    const bool on = m_uart->isChecked();
    // Acts only on a real change of the shared flag. The flag has to be set before the two calls
    // below, since both handlers test it.
    if (m_ctx.uartEnable && (*m_ctx.uartEnable != 0) != on) {
        *m_ctx.uartEnable = on ? 1 : 0;
        if (m_ctx.profile)
            m_ctx.profile->writeInt(QStringLiteral("Settings"), QStringLiteral("UartEnable"),
                                    on ? 1 : 0);
        if (m_ctx.camera)
            m_ctx.camera->IoControl(0, 42, on ? 1 : 0, nullptr);
    }
    // These handlers ignore changes while the UART is off, so choices made in that time are stored
    // and sent here when it is switched on. When it is switched off they return at once.
    OnBaudRateChanged();
    OnLineModeChanged();
    for (QWidget* w : std::initializer_list<QWidget*>{m_tx, m_send, m_recv})
        w->setEnabled(on);
}

// Puts the chosen row in the shared state, the profile and the camera, skipping whichever is
// absent. While the UART is off nothing is kept, and OnUartEnable calls again later.
void CIoAdvancedPage::OnBaudRateChanged()
{
    if (!m_ctx.uartEnable || !*m_ctx.uartEnable)
        return;
    // A list without a selection gives -1, which becomes row 0; the result also fits the shared
    // byte.
    const int index = std::clamp(m_baud->currentIndex(), 0, 4);
    if (m_ctx.uartBaudrate)
        *m_ctx.uartBaudrate = uint8_t(index);
    if (m_ctx.profile)
        m_ctx.profile->writeInt(QStringLiteral("Settings"), QStringLiteral("UartBaudrate"), index);
    if (m_ctx.camera)
        m_ctx.camera->IoControl(0, 44, index, nullptr);
}

// Follows the same path as the baud rate, with the same test of the UART flag. Any row but the
// second is taken as 0.
void CIoAdvancedPage::OnLineModeChanged()
{
    if (!m_ctx.uartEnable || !*m_ctx.uartEnable)
        return;
    const int mode = m_lineMode->currentIndex() == 1 ? 1 : 0;
    if (m_ctx.uartLinemode)
        *m_ctx.uartLinemode = uint8_t(mode);
    if (m_ctx.profile)
        m_ctx.profile->writeInt(QStringLiteral("Settings"), QStringLiteral("UartLinemode"), mode);
    if (m_ctx.camera)
        m_ctx.camera->IoControl(0, 46, mode, nullptr);
}

void CIoAdvancedPage::OnUartSend()
{
    const QString t = m_tx->text().trimmed();
    // An empty field is not refused: it sends a zero byte.
    uint32_t value = 0;
    if (!t.isEmpty()) {
        bool ok = false;
        // The text is read as hexadecimal, so "10" means 16 and "1F" means 31; text that is not a
        // hexadecimal number is refused.
        value = t.toUInt(&ok, 16);
        if (!ok) {
            m_tx->setFocus();
            TriggerPageMessage(this, IoPageText("ids_inputv"));
            return;
        }
    }
    // One byte is sent for each click. The field has room for four digits, of which the low byte
    // counts: "1FF" sends FF.
    const uint8_t byte = uint8_t(value & 0xFF);
    if (m_ctx.writeUart)
        m_ctx.writeUart(&byte, 1);
}

void CIoAdvancedPage::OnUartReceive()
{
    if (!m_ctx.readUart)
        return;
    // Asks for two bytes at a time, the first taken as the low one: 34 and then 12 are shown as
    // "1234".
    uint8_t buffer[2] = {0, 0};
    const int32_t n = m_ctx.readUart(buffer, 2);
    // With any other result the returned number is shown in place of data, as eight hexadecimal
    // digits: 1 gives "00000001" and -1 gives "ffffffff". The width tells the two cases apart.
    if (n == 2)
        m_rx->setText(QStringLiteral("%1").arg(uint32_t(buffer[0] | buffer[1] << 8), 4, 16,
                                               QLatin1Char('0')));
    else
        m_rx->setText(QStringLiteral("%1").arg(uint32_t(n), 8, 16, QLatin1Char('0')));
}
