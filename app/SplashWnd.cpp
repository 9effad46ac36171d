// Splash window and the input filter that dismisses it.
#include "app/SplashWnd.h"

#include "image/DibQImage.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWindow>

namespace {

QPointer<CSplashWnd>& Instance()
{
    static QPointer<CSplashWnd> splash;
    return splash;
}

class SplashInputFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            if (const QPointer<CSplashWnd> splash = CSplashWnd::Current()) {
                const bool aimedAtSplash = watched == splash.data();
                splash->close();
                return aimedAtSplash;
            }
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

QPointer<CSplashWnd> CSplashWnd::Current()
{
    return Instance();
}

QPointer<CSplashWnd> CSplashWnd::Create(PackedDibPtr image)
{
    if (!image)
        return {};
    QImage picture = DibToQImage(image.get());
    if (picture.isNull())
        return {};
    // Deletes itself once closed (WA_DeleteOnClose); only QPointers refer to it.
    Instance() = new CSplashWnd(picture);
    return Instance();
}

CSplashWnd::CSplashWnd(QImage image)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_image(std::move(image))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(m_image.size());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.center() - rect().center());
    }
    m_created.start();
    show();
    repaint();
}

CSplashWnd::~CSplashWnd() = default;

void CSplashWnd::StartTimer()
{
    if (m_timerId == 0)
        m_timerId = startTimer(2000);
    // Topmost in place. Setting the flag on the widget would hide it, and showing a splash
    // again before the event loop runs handles pending events inside show(), its own pending
    // deletion among them.
    const Qt::WindowFlags flags = windowFlags() | Qt::WindowStaysOnTopHint;
    overrideWindowFlags(flags);
    if (QWindow* window = windowHandle())
        window->setFlags(flags);
    raise();
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_image);
}

void CSplashWnd::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timerId)
        close();
}

void CSplashWnd::closeEvent(QCloseEvent* event)
{
    // Gone for the program now; the object itself follows with the deferred deletion.
    if (Instance() == this)
        Instance() = nullptr;
    if (m_timerId != 0) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
    QWidget::closeEvent(event);
}

void InstallSplashInputFilter()
{
    static SplashInputFilter* filter = nullptr;
    if (!filter) {
        filter = new SplashInputFilter(qApp);
        qApp->installEventFilter(filter);
    }
}
