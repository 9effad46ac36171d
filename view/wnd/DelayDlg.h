// CDelayDlg: the delay of a plan step as minutes, seconds and milliseconds.
#pragma once

#include <QDialog>

#include <cstdint>

class QLineEdit;

class CDelayDlg : public QDialog {
public:
    explicit CDelayDlg(QWidget* parent = nullptr);
    uint32_t milliseconds() const { return m_ms; }
    QLineEdit* field(int i) const { return m_fields[i]; }
    void accept() override;

private:
    QLineEdit* m_fields[3];
    uint32_t m_ms = 0;
};
