// COpenurlDlg: asks for the address of a stream to open in a live window.
#pragma once

#include <QDialog>

class QLineEdit;

class COpenurlDlg : public QDialog {
public:
    explicit COpenurlDlg(QWidget* parent = nullptr);
    // The address as typed, trimmed.
    QString address() const;
    QLineEdit* edit() const { return m_edit; }

private:
    QLineEdit* m_edit;
};
