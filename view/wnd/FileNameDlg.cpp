// The rename dialog of unsaved images.
#include "view/wnd/FileNameDlg.h"

#include "ui/TypedFileName.h"
#include "view/ViewServices.h"

#include <QLineEdit>

CFileNameDlg::CFileNameDlg(const QString& title, const QString& name, QWidget* parent)
    : CNameDlg(title, name, true, parent)
{
    edit()->setMaxLength(260);
}

void CFileNameDlg::accept()
{
    // Trimming comes before the cut, so leading blanks do not use up the length, and the check
    // sees the very name that is kept: "  a.jpg " is tested and stored as "a.jpg", while the field
    // keeps its blanks.
    const QString name = edit()->text().trimmed().left(259);
    if (const FileNameFault fault = CheckTypedFileName(name); fault != FileNameFault::None) {
        edit()->setFocus();
        ViewMessageBox(FileNameFaultText(fault), MsgBox::IconInformation, this);
        return; // the dialog stays open
    }
    m_accepted = name;
    CNameDlg::accept();
}
