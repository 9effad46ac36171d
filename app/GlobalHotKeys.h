// The two program-wide hot keys (Ctrl+Alt+Shift+F8 capture, Ctrl+Alt+Shift+F6 video window).
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;
class QWidget;
struct xcb_connection_t;

enum class HotKey { Capture, VideoWindow };

// Under X11 the keys are grabbed on the root window, so they work while the program is in
// the background; a key another program already holds is silently dropped. Elsewhere they
// are application shortcuts of the main window (they work only while it has the focus).
class GlobalHotKeys : public QObject {
public:
    GlobalHotKeys(QWidget* mainWindow, std::function<void(HotKey)> onKey);
    ~GlobalHotKeys() override;

    bool grabbedOnX11() const { return m_connection != nullptr; }
    bool hasKey(HotKey key) const { return key == HotKey::Capture ? m_capture : m_video; }

private:
    bool grabX11();
    void readX11();

    std::function<void(HotKey)> m_onKey;
    xcb_connection_t* m_connection = nullptr;
    uint32_t m_root = 0;
    uint8_t m_f8 = 0, m_f6 = 0;
    bool m_capture = false, m_video = false;
    QSocketNotifier* m_notifier = nullptr;
};
