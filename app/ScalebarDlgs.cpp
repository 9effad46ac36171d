// The scale-bar length dialogs.
#include "app/ScalebarDlgs.h"

#include "measure/layers/CalibrationMath.h"
#include "measure/layers/LengthUnit.h"
#include "measure/shapes/Scalebar.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "ui/widgets/DialogLayout.h"
#include "view/ViewServices.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Two dialogs that ask for the size of a scale bar, one as a length with a unit, the other in
// pixels. Each takes a starting value, and its accept() replaces that value and closes the dialog
// only when the input passes; otherwise the dialog stays open with a message and the old value.
// The length is kept in metres whatever unit is chosen.
constexpr int32_t MinPixels = 10;
constexpr int32_t MaxPixels = 10000;
constexpr double Epsilon = 2.220446049250313e-16;

// QDialog::accept is virtual, so the OK button reaches the accept() of the dialog at hand and its
// input test.
QDialogButtonBox* AddScalebarDialogButtons(QDialog* dlg, QVBoxLayout* layout)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
    SetControlId(buttons->button(QDialogButtonBox::Ok), IDOK);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    return buttons;
}

} // namespace

CScalebarlenDlg::CScalebarlenDlg(double metres, QWidget* parent) : QDialog(parent), m_metres(metres)
{
    setWindowTitle(QStringLiteral("Scale Bar"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_length = new QLineEdit(this);
    SetControlId(m_length, 1039);
    m_unit = new QComboBox(this);
    SetControlId(m_unit, 1143);
    row->addWidget(m_length, 1);
    row->addWidget(m_unit, 1);
    layout->addLayout(row);
    m_ok = AddScalebarDialogButtons(this, layout)->button(QDialogButtonBox::Ok);
    i18n_dialog(this, QStringLiteral("IDD_SCALEBARLEN"));

    const int32_t n = CountUnitsInUse();
    // Unit 0 is left out of the box, so item 0 stands for unit 1; accept() adds the 1 back.
    for (int32_t k = 1; k < n; ++k) {
        const LengthUnit& u = LengthUnits[size_t(k)];
        m_unit->addItem(
            QStringLiteral("%1 (%2)").arg(UnitText(u.name, std::size(u.name)), UnitSymbol(u)));
    }
    // Without a usable current unit nothing is chosen and OK stays off until the user picks one
    // and types a length.
    m_unit->setCurrentIndex(-1);
    m_ok->setEnabled(false);
    if (CurrentLengthUnit > 0 && CurrentLengthUnit < n) {
        m_unit->setCurrentIndex(CurrentLengthUnit - 1);
        if (metres > 0) {
            m_length->setText(FormatScalebarLength(metres));
            m_ok->setEnabled(true);
        }
    }
    // Connected after the fields are filled, so the presets above do not trigger it.
    connect(m_length, &QLineEdit::textChanged, this, [this] { OnInputChanged(); });
    connect(m_unit, &QComboBox::currentIndexChanged, this, [this] { OnInputChanged(); });
}

void CScalebarlenDlg::OnInputChanged()
{
    // Asks only for a unit and some text; whether the text is a number is left to accept().
    m_ok->setEnabled(m_unit->currentIndex() >= 0 && !m_length->text().trimmed().isEmpty());
}

void CScalebarlenDlg::accept()
{
    const int item = m_unit->currentIndex();
    if (item < 0)
        return;
    const std::optional<double> v = ReadDecimal(m_length->text().trimmed());
    const double ratio = LengthUnits[size_t(item + 1)].ratio;
    // The ratio is units per metre: with a ratio of 1000, an input of 5 becomes 0.005 metres. It
    // is tested before the division, and zero, negative or vanishingly small lengths are refused.
    if (v && ratio > 0 && *v / ratio > Epsilon) {
        m_metres = *v / ratio;
        QDialog::accept();
        return;
    }
    m_length->setFocus();
    ViewMessageBox(RefusedNumberText(m_length->text(), i18n_string(QStringLiteral("ids_inputv"))),
                   MsgBox::IconExclamation, this);
}

CScalebarpxdlg::CScalebarpxdlg(int32_t pixels, QWidget* parent) : QDialog(parent), m_pixels(pixels)
{
    setWindowTitle(QStringLiteral("Scale Bar"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_edit = new QLineEdit(QString::number(pixels), this);
    SetControlId(m_edit, 1039);
    form->addRow(QStringLiteral("Pixels:"), m_edit);
    layout->addLayout(form);
    AddScalebarDialogButtons(this, layout);
    i18n_dialog(this, QStringLiteral("IDD_SCALEBARPX"));
}

void CScalebarpxdlg::accept()
{
    const std::optional<int64_t> value = ParseWholeNumber(m_edit->text());
    // Both limits are allowed: 10 and 10000 pass, 9 and 10001 do not.
    if (value && *value >= MinPixels && *value <= MaxPixels) {
        m_pixels = int32_t(*value);
        QDialog::accept();
        return;
    }
    // Puts the user back in the field to correct the text, which is left as typed; the message
    // names both limits.
    m_edit->setFocus();
    ViewMessageBox(RefusedWholeNumberText(
                       m_edit->text(),
                       i18n_string(QStringLiteral("ids_intminmax")).arg(MinPixels).arg(MaxPixels)),
                   MsgBox::IconExclamation, this);
}
