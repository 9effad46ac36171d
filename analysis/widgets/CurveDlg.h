// The curves dialog: the tone-curve control (control points or freehand) for the master and
// the three colour curves, with grid, reset, apply, OK and Cancel.
#pragma once

#include "analysis/ToneCurve.h"
#include "analysis/widgets/CursorConfinement.h"

#include <QDialog>
#include <QWidget>

class QPushButton;

class CCurve3Ctrl : public QWidget {
public:
    CCurve3Ctrl(CurveEditData& data, QWidget* parent = nullptr);
    void Preview();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    int Level(int pixel) const;
    CurveEditData& m_data;
    int32_t m_selected = -1;
    QPoint m_last;
    bool m_down = false;
    CursorConfinement m_confine;
};

class CCurve3Dlg : public QDialog {
public:
    CCurve3Dlg(CurveEditData& data, QWidget* parent = nullptr);
    CCurve3Ctrl* control() const { return m_ctrl; }
    void SelectChannel(int channel);
    void SetMode(int mode);
    void OnReset();
    void accept() override;

private:
    void UpdateButtons();
    CurveEditData& m_data;
    CCurve3Ctrl* m_ctrl;
    QPushButton* m_channels[4];
    QPushButton* m_modes[2];
};
