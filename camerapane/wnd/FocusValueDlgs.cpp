// The focus value dialogs: each checks its text with the shared focus parsing before it
// closes.
#include "camerapane/wnd/FocusValueDlgs.h"

#include "camerapane/FocusValues.h"
#include "camerapane/wnd/CameraBaseDlg.h"
#include "camerapane/wnd/UpDownControl.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "ui/widgets/DialogMessages.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Builds three small modal value editors from one shared layout and puts their input through one
// refusal path. Build creates the edit and the buttons, and OK leads to the dialog's own accept().
// There the text is parsed against the range given at construction, and Take decides whether the
// dialog may close. The stored value changes only after a successful parse, so a cancelled dialog
// still reports the value it was opened with.
template <class T>
T* PlaceFocusControl(QWidget* parent, T* control, uint32_t id, int x, int y, int w, int h)
{
    control->setParent(parent);
    // Id 0 marks a control that nothing looks up by name, such as the unit label; it gets no
    // object name.
    if (id != 0)
        control->setObjectName(QString::number(id));
    control->setGeometry(DialogUnitsX(x), DialogUnitsY(y), DialogUnitsX(w), DialogUnitsY(h));
    return control;
}

// The edit, an optional unit label, OK and Cancel; the dialog localised by its layout name.
QLineEdit* Build(QDialog* dialog, const char* layout, const char* title, const QString& unit)
{
    dialog->setFixedSize(DialogUnitsX(150), DialogUnitsY(62));
    auto* edit = PlaceFocusControl(dialog, new QLineEdit, 1039, 14, 14, 90, 14);
    // Without a unit the space right of the edit stays free; CAf2Dlg puts its up-down arrows
    // there.
    if (!unit.isEmpty())
        PlaceFocusControl(dialog, new QLabel(unit), 0, 108, 16, 28, 10);
    auto* ok = PlaceFocusControl(dialog, new QPushButton(QStringLiteral("OK")), 1, 38, 40, 50, 14);
    auto* cancel =
        PlaceFocusControl(dialog, new QPushButton(QStringLiteral("Cancel")), 2, 93, 40, 50, 14);
    ok->setDefault(true);
    // accept() is virtual, so the click reaches the derived dialog's check although the connection
    // names QDialog::accept.
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    const QString name = QString::fromLatin1(layout);
    dialog->setWindowTitle(
        i18n_dialog_text(name, QStringLiteral("caption")).value_or(QString::fromLatin1(title)));
    return edit;
}

// True when the input was taken; otherwise the user is told why and the edit keeps focus.
bool Take(QWidget* dialog, QLineEdit* edit, const FocusInput& in)
{
    if (in.ok)
        return true;
    // Focus is set before the message is shown, so the user is back in the edit once it is
    // dismissed.
    edit->setFocus();
    // A decimal refused only for a point that could be a thousands mark says so.
    const QString text = i18n_string(in.errorKey);
    ShowDialogMessage(dialog, MsgIcon::Information,
                      in.errorKey == u"ids_inputv" ? RefusedNumberText(edit->text(), text) : text);
    return false;
}

} // namespace

CAf1Dlg::CAf1Dlg(int32_t maximum, int32_t minimum, int32_t value, const QString& text,
                 QWidget* parent)
    : CVisualManagerDialog(parent), m_max(maximum), m_min(minimum), m_value(value), m_text(text)
{
    m_edit = Build(this, "IDD_AF", "Position", QStringLiteral("mm"));
    m_edit->setText(text);
    ThemeChildControls(false);
}

void CAf1Dlg::accept()
{
    const FocusInput in = ParseMillimetres(m_edit->text(), m_min, m_max);
    if (!Take(this, m_edit, in))
        return;
    m_value = in.value;
    // The text is rebuilt from the parsed value instead of keeping what was typed: an entry of 2.5
    // is 2500 micrometres and reads back as "2.50mm".
    m_text = MillimetreText(in.value);
    CVisualManagerDialog::accept();
}

CAf2Dlg::CAf2Dlg(int32_t maximum, int32_t minimum, int32_t value, QWidget* parent)
    : CVisualManagerDialog(parent), m_max(maximum), m_min(minimum), m_value(value)
{
    m_edit = Build(this, "IDD_AF", "Position", QString());
    m_spin = PlaceFocusControl(this, new CUpDownControl, 1149, 104, 14, 10, 14);
    // The range comes before the position, because setPosition clamps to the range in force and
    // the control starts with 0..100.
    m_spin->setRange(minimum, maximum);
    m_spin->setPosition(value);
    m_spin->setBuddy(m_edit, true);
    m_edit->setMaxLength(4);
    // Setting the spin position does not write to the buddy edit, so the first text is set here.
    m_edit->setText(QString::number(uint32_t(value)));
    ThemeChildControls(false);
}

void CAf2Dlg::accept()
{
    const FocusInput in = ParseFocusSteps(m_edit->text(), m_min, m_max);
    if (!Take(this, m_edit, in))
        return;
    m_value = in.value;
    CVisualManagerDialog::accept();
}

CZoomDlg::CZoomDlg(int32_t maximum, int32_t minimum, int32_t value, QWidget* parent)
    : CVisualManagerDialog(parent), m_max(maximum), m_min(minimum), m_value(value)
{
    m_edit = Build(this, "IDD_ZOOM", "Zoom", QStringLiteral("X"));
    // The value counts tenths, so 25 is shown as 2.5.
    m_edit->setText(FormatDecimal(value / 10.0, 1));
    ThemeChildControls(false);
}

void CZoomDlg::accept()
{
    const FocusInput in = ParseZoom(m_edit->text(), m_min, m_max);
    if (!Take(this, m_edit, in))
        return;
    m_value = in.value;
    CVisualManagerDialog::accept();
}
