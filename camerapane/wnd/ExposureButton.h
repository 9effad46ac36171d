// CExposureButton: the value button of the exposure panels: flat right-aligned text that
// turns into a push button under the mouse; a click opens the value dialog.
#pragma once

#include <QPushButton>

class CExposureButton : public QPushButton {
public:
    explicit CExposureButton(QWidget* parent = nullptr);
    bool hovering() const { return m_hover; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hover = false;
};
