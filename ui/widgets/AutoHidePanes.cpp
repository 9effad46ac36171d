// Strips of tabs at the main window's edges and the frame that slides an auto-hidden pane out.
#include "ui/widgets/AutoHidePanes.h"
#include "ui/MiscSettings.h"

#include "platform/i18n/I18n.h"
#include "ui/widgets/DockablePaneEx.h"

#include <QApplication>
#include <QDockWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <memory>

namespace {

// Takes docked panes out of the main window's layout, leaves a tab for each on a strip at its edge
// and slides the pane over the window on demand. AutoHide creates an entry and its tab, SlideOut
// moves the pane into the one shared slider frame, SlideIn puts the frame away and Restore docks
// the pane again. m_shown names the pane in the slider, and the animation's end value tells the
// direction: 0 means going in. An application-wide event filter is in place only while a pane is
// out.
constexpr int SlideMs = 150;

// The numbers follow the order of the areas array in the constructor: left, right, top, bottom.
// Any other value falls to the left strip.
int StripIndex(int area)
{
    switch (area) {
    case Qt::RightDockWidgetArea:
        return 1;
    case Qt::TopDockWidgetArea:
        return 2;
    case Qt::BottomDockWidgetArea:
        return 3;
    default:
        return 0;
    }
}

// True where a pane's extent is its width; on the top and bottom strips it is its height.
bool Sideways(int area)
{
    return area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
}

// A strip's tab; on the left and right strips its caption runs from top to bottom.
class AutoHideTab : public QToolButton {
public:
    AutoHideTab(const QString& text, bool vertical, QWidget* parent)
        : QToolButton(parent), m_vertical(vertical)
    {
        setText(text);
        setToolButtonStyle(Qt::ToolButtonTextOnly);
        setAutoRaise(true);
    }
    QSize sizeHint() const override
    {
        // The base class measures the caption lying flat, so a vertical tab swaps the sides: 100
        // by 24 becomes 24 by 100.
        const QSize size = QToolButton::sizeHint();
        return m_vertical ? size.transposed() : size;
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (!m_vertical) {
            QToolButton::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        // Moving the origin to the top right corner and turning by 90 degrees makes x run down and
        // y run leftwards. A tab 24 wide and 100 high is then drawn as a flat button of 100 by 24,
        // which is why the rectangle swaps height and width.
        painter.translate(width(), 0);
        painter.rotate(90);
        option.rect = QRect(0, 0, height(), width());
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }

private:
    bool m_vertical;
};

} // namespace

CAutoHidePanes::CAutoHidePanes(QMainWindow* window) : QObject(window), m_window(window)
{
    // Of() looks the object up by this name, so the two must change together.
    setObjectName(QStringLiteral("AutoHidePanes"));
    const Qt::ToolBarArea areas[4] = {Qt::LeftToolBarArea, Qt::RightToolBarArea,
                                      Qt::TopToolBarArea, Qt::BottomToolBarArea};
    for (int i = 0; i < 4; ++i) {
        auto* strip = new QToolBar(window);
        strip->setObjectName(QStringLiteral("AutoHideStrip%1").arg(i));
        strip->setMovable(false);
        strip->setFloatable(false);
        // Keeps the strip out of the main window's menu of toolbars; its visibility follows its
        // tabs instead.
        strip->toggleViewAction()->setVisible(false);
        // The break gives the top and bottom strips a row of their own instead of a place beside
        // other toolbars.
        if (i >= 2)
            window->addToolBarBreak(areas[i]);
        window->addToolBar(areas[i], strip);
        strip->hide();
        m_strips[i] = strip;
    }

    // The slider is a child of the window but not part of its layout, so it lies over the contents
    // and leaves the docked panes where they are.
    m_slider = new QFrame(window);
    m_slider->setObjectName(QStringLiteral("AutoHideSlider"));
    m_slider->setFrameShape(QFrame::StyledPanel);
    m_slider->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(m_slider);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);
    auto* caption = new QWidget(m_slider);
    caption->setObjectName(QStringLiteral("AutoHideCaption"));
    auto* row = new QHBoxLayout(caption);
    row->setContentsMargins(4, 0, 0, 0);
    auto* title = new QLabel(caption);
    title->setObjectName(QStringLiteral("AutoHideTitle"));
    row->addWidget(title, 1);
    m_pin = new QToolButton(caption);
    m_pin->setObjectName(QStringLiteral("AutoHidePin"));
    m_pin->setAutoRaise(true);
    m_pin->setText(QStringLiteral("\u21e5"));
    row->addWidget(m_pin);
    column->addWidget(caption);
    m_slider->hide();
    connect(m_pin, &QToolButton::clicked, this, [this] {
        if (m_shown)
            Restore(m_shown);
    });
    // The caption's menu is the pane's own (Auto Hide checked: choosing it docks the pane).
    caption->setContextMenuPolicy(Qt::CustomContextMenu);
    // The cast gives null when no pane is shown or the shown one is of another class; no menu
    // opens then.
    connect(caption, &QWidget::customContextMenuRequested, this, [this, caption](QPoint at) {
        auto* pane = dynamic_cast<CDockablePaneEx*>(m_shown.data());
        if (!pane)
            return;
        std::unique_ptr<QMenu> menu(pane->CreatePaneMenu(caption));
        menu->exec(caption->mapToGlobal(at));
    });

    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(SlideMs);
    // Each step asks for the rectangle anew from the entry, so m_shown has to stay set until a
    // slide in has ended.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (const Entry* e = find(m_shown))
            m_slider->setGeometry(slideRect(*e, value.toInt()));
    });
    // Both directions end here, and only the end value 0 of a slide in hides the frame. Stopping
    // the animation halfway does not come through here, so SlideIn clears the state itself when it
    // does not animate.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        if (m_animation->endValue().toInt() == 0) {
            m_slider->hide();
            m_shown = nullptr;
        }
    });
    window->installEventFilter(this);
}

CAutoHidePanes::~CAutoHidePanes()
{
    // SlideOut puts the filter on the application, and a pane may still be out at this point.
    qApp->removeEventFilter(this);
}

// Walks up to the nearest main window. This also works while the pane sits in the slider, since
// the slider is a child of that window. Null when the window has no such object.
CAutoHidePanes* CAutoHidePanes::Of(const QDockWidget* dock)
{
    for (QWidget* w = dock ? dock->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* window = qobject_cast<QMainWindow*>(w))
            return dynamic_cast<CAutoHidePanes*>(
                window->findChild<QObject*>(QStringLiteral("AutoHidePanes"), Qt::FindDirectChildrenOnly));
    return nullptr;
}

CAutoHidePanes::Entry* CAutoHidePanes::find(const QDockWidget* dock)
{
    // An entry's pane pointer can read null once the pane is destroyed; the test of dock keeps a
    // search for null from matching such an entry.
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [dock](const Entry& e) { return dock && e.dock == dock; });
    return it == m_entries.end() ? nullptr : &*it;
}

const CAutoHidePanes::Entry* CAutoHidePanes::find(const QDockWidget* dock) const
{
    return const_cast<CAutoHidePanes*>(this)->find(dock);
}

bool CAutoHidePanes::IsAutoHidden(const QDockWidget* dock) const
{
    return find(dock) != nullptr;
}

QDockWidget* CAutoHidePanes::shownPane() const
{
    return m_shown;
}

QToolBar* CAutoHidePanes::strip(int area) const
{
    return m_strips[StripIndex(area)];
}

QStringList CAutoHidePanes::autoHiddenNames() const
{
    QStringList names;
    for (const Entry& e : m_entries)
        if (e.dock)
            names << e.dock->objectName();
    return names;
}

bool CAutoHidePanes::AutoHide(QDockWidget* dock)
{
    // Accepts only a pane docked directly in this window and not yet hidden; a second call for the
    // same pane returns false and adds no second tab.
    if (!dock || find(dock) || dock->isFloating() || dock->parentWidget() != m_window)
        return false;
    const Qt::DockWidgetArea area = m_window->dockWidgetArea(dock);
    if (area == Qt::NoDockWidgetArea)
        return false;
    Entry e;
    e.dock = dock;
    e.area = area;
    // Read before the pane leaves the layout, so that SlideOut and Restore can bring back the size
    // it had when docked.
    e.extent = Sideways(area) ? dock->width() : dock->height();
    // This hides the pane but leaves it a child of the window; SlideOut moves it into the slider
    // when it is first needed.
    m_window->removeDockWidget(dock);
    // The sliding frame has a caption of its own; the pane's would repeat it.
    dock->setTitleBarWidget(new QWidget(dock));
    QToolBar* bar = strip(area);
    auto* tab = new AutoHideTab(dock->windowTitle(), Sideways(area), bar);
    tab->setObjectName(QStringLiteral("AutoHideTab_") + dock->objectName());
    e.action = bar->addWidget(tab);
    bar->show();
    e.tab = tab;
    // Lets eventFilter see the pointer enter the tab even while no pane is out and the
    // application-wide filter is off.
    tab->installEventFilter(this);
    // Pointing at the tab has usually slid the pane out already: the click keeps it out.
    connect(tab, &QToolButton::clicked, this, [this, dock] { SlideOut(dock); });
    connect(dock, &QWidget::windowTitleChanged, tab, &QToolButton::setText);
    // The captured pointer serves only for comparison in dropEntry, since the pane is already
    // being destroyed when this runs.
    connect(dock, &QObject::destroyed, this, [this, dock] { dropEntry(dock); });
    m_entries.push_back(e);
    return true;
}

void CAutoHidePanes::dropEntry(QDockWidget* dock)
{
    // When the call comes from the pane's destroyed signal, the entry's guarded pointer already
    // reads null and no longer equals dock, hence the second test.
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [dock](const Entry& e) { return e.dock == dock || e.dock.isNull(); });
    // A restored pane has no entry any more, but its destroyed connection from AutoHide still
    // leads here.
    if (it == m_entries.end())
        return;
    QToolBar* bar = strip(it->area);
    if (it->action) {
        bar->removeAction(it->action);
        it->action->deleteLater();
    }
    if (it->tab)
        it->tab->deleteLater();
    // Copied because erasing ends the life of the entry; the area is needed to see whether the
    // strip has lost its last tab.
    const int area = it->area;
    m_entries.erase(it);
    const bool empty = std::none_of(m_entries.begin(), m_entries.end(),
                                    [area](const Entry& e) { return e.area == area; });
    if (empty)
        strip(area)->hide();
}

void CAutoHidePanes::Restore(QDockWidget* dock)
{
    const Entry* e = find(dock);
    if (!e)
        return;
    // Must come before dropEntry and without animation, so that the slider is hidden and m_shown
    // cleared while the entry still exists.
    if (m_shown == dock)
        SlideIn(false);
    // Area and extent are copied out because dropEntry erases the entry that e points to.
    const auto area = Qt::DockWidgetArea(e->area);
    const int extent = e->extent;
    dropEntry(dock);
    // Setting null brings back the normal title bar but does not delete the empty widget from
    // AutoHide, so that is done here.
    if (QWidget* empty = dock->titleBarWidget()) {
        dock->setTitleBarWidget(nullptr);
        empty->deleteLater();
    }
    // Also takes the pane out of the slider, as docking makes it a child of the main window again.
    m_window->addDockWidget(area, dock);
    dock->show();
    if (extent > 0)
        m_window->resizeDocks({dock}, {extent}, Sideways(area) ? Qt::Horizontal : Qt::Vertical);
}

QRect CAutoHidePanes::slideRect(const Entry& e, int extent) const
{
    // The edge next to the strip stays fixed and the opposite one moves with extent.
    // QRect::right() is the last column inside, hence the + 1: a left strip at 0 with width 24 has
    // right() 23, and a slider of extent 200 covers columns 24 to 223. A right strip starting at
    // 976 puts the slider at 776.
    const QRect s = strip(e.area)->geometry();
    switch (StripIndex(e.area)) {
    case 1:
        return {s.left() - extent, s.top(), extent, s.height()};
    case 2:
        return {s.left(), s.bottom() + 1, s.width(), extent};
    case 3:
        return {s.left(), s.top() - extent, s.width(), extent};
    default:
        return {s.right() + 1, s.top(), extent, s.height()};
    }
}

void CAutoHidePanes::SlideOut(QDockWidget* dock)
{
    Entry* e = find(dock);
    if (!e)
        return;
    // The pane is already out or on its way. If it is sliding in, the end value is 0 and the slide
    // starts over outwards.
    if (m_shown == dock && m_animation->endValue().toInt() != 0)
        return;
    // There is only one slider, so another pane is put away at once before this one takes its
    // place.
    if (m_shown && m_shown != dock)
        SlideIn(false);
    m_animation->stop();
    // A strip that has just been shown may not have its final geometry yet, and slideRect builds
    // on it.
    if (QLayout* layout = m_window->layout())
        layout->activate();
    // At least a usable width, at most two thirds of the window.
    const int room = Sideways(e->area) ? m_window->width() : m_window->height();
    // With a window 1200 wide, an extent of 90 becomes 160 and 1000 becomes 800. The inner min and
    // max keep the lower bound at or below the upper one in tiny windows: a room of 120 gives the
    // range 120..160.
    const int extent = std::clamp(e->extent, std::min(160, room), std::max(160, room * 2 / 3));
    auto* column = static_cast<QVBoxLayout*>(m_slider->layout());
    if (dock->parentWidget() != m_slider)
        column->addWidget(dock, 1);
    m_slider->findChild<QLabel*>(QStringLiteral("AutoHideTitle"))->setText(dock->windowTitle());
    m_pin->setToolTip(StripMnemonic(i18n_string(QStringLiteral("ids_paneautohide"))));
    // Needed because removeDockWidget hid the pane in AutoHide.
    dock->show();
    m_shown = dock;
    // Starts at zero extent before the frame is shown, so it does not flash up at its previous
    // size.
    m_slider->setGeometry(slideRect(*e, 0));
    m_slider->show();
    m_slider->raise();
    // A press can land on any widget of the window, so the application is watched. Installing the
    // same filter again does not make it run twice.
    qApp->installEventFilter(this);
    m_animation->setStartValue(0);
    m_animation->setEndValue(extent);
    m_animation->start();
}

void CAutoHidePanes::SlideIn(bool animate)
{
    // Comes before the test of m_shown, so the filter goes even when the shown pane has vanished.
    qApp->removeEventFilter(this);
    if (!m_shown)
        return;
    m_animation->stop();
    const Entry* e = find(m_shown);
    // Starting from the current size lets a pane that is only half out turn back from where it is.
    const int from = !e || !m_slider->isVisible() ? 0
                     : Sideways(e->area)          ? m_slider->width()
                                                  : m_slider->height();
    // Nothing visible to move, or no animation wanted: the steps of the finished handler are done
    // here directly.
    if (!animate || from == 0) {
        m_animation->setEndValue(0);
        m_slider->hide();
        m_shown = nullptr;
        return;
    }
    m_animation->setStartValue(from);
    m_animation->setEndValue(0);
    // m_shown stays set until the finished handler runs, because the animation steps need it.
    m_animation->start();
}

bool CAutoHidePanes::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    // A tab whose pane is still sliding in is passed over, as m_shown still names that pane; only
    // a click turns it round.
    case QEvent::Enter:
        // Pointing at a tab slides its pane out, as a click does.
        for (const Entry& e : m_entries)
            if (watched == e.tab && m_shown != e.dock)
                SlideOut(e.dock);
        break;
    case QEvent::MouseButtonPress: {
        // A press elsewhere in the main window sends the shown pane back; presses in menus and
        // dialogs the pane opens do not.
        auto* w = qobject_cast<QWidget*>(watched);
        if (!m_shown || !w || w->window() != m_window || w == m_slider ||
            m_slider->isAncestorOf(w))
            break;
        // A press on a tab is left to its click handler; sliding in here would send the pane back
        // before the click could keep it out.
        const bool onTab = std::any_of(m_entries.begin(), m_entries.end(),
                                       [w](const Entry& e) { return e.tab == w; });
        if (!onTab)
            SlideIn();
        break;
    }
    case QEvent::Resize:
        // The slider's place was worked out from the old strip geometry, so it is put away at
        // once. The test of watched matters because resizes of other widgets arrive here too while
        // the application is watched.
        if (watched == m_window && m_shown)
            SlideIn(false);
        break;
    default:
        break;
    }
    // The base class returns false, so events are only observed and still reach their targets.
    return QObject::eventFilter(watched, event);
}
