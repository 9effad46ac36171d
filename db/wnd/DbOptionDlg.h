// The database options: how find texts match, the decimals of double columns and the date
// layout; OK stores them in the profile and applies them.
#pragma once

#include <QDialog>

class QComboBox;
class QRadioButton;
class RegistryProfile;

struct DbOptionChange {
    bool layoutChanged = false;
    bool decimalsChanged = false;
    bool searchChanged = false;
};

class CDbOptionDlg : public QDialog {
public:
    explicit CDbOptionDlg(RegistryProfile& profile, QWidget* parent = nullptr);
    void accept() override;
    // After OK: what changed (the caller applies it to an open browser).
    const DbOptionChange& change() const { return m_change; }
    int newLayout() const { return m_newLayout; }

private:
    RegistryProfile& m_profile;
    QRadioButton* m_normal = nullptr;
    QRadioButton* m_sql = nullptr;
    QComboBox* m_decimals = nullptr;
    QComboBox* m_layout = nullptr;
    DbOptionChange m_change;
    int m_newLayout = 0;
};
