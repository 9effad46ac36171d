// The exposure-time and gain dialogs: checks before anything is chosen, the field in error
// keeps the focus and the dialog stays open.
#include "camerapane/wnd/ExposureValueDialogs.h"

#include "camerapane/ExposureTimeText.h"
#include "camerapane/wnd/CameraBaseDlg.h"
#include "camerapane/wnd/UpDownControl.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "ui/widgets/DialogMessages.h"
#include "ui/widgets/FieldRefusal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace {

// Checks typed exposure times and gains, and hands a number back only once it has passed. Each
// constructor stores the current value in m_chosen, places the controls in dialog units and ties
// spin controls to the fields. Each accept parses the text: on an error it shows a message and
// returns without calling the base accept, which keeps the dialog open; otherwise it stores the
// result and closes. After a cancel, chosen() still gives the starting value. Times are whole
// microseconds inside and are converted only for display and parsing.
QString ExposureValueText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// Setting the parent hands ownership to it. A non-zero id becomes the object name in decimal,
// which Localise uses as its lookup key; a control with id 0 stays nameless and is never
// translated.
template <class T> T* Place(QWidget* parent, T* control, uint32_t id, int x, int y, int w, int h)
{
    control->setParent(parent);
    if (id != 0)
        control->setObjectName(QString::number(id));
    control->setGeometry(DialogUnitsX(x), DialogUnitsY(y), DialogUnitsX(w), DialogUnitsY(h));
    return control;
}

QLabel* Static(QWidget* parent, const QString& text, uint32_t id, int x, int y, int w, int h)
{
    return Place(parent, new QLabel(text), id, x, y, w, h);
}

// Offsets count from the right edge: at width 214, OK starts at 102 and Cancel at 157, ending at
// 207.
void AddButtons(QDialog* dialog, int width, int y)
{
    auto* ok = Place(dialog, new QPushButton(QStringLiteral("OK")), 1, width - 112, y, 50, 14);
    auto* cancel =
        Place(dialog, new QPushButton(QStringLiteral("Cancel")), 2, width - 57, y, 50, 14);
    ok->setDefault(true);
    // accept is virtual, so this connection runs the checks in the derived dialog's override.
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

// Finds only labels that are already children of the dialog, so it must run after they are placed.
// A missing translation keeps the label's text, and a missing caption falls back to the given
// title.
void Localise(QDialog* dialog, const char* name, const char* fallbackTitle)
{
    const QString dialogName = QString::fromLatin1(name);
    dialog->setWindowTitle(i18n_dialog_text(dialogName, QStringLiteral("caption"))
                               .value_or(QString::fromLatin1(fallbackTitle)));
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (!label->objectName().isEmpty())
            if (auto text = i18n_dialog_text(dialogName, label->objectName()))
                label->setText(*text);
}

// Focus moves first, so that the field in error has it once the message is closed. A null field
// shows the message alone.
void Refuse(QWidget* dialog, QLineEdit* field, const QString& text)
{
    if (field)
        field->setFocus();
    ShowDialogMessage(dialog, MsgIcon::Information, text);
}

QString OutOfRangeText(uint32_t minimum, uint32_t maximum)
{
    return ExposureValueText("ids_exptimeoutofrange")
        .arg(FormatExposureTime(minimum), FormatExposureTime(maximum));
}

// Always three decimals, one for each microsecond digit: 1500 becomes 1.500, with the decimal sign
// FormatDecimal writes.
QString Millis3(double microseconds)
{
    return FormatDecimal(microseconds / 1000.0, 3);
}

} // namespace

CExposureTimeDlg::CExposureTimeDlg(uint32_t minimum, uint32_t maximum, uint32_t current,
                                   QWidget* parent)
    : CVisualManagerDialog(parent), m_min(minimum), m_max(maximum), m_chosen(current)
{
    setFixedSize(DialogUnitsX(214), DialogUnitsY(94));
    m_edit = Place(this, new QLineEdit, 1039, 14, 30, 120, 14);
    m_spin = Place(this, new CUpDownControl, 1149, 134, 30, 10, 14);
    Static(this, QStringLiteral("ms"), 0, 150, 32, 20, 10);
    auto* range = Static(this, QString(), 1410, 14, 10, 190, 10);
    AddButtons(this, 214, 70);
    // Must come before the range text is set: that label has an id, so a translation could
    // overwrite the text.
    Localise(this, "IDD_EXPOSURETIME", "Exposure Time");

    m_spin->setRange(minimum, maximum);
    m_spin->setPosition(current);
    m_spin->setBuddy(m_edit, false);
    // The ends apart by the list separator: "[0,244; 2000,000]" under a decimal comma.
    range->setText(QStringLiteral("%1: [%2%3%4] ms")
                       .arg(ExposureValueText("ids_range"), Millis3(minimum),
                            WrittenListSeparator(), Millis3(maximum)));
    m_edit->setText(Millis3(current));
    // The spin control counts microseconds while the field shows milliseconds, so the text is
    // converted here: position 2500 is written as 2.500. Position 0 leaves the field alone.
    m_spin->onStep = [this](int64_t p) {
        if (p != 0)
            m_edit->setText(Millis3(double(p)));
    };
    // Keeps the spin position in line with typing, so that the next step starts from the typed
    // value. Messages are off because half-typed text is often empty or out of range; such text
    // leaves the position unchanged.
    connect(m_edit, &QLineEdit::textChanged, this, [this] {
        uint32_t value = 0;
        if (Parse(false, value))
            m_spin->setPosition(value);
    });
    ThemeChildControls(false);
}

// Writes value only when it returns true. The constructor's text handler calls it silently on each
// change, accept calls it with messages.
bool CExposureTimeDlg::Parse(bool messages, uint32_t& value)
{
    double millis = 0;
    switch (ParseDoubleText(m_edit->text(), millis)) {
    case NumberTextState::Empty:
        if (messages)
            Refuse(this, m_edit, ExposureValueText("ids_exptimeempty"));
        return false;
    case NumberTextState::Invalid:
        if (messages)
            Refuse(this, m_edit,
                   RefusedNumberText(m_edit->text(), ExposureValueText("ids_exptimeinvalid")));
        return false;
    case NumberTextState::Ok:
        break;
    }
    // Negative and oversized input is out of range, never wrapped into it.
    const double micros = std::trunc(millis * 1000.0);
    // Compared as doubles before the cast, because converting a double outside the target's range
    // is undefined. 5000000 ms is 5000000000 microseconds, more than uint32_t holds, and is
    // refused here. The negated form also refuses NaN, for which both comparisons are false.
    if (!(micros >= double(m_min) && micros <= double(m_max))) {
        if (messages)
            Refuse(this, m_edit, OutOfRangeText(m_min, m_max));
        return false;
    }
    value = uint32_t(micros);
    return true;
}

void CExposureTimeDlg::accept()
{
    // Parsed afresh from the text, so the field decides and not the spin position.
    uint32_t value = 0;
    if (!Parse(true, value))
        return;
    m_chosen = value;
    CVisualManagerDialog::accept();
}

CExposureTimeMinDlg::CExposureTimeMinDlg(uint32_t minimum, uint32_t maximum, uint32_t current,
                                         QWidget* parent)
    : CVisualManagerDialog(parent), m_min(minimum), m_max(maximum), m_chosen(current)
{
    setFixedSize(DialogUnitsX(235), DialogUnitsY(109));
    auto* range = Static(this, QString(), 1410, 14, 10, 200, 10);
    m_minutes = Place(this, new QLineEdit, 1433, 14, 30, 40, 14);
    auto* minutesSpin = Place(this, new CUpDownControl, 1430, 54, 30, 10, 14);
    Static(this, QStringLiteral("m"), 0, 66, 32, 8, 10);
    m_seconds = Place(this, new QLineEdit, 1434, 76, 30, 30, 14);
    auto* secondsSpin = Place(this, new CUpDownControl, 1431, 106, 30, 10, 14);
    Static(this, QStringLiteral("s"), 0, 118, 32, 8, 10);
    m_millis = Place(this, new QLineEdit, 1039, 128, 30, 30, 14);
    auto* millisSpin = Place(this, new CUpDownControl, 1149, 158, 30, 10, 14);
    Static(this, QStringLiteral("ms"), 0, 170, 32, 10, 10);
    m_micros = Place(this, new QLineEdit, 1435, 182, 30, 26, 14);
    auto* microsSpin = Place(this, new CUpDownControl, 1154, 208, 30, 10, 14);
    auto* us = Static(this, QStringLiteral("us"), 0, 220, 32, 12, 10);
    AddButtons(this, 235, 85);
    Localise(this, "IDD_EXPOSURETIME", "Exposure Time");
    // Set directly because this label has no id and Localise passes it over.
    us->setText(i18n_dlgtext(QStringLiteral("ids_us")));

    m_minutes->setMaxLength(6);
    m_seconds->setMaxLength(6);
    m_millis->setMaxLength(6);
    m_micros->setMaxLength(3);
    // Minutes span the whole range and the current value is split as it stands: a maximum
    // beyond an hour must not wrap to a few minutes.
    microsSpin->setRange(0, 999);
    millisSpin->setRange(0, 999);
    secondsSpin->setRange(0, 59);
    // A minute is 60000000 microseconds, so a maximum of 4000000000 allows 66 minutes.
    minutesSpin->setRange(0, maximum / 60000000u);
    range->setText(QStringLiteral("%1: [%2%3%4]")
                       .arg(ExposureValueText("ids_range"), FormatExposureTime(minimum),
                            WrittenListSeparator(), FormatExposureTime(maximum)));
    // The remainders peel off one unit at a time: 83456789 gives 1 minute, 23 seconds, 456
    // milliseconds and 789 microseconds. The operators % and / bind equally and run left to right,
    // so no brackets are needed.
    const uint32_t minutes = current / 60000000u;
    const uint32_t seconds = current % 60000000u / 1000000u;
    const uint32_t millis = current % 1000000u / 1000u;
    const uint32_t micros = current % 1000u;
    const std::pair<CUpDownControl*, QLineEdit*> pairs[] = {{minutesSpin, m_minutes},
                                                            {secondsSpin, m_seconds},
                                                            {millisSpin, m_millis},
                                                            {microsSpin, m_micros}};
    // Must keep the order of pairs, as the loop matches them by index.
    const uint32_t values[] = {minutes, seconds, millis, micros};
    for (int i = 0; i < 4; ++i) {
        pairs[i].first->setBuddy(pairs[i].second, true);
        pairs[i].first->setPosition(values[i]);
        pairs[i].second->setText(QString::number(values[i]));
    }
    ThemeChildControls(false);
}

void CExposureTimeMinDlg::accept()
{
    uint64_t micros = 0;
    // Only invalid text is refused, so an empty field passes; the same holds for the three fields
    // below. Microseconds are parsed as a whole number, the others may have decimals.
    if (ParseULongText(m_micros->text(), micros) == NumberTextState::Invalid) {
        Refuse(this, m_micros,
               RefusedWholeNumberText(m_micros->text(), ExposureValueText("ids_exptimeinvalid")));
        return;
    }
    double parts[3] = {0, 0, 0}; // milliseconds, minutes, seconds
    // Same order as parts. It also decides which field is reported when several are invalid:
    // milliseconds before minutes and seconds.
    QLineEdit* const fields[3] = {m_millis, m_minutes, m_seconds};
    for (int i = 0; i < 3; ++i)
        if (ParseDoubleText(fields[i]->text(), parts[i]) == NumberTextState::Invalid) {
            Refuse(this, fields[i],
                   RefusedNumberText(fields[i]->text(), ExposureValueText("ids_exptimeinvalid")));
            return;
        }
    // Typed parts are not held to 59 or 999; only the sum counts. 90 seconds, or 1.5 minutes, both
    // give 90000000. Summing in double keeps large entries from overflowing before the range
    // check.
    const double total = std::trunc(parts[1] * 60.0 * 1000.0 * 1000.0 + parts[2] * 1000.0 * 1000.0 +
                                    parts[0] * 1000.0 + double(micros));
    // The sum belongs to no single field, so the message is shown without moving the focus. As in
    // the milliseconds dialog, the check comes before the cast to uint32_t.
    if (!(total >= double(m_min) && total <= double(m_max))) {
        ShowDialogMessage(this, MsgIcon::Information, OutOfRangeText(m_min, m_max));
        return;
    }
    m_chosen = uint32_t(total);
    CVisualManagerDialog::accept();
}

CGainDlg::CGainDlg(uint16_t minimum, uint16_t maximum, uint16_t current, QWidget* parent)
    : CVisualManagerDialog(parent), m_min(minimum), m_max(maximum), m_chosen(current)
{
    setFixedSize(DialogUnitsX(214), DialogUnitsY(94));
    m_edit = Place(this, new QLineEdit, 1039, 14, 30, 120, 14);
    auto* spin = Place(this, new CUpDownControl, 1149, 134, 30, 10, 14);
    auto* range = Static(this, QString(), 1410, 14, 10, 190, 10);
    AddButtons(this, 214, 70);
    Localise(this, "IDD_GAIN", "Gain");
    spin->setRange(minimum, maximum);
    spin->setPosition(current);
    // No onStep is needed here, as the position and the text are the same whole number.
    spin->setBuddy(m_edit, true);
    // The ends apart by the list separator, as every range the pane shows.
    range->setText(QStringLiteral("%1: [%2%3%4]")
                       .arg(ExposureValueText("ids_range"), QString::number(minimum),
                            WrittenListSeparator(), QString::number(maximum)));
    m_edit->setText(QString::number(current));
    ThemeChildControls(false);
}

void CGainDlg::accept()
{
    // The gain is a whole number in the camera's range: the same word as every whole-number
    // field for anything else (the range for -3, nothing or letters).
    const QString typed = m_edit->text().trimmed();
    // An empty reply means the text is acceptable; anything else is the message to show.
    const QString why = WholeNumberRefusal(typed, m_min, m_max);
    if (!why.isEmpty()) {
        Refuse(this, m_edit, why);
        return;
    }
    // Relies on the check above: the parse result is dereferenced without a test, and the cast
    // keeps the value because m_max itself fits 16 bits.
    m_chosen = uint16_t(*ParseWholeNumber(typed));
    CVisualManagerDialog::accept();
}
