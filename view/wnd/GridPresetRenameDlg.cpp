// The name dialog of a grid preset in the preset manager.
#include "view/wnd/GridPresetRenameDlg.h"

#include "platform/i18n/I18n.h"
#include "view/GridPresetEdit.h"
#include "view/ViewServices.h"

#include <QLineEdit>

// Checks the typed name on OK and closes only if GridPresetNameAllowed accepts it. The presets are
// held by reference and must outlive the dialog; a row out of range starts with an empty name.
CGridPresetRenameDlg::CGridPresetRenameDlg(const std::vector<GridPreset>& presets, int row,
                                           QWidget* parent)
    : CNameDlg(i18n_string(QStringLiteral("ids_name")),
               row >= 0 && size_t(row) < presets.size() ? presets[size_t(row)].name : QString(),
               true, parent),
      m_presets(presets), m_row(row)
{
    edit()->setMaxLength(255);
}

void CGridPresetRenameDlg::accept()
{
    if (!GridPresetNameAllowed(m_presets, m_row, name(), i18n_string(QStringLiteral("ids_fset")))) {
        ViewMessageBox(i18n_string(QStringLiteral("ids_errsamename")), MsgBox::IconInformation,
                       this);
        // Skipping the base call keeps the dialog open for another try.
        return;
    }
    CNameDlg::accept();
}
