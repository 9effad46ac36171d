// A box for a number with decimals in the user's notation: it shows the program's decimal
// separator and takes it as typed, and a point where that cannot be misread, whatever the
// widget's own locale would make of either. Text that is no number when it is committed (Return,
// the focus leaving the box) is refused with a word, for "1.234" under a decimal comma with its
// two readings, and the box keeps its value.
#pragma once

#include <QDoubleSpinBox>

class DecimalSpinBox : public QDoubleSpinBox {
public:
    explicit DecimalSpinBox(QWidget* parent = nullptr);

    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Leaves the text alone: the base class would drop the locale's group separators and so
    // turn "2,5" into 25.
    void fixup(QString& text) const override;

private:
    QString numberPart(const QString& text) const;
    bool HoldsRefusedText() const;
    void Refuse();
};
