// The divided grid's cell size dialog.
#include "view/wnd/DivideDlg.h"

#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Astronomy implies pixels only, so accept() then never looks at the unit list. The `units`
// parameter is moved from here; the body has to use m_units.
CDivideDlg::CDivideDlg(bool pixelsOnly, bool astronomy, std::vector<ViewLengthUnit> units,
                       int32_t current, QWidget* parent)
    : QDialog(parent), m_pixelsOnly(pixelsOnly || astronomy), m_units(std::move(units))
{
    setWindowTitle(QStringLiteral("Divide"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_edit = new QLineEdit(this);
    SetControlId(m_edit, 1039);
    m_unit = new QComboBox(this);
    SetControlId(m_unit, 1143);
    row->addWidget(m_edit, 1);
    row->addWidget(m_unit);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    SetControlId(m_ok, 1);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDivideDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    i18n_dialog(this, QStringLiteral("IDD_DIVIDE"));

    // The hidden list stays empty in this case, which is harmless because m_pixelsOnly is set.
    if (astronomy) {
        m_unit->hide();
    } else {
        // Entries are added in the order of m_units, so a list index is also an index into that
        // vector, as accept() requires. At most 24 are shown, and just the first when only pixels
        // are allowed.
        for (size_t i = 0; i < m_units.size() && i < 24; ++i) {
            m_unit->addItem(
                QStringLiteral("%1 (%2)").arg(m_units[i].name, m_units[i].abbreviation));
            if (m_pixelsOnly)
                break;
        }
        m_unit->setCurrentIndex(
            m_pixelsOnly ? 0 : std::clamp(current, 0, int32_t(m_unit->count()) - 1));
    }
    // Connecting emits nothing, so the handler is called once by hand; the field starts empty and
    // OK therefore starts disabled.
    connect(m_edit, &QLineEdit::textChanged, this, [this] { OnEditChange(); });
    OnEditChange();
}

// Only emptiness is tested while typing; whether the text is a usable number is decided in
// accept().
void CDivideDlg::OnEditChange()
{
    m_ok->setEnabled(!m_edit->text().isEmpty());
}

void CDivideDlg::accept()
{
    // These values stand when only pixels are allowed: a pixel count with a ratio of 1.
    bool byPixels = true;
    double ratio = 1;
    if (!m_pixelsOnly) {
        const int selected = m_unit->currentIndex();
        // A combo box without a selection reports -1. OK is then disabled and the dialog stays
        // open; the next change to the text sets the button's state again.
        if (selected < 0 || size_t(selected) >= m_units.size()) {
            m_ok->setEnabled(false);
            return;
        }
        // The first unit is the pixel. Choosing entry 2 gives byPixels false and the ratio of
        // m_units[2].
        byPixels = selected == 0;
        ratio = m_units[size_t(selected)].ratio;
    }
    const DivideInput input = ParseDivideInput(m_edit->text(), byPixels, ratio);
    // A refused input returns before m_answer is set, so answer() keeps its earlier value. A value
    // out of range has its own text; the other refusals depend on whether pixels or a length were
    // asked for.
    if (input.result != DivideInputResult::Ok) {
        m_edit->setFocus();
        const QString invalid = i18n_string(QStringLiteral("ids_inputv"));
        // A number of pixels is whole; a length may have decimals.
        ShowDialogMessage(this, MsgIcon::Stop,
                          input.result == DivideInputResult::OutOfRange
                              ? i18n_string(QStringLiteral("ids_outofrange"))
                          : byPixels ? RefusedWholeNumberText(m_edit->text(), invalid)
                                     : RefusedNumberText(m_edit->text(), invalid));
        return;
    }
    m_answer = input;
    QDialog::accept();
}
