// CFileNameDlg: the name of an unsaved image (Rename): at most 259 characters and none of the
// characters a file name cannot hold.
#pragma once

#include "ui/widgets/SmallDialogs.h"

class CFileNameDlg : public CNameDlg {
public:
    CFileNameDlg(const QString& title, const QString& name, QWidget* parent = nullptr);
    // The accepted name (trimmed and cut to 259 characters).
    QString acceptedName() const { return m_accepted; }
    void accept() override;

private:
    QString m_accepted;
};
