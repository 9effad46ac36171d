// CLuamanDlg: the Lua objects of the measurement list, added (CLuaDlg) and deleted on a copy
// that OK puts in place, saves and shows in the list.
#pragma once

#include "measure/table/ListCatalogues.h"

#include <QDialog>

#include <memory>
#include <vector>

class QPushButton;
class QTreeWidget;

// The three texts of a row: the column, the measurements it serves, the format.
QStringList LuaObjectRowTexts(const LuaObject& o);

class CLuamanDlg : public QDialog {
public:
    explicit CLuamanDlg(QWidget* parent = nullptr);

    QTreeWidget* list() const { return m_list; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* deleteButton() const { return m_delete; }
    const std::vector<std::unique_ptr<LuaObject>>& copy() const { return m_copy; }

    void OnAdd();
    void OnDelete();
    void accept() override;

private:
    void Refill();

    std::vector<std::unique_ptr<LuaObject>> m_copy;
    QTreeWidget* m_list;
    QPushButton* m_add;
    QPushButton* m_delete;
};

// Puts a new Lua-object list in place: saves the file, drops cached values and rebuilds the
// measurement list's rows.
void CommitLuaObjects(std::vector<std::unique_ptr<LuaObject>> list);
