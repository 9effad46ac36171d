// CCountManualAddDlg: a new category of the manual count: its name, colour, mark size and
// mark shape (size and shape remembered for the next time).
#pragma once

#include "platform/win/ColorRef.h"

#include <QComboBox>
#include <QDialog>

class CColorButton;
class QLineEdit;

// The shape list: each entry shows its figure before its name.
class CComboBoxCountManualShape : public QComboBox {
public:
    explicit CComboBoxCountManualShape(QWidget* parent);
};

class CCountManualAddDlg : public QDialog {
public:
    CCountManualAddDlg(COLORREF defaultColour, QWidget* parent);
    void accept() override;

    QString name() const { return m_name; }
    COLORREF color() const { return m_color; }
    int32_t size() const { return m_size; }
    int32_t shape() const { return m_shape; }

    QLineEdit* nameEdit() const { return m_edit; }
    QComboBox* sizeList() const { return m_sizes; }
    QComboBox* shapeList() const { return m_shapes; }

private:
    QLineEdit* m_edit;
    CColorButton* m_colorButton;
    QComboBox* m_sizes;
    CComboBoxCountManualShape* m_shapes;
    QString m_name;
    COLORREF m_color;
    int32_t m_size = 3;
    int32_t m_shape = 0;
};
