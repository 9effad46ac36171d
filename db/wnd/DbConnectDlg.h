// The connection dialog: the connection fields with OK enabled only while they can be used;
// OK writes the profile and leaves the values for the caller to connect with.
#pragma once

#include "db/OdbcSourceImpl.h"

#include <QDialog>

class CDbSourceFields;
class QPushButton;

class CDbConnectDlg : public QDialog {
public:
    CDbConnectDlg(RegistryProfile& profile, DbPasswordStore* passwords, QWidget* parent = nullptr);
    // The same with a driver list given (tests).
    CDbConnectDlg(RegistryProfile& profile, DbPasswordStore* passwords,
                  std::vector<QString> drivers, QWidget* parent = nullptr);

    const COdbcSourceImpl& values() const { return m_values; }
    CDbSourceFields* fields() const { return m_fields; }
    void accept() override;

private:
    void build();
    void updateConfirm();

    RegistryProfile& m_profile;
    DbPasswordStore* m_passwords;
    COdbcSourceImpl m_values;
    CDbSourceFields* m_fields = nullptr;
    QPushButton* m_ok = nullptr;
};
