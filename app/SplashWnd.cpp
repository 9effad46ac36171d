// Splash window and the input filter that dismisses it.
#include "app/SplashWnd.h"

#include "image/DibQImage.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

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
            if (CSplashWnd* splash = CSplashWnd::Current()) {
                const bool aimedAtSplash = watched == splash;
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

CSplashWnd* CSplashWnd::Current()
{
    return Instance().data();
}

CSplashWnd* CSplashWnd::Create(PackedDibPtr image)
{
    if (!image)
        return nullptr;
    QImage picture = DibToQImage(image.get());
    if (picture.isNull())
        return nullptr;
    auto* splash = new CSplashWnd(picture);
    Instance() = splash;
    return splash;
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
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    show();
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

void InstallSplashInputFilter()
{
    static SplashInputFilter* filter = nullptr;
    if (!filter) {
        filter = new SplashInputFilter(qApp);
        qApp->installEventFilter(filter);
    }
}
