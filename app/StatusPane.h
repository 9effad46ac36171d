// One pane of the main frame's status bar: icon, text, optional progress, double-click.
#pragma once

#include <QFrame>
#include <QPixmap>

#include <cstdint>
#include <functional>

class QLabel;

class CStatusPane : public QFrame {
public:
    explicit CStatusPane(uint32_t id, QWidget* parent = nullptr);

    uint32_t id() const { return m_id; }
    void setText(const QString& text);
    QString text() const;
    // Shows the icon at its own size; a null pixmap removes the icon.
    void setIcon(const QPixmap& icon);
    bool hasIcon() const;
    QSize iconSize() const;
    // A progress bar across the pane while total is above 0; the text stays readable on it.
    void setProgress(int64_t total, int64_t value);
    int64_t progressTotal() const { return m_total; }

    // A pane of a set width that gives way when the bar is short of room.
    void setPreferredWidth(int width);
    // The stretching pane: never narrower than minimum, and wide enough for its whole text.
    void setStretching(int minimum);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // A double-click on the pane.
    std::function<void(uint32_t id)> onDoubleClick;
    // The right button let go over the pane, at a point of the pane.
    std::function<void(uint32_t id, const QPoint& at)> onRightClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    uint32_t m_id;
    QLabel* m_icon;
    QLabel* m_text;
    int64_t m_total = 0;
    int64_t m_value = 0;
    int m_preferred = -1; // the set width, or -1
    int m_minimum = -1;   // the stretching pane's least width, or -1
};
