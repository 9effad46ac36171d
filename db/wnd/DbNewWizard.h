// The new-database wizard: page 1 the connection fields, page 2 the columns of the record table
// (the three fixed columns first); Finish only with at least one user column. Finish makes the
// database and connects to it; the wizard closes only when that worked.
#pragma once

#include "db/DbColumn.h"
#include "db/OdbcSourceImpl.h"

#include <QWizard>

#include <vector>

class CDbSourceFields;
class QPushButton;
class QTreeWidget;

class CDbNewWizard : public QWizard {
public:
    CDbNewWizard(RegistryProfile& profile, DbPasswordStore* passwords, QWidget* parent = nullptr);
    CDbNewWizard(RegistryProfile& profile, DbPasswordStore* passwords, std::vector<QString> drivers,
                 QWidget* parent = nullptr);

    // The connection values (written to the profile at Finish) and columns.
    const COdbcSourceImpl& values() const { return m_values; }
    const std::vector<DbColumn>& columns() const { return m_columns; }
    std::vector<DbColumn>& columns() { return m_columns; }
    CDbSourceFields* fields() const { return m_fields; }
    QTreeWidget* columnList() const { return m_list; }

    bool validateCurrentPage() override;

    // Page 2's buttons (public for tests and the gallery).
    void onAdd();
    void onEdit();
    void onDelete();
    void onMove(int step);
    void refill();

private:
    void build();
    void setRow(int i);
    void updateButtons();
    int selectedRow() const;

    RegistryProfile& m_profile;
    COdbcSourceImpl m_values;
    std::vector<DbColumn> m_columns;
    CDbSourceFields* m_fields = nullptr;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    class ColumnsPage* m_page2 = nullptr;
    friend class ColumnsPage;
};
