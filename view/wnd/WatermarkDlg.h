// CWatermarkDlg: the live window's watermark: a BMP (keyed or made transparent) or a drawing,
// handed to the capture library; an empty file name removes it.
#pragma once

#include "platform/tesvik/TesvikSource.h"

#include <QDialog>

#include <algorithm>
#include <cstdint>

class QLineEdit;

// The transparency the dialog opens with from the profile's value: its low byte, at most 99.
inline int32_t WatermarkTransparency(int32_t profileValue)
{
    return std::min<int32_t>(profileValue & 0xFF, 99);
}

class CWatermarkDlg : public QDialog {
public:
    CWatermarkDlg(TesvikHandle handle, int32_t transparency, QWidget* parent = nullptr);
    QLineEdit* transparencyEdit() const { return m_transparency; }
    QLineEdit* fileEdit() const { return m_file; }
    // The transparency the dialog closed with.
    int32_t transparency() const { return m_value; }

    void accept() override;

private:
    void Browse();
    void Tell(const QString& text);

    TesvikHandle m_handle;
    int32_t m_value;
    QLineEdit* m_transparency;
    QLineEdit* m_file;
};
