// The wait of an export whose table still has Lua values being computed in the background: a
// window-modal note with a progress bar and Cancel, shown without an event loop of its own.
#pragma once

#include <QDialog>

#include <cstddef>
#include <functional>

class QLabel;
class QProgressBar;

class CLuaWaitDlg : public QDialog {
public:
    // Runs then at once, giving its answer, when no Lua value is being computed. Otherwise shows
    // itself over the parent (deleting itself when it ends), runs then once the values have
    // arrived, unless Cancel was pressed first, and answers true.
    static bool RunWhenSettled(QWidget* parent, std::function<bool()> then);

    ~CLuaWaitDlg() override;
    void reject() override;

private:
    CLuaWaitDlg(QWidget* parent, std::function<bool()> then);
    void OnArrived();

    std::function<bool()> m_then;
    size_t m_total;
    int m_listener = 0;
    QLabel* m_text;
    QProgressBar* m_bar;
};
