// A check box whose text wraps onto further lines instead of widening its window: long option
// texts on narrow or scaled screens.
#pragma once

#include <QCheckBox>

class WrappingCheckBox : public QCheckBox {
public:
    explicit WrappingCheckBox(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The text is part of the box: a click on any of its lines toggles it.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    int textIndent() const;
    int firstLineHeight() const;
    int textHeight(int textWidth) const;
};
