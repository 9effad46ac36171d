// A combo box whose drop-down list holds check boxes; the list stays open while items are
// toggled and the closed face stays empty.
#pragma once

#include <QComboBox>

#include <functional>

// Notification codes sent to the owner on each toggle, in this order.
inline constexpr int CBN_SELCHANGE = 1;
inline constexpr int CBN_SELENDOK = 9;

class CCheckComboBox : public QComboBox {
public:
    explicit CCheckComboBox(QWidget* parent = nullptr);

    // Stores the check state in the item's data; -1 (CB_ERR) for an index that is no item.
    int SetCheck(int index, bool checked);
    bool GetCheck(int index) const;

    // The owner's notification (control id, code): CBN_SELCHANGE then CBN_SELENDOK per toggle.
    void setNotify(std::function<void(int controlId, int code)> notify);

    // The item height: the font's line height plus 2 scaled pixels.
    int CalcListItemHeight() const;

    void hidePopup() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void(int, int)> m_notify;
};
