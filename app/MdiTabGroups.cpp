// Tab groups of document windows over a splitter of tabbed MDI areas.
#include "app/MdiTabGroups.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>

#include <algorithm>

CMdiTabGroups::CMdiTabGroups(QWidget* parent) : QSplitter(parent)
{
    setObjectName(QStringLiteral("MdiTabGroups"));
    setChildrenCollapsible(false);
    m_current = addGroup(0);
    // A window that is already the active one of its group says nothing when the user turns to
    // it from another group: the group that takes the focus becomes the current one.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        for (int i = 0; now && i < count(); ++i)
            if (QMdiArea* area = group(i); area != m_current && area->isAncestorOf(now))
                makeCurrent(area);
    });
}

CMdiTabGroups::~CMdiTabGroups()
{
    // The groups announce their last activations while the base class destroys them.
    disconnect(qApp, nullptr, this, nullptr);
    for (int i = 0; i < count(); ++i)
        group(i)->disconnect(this);
}

QMdiArea* CMdiTabGroups::addGroup(int index)
{
    auto* area = new QMdiArea;
    area->setViewMode(QMdiArea::TabbedView);
    area->setTabsClosable(true);
    area->setTabsMovable(true);
    area->setDocumentMode(true);
    if (m_background.style() != Qt::NoBrush)
        area->setBackground(m_background);
    insertWidget(index, area);
    connect(area, &QMdiArea::subWindowActivated, this,
            [this, area](QMdiSubWindow* frame) { onActivated(area, frame); });
    // A press on a group's tabs makes it the current group even when the tab was current already.
    if (QTabBar* bar = area->findChild<QTabBar*>())
        bar->installEventFilter(this);
    return area;
}

bool CMdiTabGroups::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress)
        for (int i = 0; i < count(); ++i)
            if (QMdiArea* area = group(i); area != m_current && area->isAncestorOf(
                                                                    qobject_cast<QWidget*>(watched)))
                makeCurrent(area);
    return QSplitter::eventFilter(watched, event);
}

void CMdiTabGroups::onActivated(QMdiArea* area, QMdiSubWindow* frame)
{
    if (m_moving)
        return;
    if (!frame) {
        if (area != m_current)
            return;
        m_announced = true;
        announce(nullptr);
        // The group's last window went: the group goes too, once the window is gone.
        if (count() > 1)
            QMetaObject::invokeMethod(
                this, [this] { dropEmptyGroups(); }, Qt::QueuedConnection);
        return;
    }
    m_current = area;
    m_announced = true;
    announce(frame);
}

void CMdiTabGroups::announce(QMdiSubWindow* frame)
{
    if (onSubWindowActivated)
        onSubWindowActivated(frame);
}

void CMdiTabGroups::announceGroups()
{
    if (onGroupsChanged)
        onGroupsChanged();
}

void CMdiTabGroups::makeCurrent(QMdiArea* area)
{
    if (area == m_current)
        return;
    m_current = area;
    announce(activeSubWindow());
}

QMdiSubWindow* CMdiTabGroups::addSubWindow(QWidget* content)
{
    QMdiSubWindow* frame = m_current->addSubWindow(content);
    if (frame)
        connect(frame, &QObject::destroyed, this, [this] { dropEmptyGroups(); },
                Qt::QueuedConnection);
    return frame;
}

QMdiSubWindow* CMdiTabGroups::activeSubWindow() const
{
    return m_current->activeSubWindow();
}

QMdiSubWindow* CMdiTabGroups::currentSubWindow() const
{
    return m_current->currentSubWindow();
}

void CMdiTabGroups::setActiveSubWindow(QMdiSubWindow* frame)
{
    const int index = groupIndexOf(frame);
    if (index < 0)
        return;
    QMdiArea* area = group(index);
    const bool otherGroup = area != m_current;
    m_current = area;
    m_announced = false;
    area->setActiveSubWindow(frame);
    // Already the active window of its group: the group did not say so.
    if (otherGroup && !m_announced && area->activeSubWindow() == frame)
        announce(frame);
}

QList<QMdiSubWindow*> CMdiTabGroups::subWindowList() const
{
    QList<QMdiSubWindow*> all;
    for (int i = 0; i < count(); ++i)
        all += group(i)->subWindowList();
    return all;
}

void CMdiTabGroups::setBackground(const QBrush& brush)
{
    m_background = brush;
    for (int i = 0; i < count(); ++i)
        group(i)->setBackground(brush);
}

QBrush CMdiTabGroups::background() const
{
    return m_current->background();
}

int CMdiTabGroups::groupCount() const
{
    return count();
}

QMdiArea* CMdiTabGroups::group(int index) const
{
    return qobject_cast<QMdiArea*>(widget(index));
}

int CMdiTabGroups::groupIndexOf(const QMdiSubWindow* frame) const
{
    if (!frame)
        return -1;
    for (int i = 0; i < count(); ++i)
        if (frame->mdiArea() == group(i))
            return i;
    return -1;
}

bool CMdiTabGroups::CanCreateGroup(Place place) const
{
    const Qt::Orientation direction = place == Place::Below ? Qt::Vertical : Qt::Horizontal;
    return activeSubWindow() && m_current->subWindowList().size() > 1 &&
           (count() == 1 || orientation() == direction);
}

bool CMdiTabGroups::CreateGroup(Place place)
{
    if (!CanCreateGroup(place))
        return false;
    if (count() == 1)
        setOrientation(place == Place::Below ? Qt::Vertical : Qt::Horizontal);
    QMdiSubWindow* frame = activeSubWindow();
    QMdiArea* fresh = addGroup(indexOf(m_current) + 1);
    moveWindow(frame, fresh);
    // The groups share the room evenly.
    const int room = orientation() == Qt::Horizontal ? width() : height();
    setSizes(QList<int>(count(), std::max(1, room / count())));
    announceGroups();
    return true;
}

bool CMdiTabGroups::CanMoveToGroup(int step) const
{
    const int target = indexOf(m_current) + step;
    return activeSubWindow() && step != 0 && target >= 0 && target < count();
}

bool CMdiTabGroups::MoveToGroup(int step)
{
    if (!CanMoveToGroup(step))
        return false;
    moveWindow(activeSubWindow(), group(indexOf(m_current) + step));
    dropEmptyGroups();
    announceGroups();
    return true;
}

void CMdiTabGroups::moveWindow(QMdiSubWindow* frame, QMdiArea* to)
{
    m_moving = true;
    QMdiArea* from = frame->mdiArea();
    from->removeSubWindow(frame);
    // The window leaves maximised for its old group's room; it must arrive unmaximised, or the
    // new group takes it as maximised already, never fits it to its own room and restores its
    // other windows to small frames when it becomes the active one.
    frame->setWindowState(frame->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    // A group whose active window went shows its others shrunk, none current: one of them
    // becomes its current tab again, filling the group.
    const QList<QMdiSubWindow*> left = from->subWindowList();
    if (!left.isEmpty()) {
        QMdiSubWindow* next = from->currentSubWindow() ? from->currentSubWindow() : left.back();
        from->setActiveSubWindow(next);
        next->showMaximized();
    }
    to->addSubWindow(frame);
    frame->showMaximized();
    m_moving = false;
    m_current = to;
    m_announced = false;
    to->setActiveSubWindow(frame);
    if (!m_announced)
        announce(frame);
}

void CMdiTabGroups::dropEmptyGroups()
{
    bool dropped = false;
    for (int i = count() - 1; i >= 0 && count() > 1; --i) {
        QMdiArea* area = group(i);
        if (!area->subWindowList().isEmpty())
            continue;
        if (area == m_current)
            m_current = group(i > 0 ? i - 1 : 1);
        area->disconnect(this);
        area->hide();
        area->setParent(nullptr);
        area->deleteLater();
        dropped = true;
    }
    if (!dropped)
        return;
    announceGroups();
    m_announced = false;
    if (QMdiSubWindow* frame = m_current->currentSubWindow())
        m_current->setActiveSubWindow(frame);
    if (!m_announced)
        announce(activeSubWindow());
}
