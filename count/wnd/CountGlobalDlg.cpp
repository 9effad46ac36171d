// The program-wide count settings dialog.
#include "count/wnd/CountGlobalDlg.h"

#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Builds a list whose index is the stored setting, so the order of the keys fixes the meaning of
// each value and must not change. The clamp to 0 to 2 relies on three entries per list: a stored 7
// selects the last one.
QComboBox* List(int id, std::initializer_list<const char*> keys, int32_t current)
{
    auto* box = new QComboBox;
    SetControlId(box, id);
    for (const char* key : keys)
        box->addItem(i18n_string(QString::fromLatin1(key)));
    box->setCurrentIndex(std::clamp(current, 0, 2));
    return box;
}

// A list without a selection reports -1, which becomes 0, so a setting is never negative.
int32_t Selection(const QComboBox* box)
{
    return std::clamp(box->currentIndex(), 0, 2);
}

} // namespace

CCountGlobalDlg::CCountGlobalDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Settings"));
    // The controls start from the current settings; edits stay in the controls until OK.
    const CountGlobalSettings& g = TheCountGlobalSettings();
    m_os = List(1061, {"ids_objcountosoutline", "ids_objcountosfilled", "ids_none"}, g.os);
    m_shape = List(1065, {"ids_objcountappnone", "ids_circle", "ids_ellipse"}, g.shape);
    m_label = List(1070, {"ids_xor", "ids_true", "ids_false"}, g.label);
    m_labelType = List(1072, {"ids_index", "ids_sheet4", "ids_perimeter"}, g.labeltype);
    m_holes = new QCheckBox(QStringLiteral("With holes"));
    SetControlId(m_holes, 1447);
    m_holes->setChecked(g.withholes != 0);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Outline Style:"), m_os);
    form->addRow(QStringLiteral("Approximation:"), m_shape);
    form->addRow(QString(), m_holes);
    auto* group = new QGroupBox(QStringLiteral("Label"));
    auto* labelForm = new QFormLayout(group);
    labelForm->addRow(QStringLiteral("Method:"), m_label);
    labelForm->addRow(QStringLiteral("Type:"), m_labelType);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The controls were made without a parent; adding them to this layout makes them children of
    // the dialog, which then deletes them.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(group);
    layout->addWidget(buttons);
    // Comes last, when the controls are already part of the dialog.
    i18n_dialog(this, QStringLiteral("IDD_COUNT_OPTION"));
}

// Reads only the controls, so it can be called at any time without changing the stored settings.
CountGlobalSettings CCountGlobalDlg::Settings() const
{
    CountGlobalSettings s;
    s.os = Selection(m_os);
    s.shape = Selection(m_shape);
    s.withholes = m_holes->isChecked() ? 1 : 0;
    s.label = Selection(m_label);
    s.labeltype = Selection(m_labelType);
    return s;
}

void CCountGlobalDlg::accept()
{
    // Stored before the dialog closes; Cancel goes through reject() and never gets here.
    StoreCountGlobalSettings(Settings());
    QDialog::accept();
}
