// Toolbar tooltips, locked toolbars and themed toolbar fields.
#include "ui/widgets/ToolBarEx.h"

#include "platform/win/RegistryProfile.h"
#include "platform/win/ScreenDpi.h"
#include "ui/SvgBitmap.h"
#include "ui/ThemeColors.h"
#include "ui/widgets/UiStyleSwitch.h"

#include <QActionEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QToolTip>

// Fills toolbars from a resource, keeps their button lists in the profile and shows tooltips
// looked up by command id. The id in an action's data links these steps: loading writes it for
// actions the toolbar creates, and saving and tooltips read it back. Each button widget gets the
// toolbar as its event filter when its action is added, which is how tooltip events arrive here.
// Edit fields and the combo box take their colours from the theme and are coloured again by a
// theme listener.
CMFCToolBarEx::CMFCToolBarEx(const QString& title, QWidget* parent) : QToolBar(title, parent)
{
    AddThemeListener(this, [this] { recolorEdits(); });
}

uint32_t CMFCToolBarEx::CommandId(const QAction* action)
{
    if (!action)
        return 0;
    bool ok = false;
    const uint32_t id = action->data().toUInt(&ok);
    // Zero stands for no command, whether the action is null or its data is not a number.
    return ok ? id : 0;
}

bool CMFCToolBarEx::LoadToolBarWithTips(uint32_t resourceId, bool locked, const ToolTipEntry* table,
                                        const std::function<QAction*(uint32_t)>& actionFor)
{
    // Comes before the resource lookup, so the tooltips are registered even when the resource is
    // unknown and the call returns false.
    RegisterToolTips(table);
    // The flag is only ever set: a later call with false does not unlock the toolbar.
    if (locked)
        m_locked = true;
    const ToolBarResource* resource = FindToolBarResource(resourceId);
    if (!resource)
        return false;
    setIconSize(
        QSize(ScaleDpiX(resource->buttonSize.width()), ScaleDpiY(resource->buttonSize.height())));
    const std::vector<QIcon> icons = ToolBarStripIcons(*resource);
    size_t image = 0;
    for (uint32_t id : resource->buttons) {
        if (id == 0) {
            addSeparator();
            continue;
        }
        QAction* action = actionFor ? actionFor(id) : nullptr;
        if (!action) {
            action = new QAction(this);
            action->setData(id);
        }
        if (action->icon().isNull() && image < icons.size())
            action->setIcon(icons[image]);
        // Counts every button, also one that kept its own icon, while separators take no image.
        // For the ids 10, 0, 11 the images are 0 and 1; skipping a count would shift all later
        // icons.
        ++image;
        addAction(action);
    }
    return true;
}

std::optional<QString> CMFCToolBarEx::OnUserToolTip(const QAction* action) const
{
    if (!action)
        return std::nullopt;
    return ToolBarButtonToolTip(CommandId(action), action->text(), false);
}

bool CMFCToolBarEx::LoadState(const RegistryProfile& profile, const QString& section,
                              const std::function<QAction*(uint32_t)>& actionFor)
{
    if (m_locked)
        return false;
    const QString stored =
        profile.getString(section, windowTitle() + QStringLiteral("-Buttons"), QString());
    // Nothing stored leaves the current buttons alone, so the clearing comes after this test.
    if (stored.isEmpty())
        return false;
    clear();
    // "101,0,102" gives a button, a separator and a button. Parts that are not numbers, and ids
    // for which actionFor has no action, are passed over.
    for (const QString& part : stored.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const uint32_t id = part.toUInt(&ok);
        if (!ok)
            continue;
        if (id == 0) {
            addSeparator();
        } else if (QAction* action = actionFor ? actionFor(id) : nullptr) {
            addAction(action);
        }
    }
    return true;
}

bool CMFCToolBarEx::SaveState(const RegistryProfile& profile, const QString& section) const
{
    if (m_locked)
        return true;
    QStringList ids;
    for (const QAction* action : actions())
        ids << QString::number(action->isSeparator() ? 0 : CommandId(action));
    return profile.writeString(section, windowTitle() + QStringLiteral("-Buttons"),
                               ids.join(QLatin1Char(',')));
}

void CMFCToolBarEx::actionEvent(QActionEvent* event)
{
    // The base class creates the button widget, so widgetForAction finds it only after this call.
    QToolBar::actionEvent(event);
    if (event->type() != QEvent::ActionAdded)
        return;
    if (QWidget* button = widgetForAction(event->action())) {
        button->installEventFilter(this);
        if (qobject_cast<QLineEdit*>(button))
            recolorEdits();
    }
}

bool CMFCToolBarEx::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        for (QAction* action : actions()) {
            if (widgetForAction(action) != watched)
                continue;
            if (const auto text = OnUserToolTip(action)) {
                QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), *text,
                                   static_cast<QWidget*>(watched));
                return true;
            }
            // Without a text of our own the event goes on to the button's normal tooltip handling.
            break;
        }
    }
    return QToolBar::eventFilter(watched, event);
}

void CMFCToolBarEx::recolorEdits()
{
    // Searches at every depth, so fields nested in other toolbar widgets are coloured too.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        QPalette p = edit->palette();
        p.setColor(QPalette::Base, ToQColor(GetThemeBkColor()));
        p.setColor(QPalette::Text, ToQColor(GetThemeTextColor()));
        edit->setPalette(p);
    }
}

std::vector<QIcon> ToolBarStripIcons(const ToolBarResource& resource)
{
    std::vector<QIcon> icons;
    const int count = ToolBarImageCount(resource);
    if (count == 0 || resource.svgId == 0)
        return icons;
    icons.resize(size_t(count));
    const int w = resource.buttonSize.width(), h = resource.buttonSize.height();
    // Two passes give each icon a normal and a double-size pixmap for high-density screens. With
    // three 16 x 15 images and no DPI scaling the strips are 48 x 15 and 96 x 30, and the last
    // image is cut at x = 32 and x = 64.
    for (int scale : {1, 2}) {
        const int sw = ScaleDpiX(w) * scale, sh = ScaleDpiY(h) * scale;
        const QImage strip = LoadSvgBitmap(resource.svgId, sw * count, sh);
        // A failure in either pass drops all icons, so callers never get icons with one size
        // missing.
        if (strip.isNull())
            return {};
        for (int i = 0; i < count; ++i)
            icons[size_t(i)].addPixmap(QPixmap::fromImage(strip.copy(i * sw, 0, sw, sh)));
    }
    return icons;
}

CMFCToolBarComboBoxButtonTooltip::CMFCToolBarComboBoxButtonTooltip(uint32_t commandId,
                                                                   QWidget* parent)
    : QComboBox(parent), m_commandId(commandId)
{
    recolor();
    AddThemeListener(this, [this] { recolor(); });
}

void CMFCToolBarComboBoxButtonTooltip::setFrameToolTip(
    std::function<QString(uint32_t)> frameToolTip)
{
    m_frameToolTip = std::move(frameToolTip);
}

std::optional<QString> CMFCToolBarComboBoxButtonTooltip::OnGetCustomToolTipText() const
{
    // Climbs to the nearest enclosing toolbar. The table is program-wide, so the toolbar only
    // decides whether it is asked at all; outside one, just the frame's text is used.
    for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
        if (dynamic_cast<CMFCToolBarEx*>(p)) {
            if (auto text = ToolBarButtonToolTip(m_commandId, QString(), false))
                return text;
            break;
        }
    }
    if (m_frameToolTip) {
        const QString text = m_frameToolTip(m_commandId);
        if (!text.isEmpty())
            return text;
    }
    return std::nullopt;
}

bool CMFCToolBarComboBoxButtonTooltip::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        if (const auto text = OnGetCustomToolTipText()) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), *text, this);
            return true;
        }
    }
    return QComboBox::event(event);
}

void CMFCToolBarComboBoxButtonTooltip::recolor()
{
    QPalette themed = palette();
    themed.setColor(QPalette::Base, ToQColor(GetThemeBkColor()));
    themed.setColor(QPalette::Text, ToQColor(GetThemeTextColor()));
    themed.setColor(QPalette::ButtonText, ToQColor(GetThemeTextColor()));
    setPalette(themed);
}
