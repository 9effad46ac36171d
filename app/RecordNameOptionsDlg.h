// CRecordNameOptionsDlg: the name prefix and name format of quick recordings (microscope
// edition), with the name the next recording gets.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;

class CRecordNameOptionsDlg : public QDialog {
public:
    // number: what the next numbered recording gets (for the example).
    CRecordNameOptionsDlg(const QString& title, int32_t format, uint32_t number,
                          QWidget* parent = nullptr);

    QString title() const;
    int32_t format() const;
    QLineEdit* titleEdit() const { return m_title; }
    QComboBox* formatList() const { return m_format; }
    QLabel* exampleLabel() const { return m_example; }

    // A prefix that cannot be part of a file name is refused through this.
    std::function<void(const QString& text)> refuse;

    void accept() override;

private:
    void UpdateExample();

    uint32_t m_number;
    QLineEdit* m_title;
    QComboBox* m_format;
    QLabel* m_example;
};
