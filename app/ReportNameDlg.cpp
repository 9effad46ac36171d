/*
 * Asks for the name of a copied report template and closes only with a name that passes. accept()
 * prepares the typed text with CloneNameText, has CheckCloneName judge it against the report
 * folder, and either shows the reason for a refusal or keeps the name.
 */
#include "app/ReportNameDlg.h"

#include "app/ReportTemplateEdits.h"
#include "platform/i18n/I18n.h"
#include "ui/TypedFileName.h"
#include "ui/widgets/DialogMessages.h"

#include <QLineEdit>

CReportNameDlg::CReportNameDlg(bool isWorkbook, QString reportFolder, QWidget* parent)
    : CNameDlg(i18n_string(QStringLiteral("ids_name")), QString(), true, parent),
      m_isWorkbook(isWorkbook), m_reportFolder(std::move(reportFolder))
{
    edit()->setMaxLength(kMaxLength);
}

void CReportNameDlg::accept()
{
    const QString name = CloneNameText(edit()->text(), kMaxLength);
    if (name.isEmpty())
        return; // OK is off without a name; Enter does nothing either
    switch (CheckCloneName(name, m_isWorkbook, m_reportFolder)) {
    case CloneNameProblem::ForbiddenCharacter:
        edit()->setFocus();
        ShowDialogMessage(this, MsgIcon::Information, i18n_string(QStringLiteral("ids_filenr")));
        return; // the dialog stays open
    case CloneNameProblem::OnlyDots:
        edit()->setFocus();
        ShowDialogMessage(this, MsgIcon::Information, FileNameFaultText(FileNameFault::OnlyDots));
        return;
    case CloneNameProblem::SameName:
        ShowDialogMessage(this, MsgIcon::Information,
                          i18n_string(QStringLiteral("ids_errsamename")));
        return;
    case CloneNameProblem::None:
        break;
    }
    // Set here alone, so acceptedName() stays empty after a cancel. It has to happen before the
    // base class ends the dialog.
    m_accepted = name;
    CNameDlg::accept();
}
