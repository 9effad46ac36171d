// The channels of a colour line profile's text export: red, green, blue, brightness.
#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;

class CChannelDlg : public QDialog {
public:
    explicit CChannelDlg(QWidget* parent = nullptr);
    bool red = true, green = true, blue = true, brightness = true;
    QCheckBox* box(int index) const { return m_boxes[index]; }
    QPushButton* okButton() const { return m_ok; }
    void accept() override;

private:
    QCheckBox* m_boxes[4];
    QPushButton* m_ok;
};
