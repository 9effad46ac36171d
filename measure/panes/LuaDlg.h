// CLuaDlg: a new Lua object: the column it fills, the measurements it serves, the value format
// and the script file, which is checked before the dialog closes.
#pragma once

#include "measure/table/ListCatalogues.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;

// The format a built-in column suggests: length, area, angle, percentage or a plain number.
int32_t PresetFormatForColumn(int32_t column);

// What the dialog's choices make, checked against the working copy: the error key
// ("ids_sameluaerr") when an object for the same column and measurements exists.
struct LuaChoice {
    int32_t column = -1; // built-in column id; 0 with userColumn
    const ColumnType* userColumn = nullptr;
    int32_t draw = 5; // kind; 42 with type; 0 with row
    std::string typeGuid;
    const RowType* row = nullptr;
    int32_t format = 0;
};
std::optional<QString> CheckLuaChoice(const LuaChoice& c,
                                      const std::vector<std::unique_ptr<LuaObject>>& copy);

// Reads the script file: the code (UTF-8), or the error key ("ids_erropenfile" for a file that
// does not open, "ids_errfileformat" for an empty file or one that is not UTF-8 text).
struct ScriptRead {
    std::string code;
    QString errorKey;
};
ScriptRead ReadLuaScriptFile(const QString& path);

class CLuaDlg : public QDialog {
public:
    CLuaDlg(const std::vector<std::unique_ptr<LuaObject>>& copy, QWidget* parent = nullptr);

    QComboBox* columnCombo() const { return m_column; }
    QComboBox* objectCombo() const { return m_object; }
    QComboBox* typeCombo() const { return m_type; }
    QLineEdit* pathEdit() const { return m_path; }
    QPushButton* okButton() const { return m_ok; }

    // The new object after OK.
    std::unique_ptr<LuaObject> TakeObject() { return std::move(m_result); }

    void accept() override;

private:
    void UpdateOk();
    void OnBrowse();

    const std::vector<std::unique_ptr<LuaObject>>& m_copy;
    QComboBox* m_column;
    QComboBox* m_object;
    QComboBox* m_type;
    QLineEdit* m_path;
    QPushButton* m_ok;
    std::unique_ptr<LuaObject> m_result;
};
