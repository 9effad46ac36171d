// The dialogs of the user column types (CColtypeDlg), row types (CRowtypeDlg) and measurement
// types (CMeatypeDlg with CAddMeatypeDlg and the kind chooser CLuaobjDlg). Each edits a copy;
// OK puts it in place through the catalogue replacements and saves the files.
#pragma once

#include "measure/layers/MeasurementTypes.h"
#include "measure/table/ListCatalogues.h"

#include <QDialog>

#include <memory>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

// A list of names with Add... and Delete; the copy is of the records' guid and name.
class CNameListDlg : public QDialog {
public:
    struct Entry {
        std::string guid;
        QString name;
    };
    CNameListDlg(const QString& idd, const QString& title, std::vector<Entry> entries,
                 QWidget* parent);

    QListWidget* list() const { return m_list; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* deleteButton() const { return m_delete; }
    const std::vector<Entry>& entries() const { return m_entries; }

    // Asks a name (128 characters, required, unique, not a built-in column's caption).
    void OnAdd();
    void OnDelete();
    // Adds without asking (the check of the name dialog applied); false with the refusal shown.
    bool AddName(const QString& text);

private:
    void Refill();

    std::vector<Entry> m_entries;
    QListWidget* m_list;
    QPushButton* m_add;
    QPushButton* m_delete;
};

class CColtypeDlg : public CNameListDlg {
public:
    explicit CColtypeDlg(QWidget* parent = nullptr);
    void accept() override;
};

class CRowtypeDlg : public CNameListDlg {
public:
    explicit CRowtypeDlg(QWidget* parent = nullptr);
    void accept() override;
};

// Applying the edited lists (what the dialogs' OK does); true when anything changed.
bool CommitColumnTypes(const std::vector<CNameListDlg::Entry>& entries);
bool CommitRowTypes(const std::vector<CNameListDlg::Entry>& userRows);
void CommitMeasurementTypes(std::vector<std::unique_ptr<MeasurementType>> list);

// The kind chooser: the 36 kinds, the fourth selected at first.
class CLuaobjDlg : public QDialog {
public:
    explicit CLuaobjDlg(QWidget* parent = nullptr);
    QListWidget* list() const { return m_list; }
    int32_t kind() const { return m_kind; }
    void accept() override;

private:
    QListWidget* m_list;
    int32_t m_kind = 0;
};

class CAddMeatypeDlg : public QDialog {
public:
    explicit CAddMeatypeDlg(QWidget* parent = nullptr);
    QLineEdit* nameEdit() const { return m_name; }
    QListWidget* kinds() const { return m_kinds; }
    QPushButton* okButton() const { return m_ok; }
    QString name() const { return m_result; }
    std::vector<int32_t> kindList() const;
    void AddKind(int32_t kind);
    void accept() override;

private:
    void Update();
    QLineEdit* m_name;
    QListWidget* m_kinds;
    QPushButton* m_ok;
    QPushButton* m_delete;
    QString m_result;
};

class CMeatypeDlg : public QDialog {
public:
    explicit CMeatypeDlg(QWidget* parent = nullptr);
    QTreeWidget* list() const { return m_list; }
    std::vector<std::unique_ptr<MeasurementType>>& copy() { return m_copy; }
    void OnAdd();
    void OnDelete();
    void accept() override;

private:
    void Refill();
    std::vector<std::unique_ptr<MeasurementType>> m_copy;
    QTreeWidget* m_list;
    QPushButton* m_delete;
};
