// The capture library's watermark placement dialogs: where the watermark sits over the live
// picture (offset in video pixels) or how far it is turned (degrees).
#pragma once

#include <QDialog>

class QDoubleSpinBox;
class QSpinBox;

class CWatermarkMoveDlg : public QDialog {
public:
    // limitX, limitY: how far either way the watermark may go.
    CWatermarkMoveDlg(int x, int y, int limitX, int limitY, QWidget* parent = nullptr);
    int x() const;
    int y() const;
    QSpinBox* xEdit() const { return m_x; }
    QSpinBox* yEdit() const { return m_y; }

private:
    QSpinBox* m_x;
    QSpinBox* m_y;
};

class CWatermarkRotateDlg : public QDialog {
public:
    CWatermarkRotateDlg(int milliDegrees, QWidget* parent = nullptr);
    // The angle asked for in thousandths of a degree, 0..359999.
    int milliDegrees() const;
    QDoubleSpinBox* angleEdit() const { return m_angle; }

private:
    QDoubleSpinBox* m_angle;
};
