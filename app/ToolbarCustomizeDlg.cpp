// The toolbar customisation dialog.
#include "app/ToolbarCustomizeDlg.h"

#include "platform/i18n/I18n.h"
#include "ui/ToolbarLayout.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <set>

namespace {

QString ToolbarCustomizeDlgText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// Walks the menu depth first, so commands come out in menu order with submenus in their place. The
// recursion shares seen: a menu with 1, a submenu of 2 and 1, then 3 gives 1, 2, 3.
void CollectCommands(const QMenu* menu, std::set<uint32_t>& seen,
                     std::vector<std::pair<uint32_t, QString>>& out)
{
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        if (a->menu()) {
            CollectCommands(a->menu(), seen, out);
            continue;
        }
        const uint32_t id = a->data().toUInt();
        // An action without a numeric command id reads as 0 and is left out.
        if (id == 0 || !seen.insert(id).second)
            continue;
        const QString text = CleanDroppedButtonText(a->text());
        if (!text.isEmpty())
            out.emplace_back(id, text);
    }
}

// The command list: a drag carries the command id.
class CommandList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override
    {
        // With no data the view starts no drag.
        if (items.isEmpty())
            return nullptr;
        return ToolbarCommandMimeData(items.front()->data(Qt::UserRole).toUInt());
    }
    QStringList mimeTypes() const override { return {QString::fromLatin1(ToolbarCommandMime)}; }
};

// Empty when the drag is not a command: another format, text that is no number, or id 0, which
// stands for no command.
std::optional<uint32_t> DraggedCommand(const QMimeData* data)
{
    if (!data || !data->hasFormat(QString::fromLatin1(ToolbarCommandMime)))
        return std::nullopt;
    bool ok = false;
    const uint32_t id = data->data(QString::fromLatin1(ToolbarCommandMime)).toUInt(&ok);
    if (!ok || id == 0)
        return std::nullopt;
    return id;
}

} // namespace

// Two sets keep duplicates out at different levels: seen within one menu, seenAll across the bar.
// A command found in two menus is thus shown in both categories but once in the full list, with
// the text of the first.
std::vector<CommandCategory> MenuCommandCategories(const QMenuBar* bar, const QString& allName)
{
    std::vector<CommandCategory> categories;
    CommandCategory all{allName, {}};
    std::set<uint32_t> seenAll;
    for (const QAction* top : bar->actions()) {
        if (!top->menu())
            continue;
        CommandCategory category{CleanDroppedButtonText(top->text()), {}};
        std::set<uint32_t> seen;
        CollectCommands(top->menu(), seen, category.commands);
        for (const auto& command : category.commands)
            if (seenAll.insert(command.first).second)
                all.commands.push_back(command);
        // A menu without commands gets no category. The full list is added even when empty, so the
        // result has at least one entry.
        if (!category.commands.empty())
            categories.push_back(std::move(category));
    }
    // Stable, so commands with equal texts stay in menu order.
    std::stable_sort(all.commands.begin(), all.commands.end(), [](const auto& a, const auto& b) {
        return QString::localeAwareCompare(a.second, b.second) < 0;
    });
    categories.push_back(std::move(all));
    return categories;
}

// The id travels as decimal text, 30927 as "30927", which DraggedCommand reads back. The caller
// takes over the returned object.
QMimeData* ToolbarCommandMimeData(uint32_t id)
{
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(ToolbarCommandMime), QByteArray::number(id));
    return data;
}

CMFCToolBarsCustomizeDialogEx::CMFCToolBarsCustomizeDialogEx(
    QWidget* frame, const QMenuBar* menus, QToolBar* toolbar,
    std::function<void(uint32_t, QAction*)> dropped, std::function<void(bool)> customising)
    : QDialog(frame), m_toolbar(toolbar), m_dropped(std::move(dropped)),
      m_customising(std::move(customising))
{
    setObjectName(QStringLiteral("ToolbarCustomizeDialog"));
    // Closing deletes the dialog, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ToolbarCustomizeDlgText("ids_customize"));

    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget(tabs);
    // A missing text and an empty one both fall back to "Commands".
    const QString title = i18n_find(QStringLiteral("ids_tctitle")).value_or(QString());
    tabs->addTab(page, title.isEmpty() ? QStringLiteral("Commands") : title);

    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(ToolbarCustomizeDlgText("ids_tccat"), page), 0, 0);
    grid->addWidget(new QLabel(ToolbarCustomizeDlgText("ids_tccmd"), page), 0, 1);
    m_categoryList = new QListWidget(page);
    m_categoryList->setObjectName(QStringLiteral("Categories"));
    m_commandList = new CommandList(page);
    m_commandList->setObjectName(QStringLiteral("Commands"));
    m_commandList->setDragEnabled(true);
    m_commandList->setDragDropMode(QAbstractItemView::DragOnly);
    grid->addWidget(m_categoryList, 1, 0);
    grid->addWidget(m_commandList, 1, 1);
    auto* tip = new QLabel(ToolbarCustomizeDlgText("ids_tctip"), page);
    tip->setObjectName(QStringLiteral("Description"));
    tip->setWordWrap(true);
    grid->addWidget(tip, 2, 0, 1, 2);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close =
        buttons->addButton(ToolbarCustomizeDlgText("ids_close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("CloseButton"));
    // Closing a visible dialog goes through reject to the finished signal, where the customising
    // mode is ended.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);

    m_categories = MenuCommandCategories(menus, ToolbarCustomizeDlgText("ids_tcallcmd"));
    for (const CommandCategory& category : m_categories)
        m_categoryList->addItem(category.name);
    // A row number is used as an index into m_categories, so the list must keep the same order and
    // the vector must be filled first. Connecting before setCurrentRow makes the first category
    // show at once.
    connect(m_categoryList, &QListWidget::currentRowChanged, this,
            [this](int row) { showCategory(row); });
    m_categoryList->setCurrentRow(0);

    if (m_toolbar) {
        // Qt delivers drag events only to widgets that accept drops; the filter then answers them
        // in the bar's place.
        m_toolbar->setAcceptDrops(true);
        m_toolbar->installEventFilter(this);
    }
    if (m_customising)
        m_customising(true);
    // The mode ends when the dialog is closed, not when it is deleted with the frame.
    connect(this, &QDialog::finished, this, [this] {
        // The bar may be gone by now, which the QPointer shows as null; the callback is told of
        // the end all the same.
        if (m_toolbar) {
            m_toolbar->removeEventFilter(this);
            m_toolbar->setAcceptDrops(false);
        }
        if (m_customising)
            m_customising(false);
    });
}

CMFCToolBarsCustomizeDialogEx::~CMFCToolBarsCustomizeDialogEx() = default;

void CMFCToolBarsCustomizeDialogEx::showCategory(int row)
{
    // Clearing comes first, so a row out of range, such as -1 for no selection, leaves the list
    // empty.
    m_commandList->clear();
    if (row < 0 || size_t(row) >= m_categories.size())
        return;
    for (const auto& [id, text] : m_categories[size_t(row)].commands) {
        // Constructing the item with the list appends it and hands it over; clear deletes it
        // later. The id stored here is what mimeData puts into the drag.
        auto* item = new QListWidgetItem(text, m_commandList);
        item->setData(Qt::UserRole, id);
    }
}

bool CMFCToolBarsCustomizeDialogEx::eventFilter(QObject* watched, QEvent* event)
{
    // Only the toolbar's events are handled here.
    if (watched != m_toolbar)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both. Moves are answered
        // like the entry, and returning true keeps the bar's own handling out.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (DraggedCommand(drag->mimeData()))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const auto id = DraggedCommand(drop->mimeData());
        if (!id)
            return true;
        // The position is in the bar's coordinates, as the bar is the watched object. The command
        // goes before the action under the point, whichever half was hit; over free room before is
        // null, the end.
        QAction* before =
            static_cast<QToolBar*>(m_toolbar.data())->actionAt(drop->position().toPoint());
        if (m_dropped)
            m_dropped(*id, before);
        drop->acceptProposedAction();
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}
