// CRecordRenameDlg: the name question of a new recording.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

class CRecordRenameDlg : public QDialog {
public:
    CRecordRenameDlg(const QString& name, QWidget* parent = nullptr);
    QString name() const { return m_name; }
    QLineEdit* edit() const { return m_edit; }

    // OK: a name with one of the nine forbidden characters keeps the dialog open.
    void accept() override;

private:
    QString m_name;
    QLineEdit* m_edit;
    QPushButton* m_ok;
};
