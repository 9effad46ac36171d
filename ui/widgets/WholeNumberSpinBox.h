// The program's box for a whole number, the one every whole-number box is made of. It keeps
// every key as typed, so a key it cannot use never makes another number of the rest ("500,5"
// losing its comma to become 5005, "1e1" becoming 11). What is typed counts once it is committed
// (Return, the focus leaving the box, CommitTypedText):
// - a decimal or group separator or an exponent is refused with "Please enter a whole number.";
// - a whole number outside the range, an emptied box or letters are refused with the range
//   ("Please enter a number between 0 and 255."): the box never makes the nearest end of it.
// Either way the box keeps its value. The refusal is said once the focus has moved on, and a
// click that took the focus away (on OK, say) is not carried out.
// Numbers are shown and read in ASCII digits without group separators, whatever the widget's
// locale.
#pragma once

#include <QSpinBox>

class WholeNumberSpinBox : public QSpinBox {
public:
    explicit WholeNumberSpinBox(QWidget* parent = nullptr);

    // Takes what is typed, as Return does: true when the box holds the typed whole number now,
    // false when it refused the text (and gave its value back).
    bool CommitTypedText();
    // Whether the text is one the box would refuse on commit.
    bool HoldsRefusedText() const;

    QString textFromValue(int value) const override;
    int valueFromText(const QString& text) const override;

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    void fixup(QString& text) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString numberPart(const QString& text) const;
    void Refuse();
};

// Commits every whole-number box of a dialog or page, as Return would, before the dialog reads
// their values: a box whose focus was never taken away (OK reached by its key, say) may still
// hold a refused text. False when one refused its text (it said why and kept its value); the
// dialog then stays as it is.
bool CommitWholeNumberBoxes(QWidget* dialog);
