// The column visibility dialog: a check per column; OK stores the changed visibilities.
#pragma once

#include "db/DbColumn.h"

#include <QDialog>

#include <vector>

class CDb;
class QListWidget;
class QPushButton;

class CDbShowDlg : public QDialog {
public:
    explicit CDbShowDlg(CDb& db, QWidget* parent = nullptr);
    void accept() override;
    // After OK: whether any column's visibility changed.
    bool changed() const { return m_changed; }
    QListWidget* list() const { return m_list; }

private:
    void updateOk();

    CDb& m_db;
    QListWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    bool m_changed = false;
};
