// The connection fields the connection dialog and page 1 of the new-database wizard share:
// driver, server, user, password, database and the automatic connection, bound to the
// connection values of the profile.
#pragma once

#include "db/OdbcSourceImpl.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class CDbSourceFields : public QWidget {
public:
    // hint: the identifier rule under the database field (the wizard shows it); the wizard's
    // file chooser also takes a file that does not exist yet.
    CDbSourceFields(bool hint, QWidget* parent = nullptr);

    // Fills the fields from the values (LoadFromProfile has run on them).
    void show(const COdbcSourceImpl& values);
    // The input can be used.
    bool usable() const;
    // Takes the fields into the values (trimmed) and writes "AutoConnect"; false when no
    // driver is selected.
    bool read(COdbcSourceImpl& values, RegistryProfile& profile) const;

    // The chosen driver keeps its database in a file (SQLite): the database field takes the
    // file's path, chosen with the browse button; server, user and password do not apply.
    bool databaseIsFile() const;
    // Runs the file chooser of the database field (the browse button).
    void browseDatabaseFile();

    // Called after every change of a field.
    std::function<void()> changed;

private:
    void adaptToDriver();

    bool m_newFile = false;
    QLabel* m_databaseLabel = nullptr;
    QLabel* m_rule = nullptr;
    class QPushButton* m_browse = nullptr;
    QComboBox* m_driver = nullptr;
    QLineEdit* m_host = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_database = nullptr;
    QCheckBox* m_auto = nullptr;
};
