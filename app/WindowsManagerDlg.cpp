// The windows dialog of the Window menu.
#include "app/WindowsManagerDlg.h"

#include "app/MdiTabGroups.h"

#include "platform/i18n/I18n.h"
#include "platform/win/CommandTarget.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr uint32_t FileSaveCommand = 57603;

// The localised text of a key, or the dialog's own English text when the key has none.
QString Text(const char* key, const char* english)
{
    const QString text = i18n_find(QString::fromLatin1(key)).value_or(QString());
    return text.isEmpty() ? QString::fromLatin1(english) : text;
}

} // namespace

// Builds the widgets, connects them and fills the list last. The area may be null; the list then
// stays empty and the actions find nothing to work on.
CMFCWindowsManagerDialogEx::CMFCWindowsManagerDialogEx(CMdiTabGroups* area, QWidget* parent)
    : QDialog(parent), m_area(area)
{
    setObjectName(QStringLiteral("WindowsManagerDialog"));
    setWindowTitle(Text("ids_wmdtitle", "Windows"));
    m_label = new QLabel(Text("ids_wmdselwin", "&Select Window:"), this);
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_label->setBuddy(m_list);

    // The order of this table is the order of the buttons from top to bottom.
    const struct {
        int id;
        const char* key;
        const char* english;
    } buttons[] = {
        {Activate, "ids_wmdactivate", "&Activate"},
        {Save, "ids_wmdsave", "&Save"},
        {CloseWindows, "ids_wmdclose", "&Close Window(s)"},
        {Cascade, "ids_wmdcasc", "C&ascade"},
        {TileHorizontal, "ids_wmdtileh", "Tile &Horizontally"},
        {TileVertical, "ids_wmdtilev", "&Tile Vertically"},
        {Minimize, "ids_wmdmini", "&Minimize"},
    };
    auto* column = new QVBoxLayout;
    m_ok = new QPushButton(Text("ids_ok", "OK"), this);
    m_ok->setDefault(true);
    for (const auto& b : buttons) {
        auto* button = new QPushButton(Text(b.key, b.english), this);
        // The id doubles as the object name, so Activate can be found as "16920".
        button->setObjectName(QString::number(b.id));
        m_buttons[b.id] = button;
        column->addWidget(button);
        // OK has no row in the table; it is slotted in directly below Activate.
        if (b.id == Activate)
            column->addWidget(m_ok);
        // The id is copied into the lambda because the table is a local of the constructor and is
        // gone by the time of a click. Activate leaves the dialog open, while OK and a double
        // click also close it.
        connect(button, &QPushButton::clicked, this, [this, id = b.id] {
            if (id == Activate)
                activateSelected();
            else if (id == Save)
                saveSelected();
            else if (id == CloseWindows)
                closeSelected();
            else
                arrange(id);
        });
    }
    column->addStretch(1);
    // Tabbed documents have no arrangement on screen: those buttons are not offered.
    if (m_area && m_area->currentGroup()->viewMode() == QMdiArea::TabbedView)
        for (int id : {Cascade, TileHorizontal, TileVertical, Minimize})
            m_buttons[id]->hide();
    // With no window or several selected, activateSelected() does nothing and OK merely closes the
    // dialog.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        activateSelected();
        accept();
    });

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_label, 0, 0);
    grid->addWidget(m_list, 1, 0);
    grid->addLayout(column, 1, 1);

    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
        activateSelected();
        accept();
    });
    // This must come after the buttons are made: selecting the active window's row runs
    // updateButtons(), which uses m_ok and the entries of m_buttons.
    fill();
}

QPushButton* CMFCWindowsManagerDialogEx::button(int id) const
{
    // find() is used because operator[] would insert an empty entry for an unknown id.
    const auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

void CMFCWindowsManagerDialogEx::fill()
{
    // This drops the selection too, so after a refill only the active window is selected.
    m_list->clear();
    if (!m_area)
        return;
    QMdiSubWindow* active = m_area->activeSubWindow();
    for (QMdiSubWindow* sub : m_area->subWindowList()) {
        auto* item = new QListWidgetItem(sub->windowTitle(), m_list);
        // Stored as QObject* because selected() reads that same type back before casting. The
        // pointer does not follow the window's lifetime, so the list has to be refilled after
        // windows close.
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<QObject*>(sub)));
        if (sub == active)
            item->setSelected(true);
    }
    // Needed even when no row was selected above, since then no selection signal need arrive to
    // set the buttons.
    updateButtons();
}

std::vector<QMdiSubWindow*> CMFCWindowsManagerDialogEx::selected() const
{
    std::vector<QMdiSubWindow*> windows;
    // Walking the rows gives the windows in list order, whatever order they were clicked in.
    // arrange() takes their places from this order.
    for (int row = 0; row < m_list->count(); ++row) {
        const QListWidgetItem* item = m_list->item(row);
        if (!item->isSelected())
            continue;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(item->data(Qt::UserRole).value<QObject*>()))
            windows.push_back(sub);
    }
    return windows;
}

void CMFCWindowsManagerDialogEx::updateButtons()
{
    const size_t count = selected().size();
    m_buttons[Activate]->setEnabled(count == 1);
    // OK stays enabled for any selection because it also serves to close the dialog.
    m_ok->setEnabled(true);
    for (int id : {Save, CloseWindows, Minimize})
        m_buttons[id]->setEnabled(count >= 1);
    // Cascading and tiling need at least two windows; minimising, set above, needs one.
    for (int id : {Cascade, TileHorizontal, TileVertical})
        m_buttons[id]->setEnabled(count >= 2);
}

void CMFCWindowsManagerDialogEx::activateSelected()
{
    const std::vector<QMdiSubWindow*> windows = selected();
    if (windows.size() == 1 && m_area)
        m_area->setActiveSubWindow(windows.front());
}

void CMFCWindowsManagerDialogEx::saveSelected()
{
    for (QMdiSubWindow* sub : selected()) {
        // A window whose widget is not a CommandTarget is skipped. So is one that reports saving
        // as disabled or gives no answer, since an empty optional counts as false.
        auto* target = dynamic_cast<CommandTarget*>(sub->widget());
        if (target && target->OnUpdateCommand(FileSaveCommand).value_or(false))
            target->OnCommand(FileSaveCommand);
    }
    fill(); // a save may rename a window
}

void CMFCWindowsManagerDialogEx::closeSelected()
{
    // Closing one window may destroy others in the list. QPointer turns null when its window is
    // deleted, so the loop below skips it instead of calling through a dangling pointer.
    std::vector<QPointer<QMdiSubWindow>> windows;
    for (QMdiSubWindow* sub : selected())
        windows.emplace_back(sub);
    // Each window asks about its own unsaved changes and may stay open.
    for (const QPointer<QMdiSubWindow>& sub : windows)
        if (sub)
            sub->close();
    fill();
}

void CMFCWindowsManagerDialogEx::arrange(int id)
{
    const std::vector<QMdiSubWindow*> windows = selected();
    if (!m_area || windows.empty())
        return;
    // The viewport's rectangle starts at 0,0, so the positions below need no offset.
    const QRect room = m_area->currentGroup()->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* sub = windows[size_t(i)];
        if (id == Minimize) {
            sub->showMinimized();
            continue;
        }
        // A minimised or maximised window must return to its normal state first, or the new
        // geometry would not show as its place on screen.
        sub->showNormal();
        if (id == Cascade) {
            const int step = 24;
            // In a room of 900 x 600 the third window (i = 2) goes to 48,48 with a size of 600 x
            // 400.
            sub->setGeometry(i * step, i * step, room.width() * 2 / 3, room.height() * 2 / 3);
        } else if (id == TileHorizontal) {
            // Full-width rows from the top: 600 pixels for 4 windows give rows of 150 at 0, 150,
            // 300 and 450. Integer division leaves any remainder empty at the bottom.
            const int h = room.height() / n;
            sub->setGeometry(0, i * h, room.width(), h);
        } else if (id == TileVertical) {
            // The same in columns: 1000 pixels for 3 windows give widths of 333, with one pixel
            // left at the right.
            const int w = room.width() / n;
            sub->setGeometry(i * w, 0, w, room.height());
        }
    }
}
