// A whole-number box that takes any number as it is typed: one outside the range becomes the
// nearest end when it is committed (Return, loss of focus), so 300 typed into a 0..255 box gives
// 255 instead of losing its last digit. A number with a decimal or group mark in it ("500,5",
// "1.000") is refused on commit and the box keeps its value: it is never read as another number.
#pragma once

#include <QSpinBox>

class ClampingSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    void fixup(QString& text) const override;
};
