// The two small dialogs of the metadata page: one value of a field, and a new FITS keyword.
#pragma once

#include "browser/files/MetadataPageRules.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

// Edits one value, checked by the field's type and range on OK (layout "IDD_EDIT").
class CEditDlg : public QDialog {
public:
    CEditDlg(const QString& text, const char16_t* type, const char16_t* minText,
             const char16_t* maxText, QWidget* parent = nullptr);
    // After OK: the trimmed, checked value.
    QString text() const { return m_text; }
    QLineEdit* edit() const { return m_edit; }
    void accept() override;

private:
    const char16_t* m_type;
    const char16_t* m_min;
    const char16_t* m_max;
    QString m_text;
    QLineEdit* m_edit;
};

// Asks for a new FITS keyword, its type and value (layout "IDD_FITSADD").
class CFitsAddDlg : public QDialog {
public:
    // The list is read for the keywords the user already added.
    explicit CFitsAddDlg(const MetadataList& list, QWidget* parent = nullptr);
    // After OK: trimmed keyword and value, and the type text.
    const FitsAddCheck& added() const { return m_result; }
    QLineEdit* keywordEdit() const { return m_keyword; }
    QComboBox* typeCombo() const { return m_type; }
    QLineEdit* valueEdit() const { return m_value; }
    void accept() override;

private:
    const MetadataList& m_list;
    FitsAddCheck m_result;
    QLineEdit* m_keyword;
    QComboBox* m_type;
    QLineEdit* m_value;
};
