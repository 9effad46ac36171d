// The pseudo-colour dialog: a gradient between two colours becomes the palette of a grey
// palette image, shown at once; Cancel puts the image back.
#pragma once

#include "analysis/PseudoPalette.h"

#include <QDialog>
#include <QWidget>

#include <functional>

class QPushButton;

class CVuzevGradient : public QWidget {
public:
    explicit CVuzevGradient(QWidget* parent = nullptr);
    GradientColour startColor{255, 0, 0};
    GradientColour endColor{255, 128, 64};

protected:
    void paintEvent(QPaintEvent*) override;
};

class CPseudoColorDlg : public QDialog {
public:
    CPseudoColorDlg(PackedDibPtr& image, std::function<void()> refresh, QWidget* parent = nullptr);
    void SetStartColor(GradientColour c);
    void SetEndColor(GradientColour c);
    void reject() override;
    CVuzevGradient* gradient() const { return m_gradient; }

private:
    void Apply();
    PackedDibPtr& m_image;
    std::function<void()> m_refresh;
    PackedDibPtr m_backup;
    CVuzevGradient* m_gradient;
    QPushButton* m_start;
    QPushButton* m_end;
};
