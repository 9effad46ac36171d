// The rename dialog of unsaved images.
#include "view/wnd/FileNameDlg.h"

#include "platform/i18n/I18n.h"
#include "view/ViewServices.h"

#include <QLineEdit>

bool HasForbiddenFileNameCharacter(const QString& name)
{
    static const QString forbidden = QStringLiteral("<>:\"/\\|?*");
    for (const QChar c : name)
        if (forbidden.contains(c))
            return true;
    return false;
}

CFileNameDlg::CFileNameDlg(const QString& title, const QString& name, QWidget* parent)
    : CNameDlg(title, name, true, parent)
{
    edit()->setMaxLength(260);
}

void CFileNameDlg::accept()
{
    const QString name = edit()->text().trimmed().left(259);
    if (HasForbiddenFileNameCharacter(name)) {
        edit()->setFocus();
        ViewMessageBox(i18n_string(QStringLiteral("ids_filenr")), MsgBox::IconInformation, this);
        return; // the dialog stays open
    }
    m_accepted = name;
    CNameDlg::accept();
}
