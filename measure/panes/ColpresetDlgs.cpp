// The column preset dialogs.
#include "measure/panes/ColpresetDlgs.h"

#include "measure/table/CatalogueFiles.h"
#include "measure/table/ColumnPresets.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogMessages.h"

#include <QLineEdit>

// Asks for column preset names and edits the preset catalogue through a working copy. The name
// dialogs pass their text to CheckPresetName and keep its result for checkedName. They hold the
// preset list by reference, so the list must outlive the dialog. The manager's renames and
// removals touch only m_copy until its accept puts the copy into the catalogue.
CColumnPresetNameDlg::CColumnPresetNameDlg(const QString& initial, const QString& original,
                                           const std::vector<ColumnPreset>& presets, int maxLength,
                                           QWidget* parent)
    : CNameDlg(i18n_string(QStringLiteral("ids_name")), initial, true, parent),
      m_original(original), m_presets(presets), m_maxLength(maxLength)
{
    edit()->setMaxLength(maxLength - 1);
}

void CColumnPresetNameDlg::accept()
{
    QString name;
    const QString error = CheckPresetName(edit()->text(), m_presets, m_original, m_maxLength, name);
    // This one error leaves the dialog open without a message; the others are shown first.
    if (error == QLatin1String("ids_errnullname"))
        return;
    if (!error.isEmpty()) {
        ShowDialogMessage(this, MsgIcon::Information, i18n_string(error));
        return;
    }
    m_checked = name;
    QDialog::accept();
}

CColpresetManDlg::CColpresetManDlg(QWidget* parent)
    : CPresetListManDlg(QStringLiteral("IDD_COLPRESETMAN"), parent), m_copy(ColumnPresetCatalogue())
{
    setWindowTitle(QStringLiteral("Preset Management"));
    Refill();
}

std::optional<QString> CColpresetManDlg::AskNewName(int row)
{
    // The working copy is passed, not the catalogue, so names already changed in this dialog count
    // in the check.
    CColpresetRenameDlg dlg(m_copy[size_t(row)].name, m_copy, this);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.checkedName();
}

void CColpresetManDlg::accept()
{
    if (m_copy != ColumnPresetCatalogue()) {
        // The catalogue changes before the save, so after a failed save the new presets still
        // apply and the dialog still closes.
        ColumnPresetCatalogue() = m_copy;
        if (!SaveCatalogue(CatalogueKind::ColumnPresets))
            ShowDialogMessage(this, MsgIcon::Exclamation,
                              i18n_string(QStringLiteral("ids_savefilefail2"))
                                  .arg(CataloguePath(CatalogueKind::ColumnPresets)));
    }
    QDialog::accept();
}
