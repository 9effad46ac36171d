// CReportNameDlg: the name of a cloned report template. OK refuses names a file cannot have and
// names of templates that exist already, and stays open to say why.
#pragma once

#include "ui/widgets/SmallDialogs.h"

class CReportNameDlg : public CNameDlg {
public:
    // isWorkbook: the template being cloned is an Excel one (the name is checked as ".xlsx").
    CReportNameDlg(bool isWorkbook, QString reportFolder, QWidget* parent = nullptr);

    static constexpr int kMaxLength = 256;

    bool isWorkbook() const { return m_isWorkbook; }
    // The accepted name: trimmed, at most 255 characters, without an added extension.
    QString acceptedName() const { return m_accepted; }
    void accept() override;

private:
    bool m_isWorkbook;
    QString m_reportFolder;
    QString m_accepted;
};
