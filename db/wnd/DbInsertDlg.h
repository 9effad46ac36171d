// The record-entry dialog: one editor per user column, checked on OK and handed to the caller
// as one value per column (an image column's file read into its blob).
#pragma once

#include "db/DbColumn.h"
#include "db/DbImageBlob.h"

#include <QDialog>

#include <vector>

class RegistryProfile;
class QFormLayout;

class CDbInsertDlg : public QDialog {
public:
    CDbInsertDlg(const std::vector<DbColumn>& columns, RegistryProfile* profile,
                 QWidget* parent = nullptr);

    void accept() override;
    // After OK: the value of each user column (entry k belongs to column k + 3).
    std::vector<DbFieldValue>& values() { return m_values; }
    // The editor of user column k (tests fill it).
    QWidget* editor(size_t k) const { return k < m_editors.size() ? m_editors[k] : nullptr; }

private:
    QVariant editorValue(size_t k) const;
    // Some field the user types in holds a value (or there is no such field).
    bool HasTypedValue() const;

    const std::vector<DbColumn>& m_columns;
    RegistryProfile* m_profile;
    std::vector<QWidget*> m_editors;
    std::vector<DbFieldValue> m_values;
};

// The display format of the date pickers for the date layout.
QString DbPickerFormat(int32_t layout, bool withTime);
