// The splash window: a frameless, non-activating picture shown while the program loads.
#pragma once

#include "image/PackedDib.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QWidget>

class CSplashWnd : public QWidget {
public:
    // Empty when the image cannot be drawn.
    static QPointer<CSplashWnd> Create(PackedDibPtr image);
    ~CSplashWnd() override;

    // After the main window is shown: goes away 2000 ms later and stays on top meanwhile. The
    // window is neither hidden nor shown again, so no events are handled inside.
    void StartTimer();
    qint64 AgeMs() const { return m_created.elapsed(); }

    // The program-wide splash while it is up. Empty from the moment it closes, even while its
    // deletion is still pending, so a closed splash is never shown or timed again.
    static QPointer<CSplashWnd> Current();

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    explicit CSplashWnd(QImage image);

    QImage m_image;
    QElapsedTimer m_created;
    int m_timerId = 0;
};

// Closes the splash at the first button or key anywhere in the program; input aimed at the
// splash itself is consumed, the rest goes on to its window.
void InstallSplashInputFilter();
