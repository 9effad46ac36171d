// CQuicksaveRenameDlg: the one-line name dialog of quick save.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

class CQuicksaveRenameDlg : public QDialog {
public:
    CQuicksaveRenameDlg(const QString& name, QWidget* parent = nullptr);
    QString name() const { return m_name; }
    QLineEdit* edit() const { return m_edit; }
    QCheckBox* noShowBox() const { return m_noShow; }

    // OK: a name with one of the nine forbidden characters keeps the dialog open.
    void accept() override;

private:
    QString m_name;
    QLineEdit* m_edit;
    QCheckBox* m_noShow;
    QPushButton* m_ok;
};
