/*
 * Shows a folder tree under a toolbar and makes the tree's current row the one source of the
 * selected folder. A change of that row, whether by a click, SelectFolder, a history command or
 * the restore at start-up, arrives in OnSelectionChanged, which saves the folder, extends the
 * history and then tells the host. Toolbar buttons go through RunCommand, which reaches the world
 * outside the pane through the host's callbacks, each tested before it is called. SelectFolder
 * also leaves a path in m_revealing, and the tree is scrolled to that row again as rows come and
 * go, until user input or another selection ends it.
 */
#include "browser/wnd/FoldersPane.h"

#include "browser/FolderTreeModel.h"
#include "platform/i18n/I18n.h"
#include "platform/win/FileNameText.h"
#include "platform/win/RegistryProfile.h"

#include <QAction>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const QString Settings = QStringLiteral("Settings");

// The remembered folder travels as UTF-16 text in a binary value; a name's bytes that are not
// text stay in it as the surrogates that FileNameText.h keeps them by.
QByteArray FolderBytes(const QString& folder)
{
    // The size counts UTF-16 units, two bytes each, so "/a" gives 4 bytes. No terminator is
    // stored, and FolderOf takes the length from the byte count alone.
    return QByteArray(reinterpret_cast<const char*>(folder.utf16()), folder.size() * 2);
}

QString FolderOf(const QByteArray& bytes)
{
    return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

} // namespace

CFoldersPane::CFoldersPane(FoldersPaneHost host, QWidget* parent)
    : QWidget(parent), m_host(std::move(host)), m_toolbar(new QToolBar(this)),
      m_tree(new QTreeView(this)), m_model(new FolderTreeModel(QStringLiteral("/"), this)),
      m_revealTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("FoldersPane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 0, 1, 1);
    layout->setSpacing(1);
    m_toolbar->setIconSize(QSize(16, 16));
    m_toolbar->setMovable(false);
    QStyle* st = style();
    // A null text marks a separator; its id and icon are not used.
    struct Button {
        uint32_t id;
        QStyle::StandardPixmap icon;
        const char* text;
    };
    const Button buttons[] = {
        {FoldersCmd::Back, QStyle::SP_ArrowBack, "Back"},
        {FoldersCmd::Forward, QStyle::SP_ArrowForward, "Forward"},
        {0, {}, nullptr},
        {FoldersCmd::Browse, QStyle::SP_FileDialogContentsView, "Browse"},
        {FoldersCmd::GoToCapture, QStyle::SP_DirHomeIcon, "Go to capture folder"},
        {0, {}, nullptr},
        {FoldersCmd::OpenCapture, QStyle::SP_DirOpenIcon, "Open capture folder"},
        {FoldersCmd::OpenRecording, QStyle::SP_DriveFDIcon, "Open recording folder"}};
    for (const Button& b : buttons) {
        if (!b.text) {
            m_toolbar->addSeparator();
            continue;
        }
        QAction* a = m_toolbar->addAction(st->standardIcon(b.icon), QString::fromUtf8(b.text));
        // The id in the action's data is what action() searches by.
        a->setData(b.id);
        a->setObjectName(QStringLiteral("FoldersCmd%1").arg(b.id));
        // The id is captured by value because the button array is gone once the constructor
        // returns, while the action can be triggered much later.
        connect(a, &QAction::triggered, this, [this, id = b.id] { RunCommand(id); });
    }
    layout->addWidget(m_toolbar);

    // A model of our own over the folders' bytes: Qt's file-system model leaves out every name
    // that is not UTF-8, so such a folder could be neither shown nor browsed.
    m_model->setFolderIcon(QFileIconProvider().icon(QFileIconProvider::Folder));
    // The model has to be set before the connections below: setModel gives the view a new
    // selection model, so one fetched earlier would no longer report the current row.
    m_tree->setModel(m_model);
    m_tree->header()->hide();
    m_tree->setUniformRowHeights(true);
    m_tree->setExpandsOnDoubleClick(true);
    layout->addWidget(m_tree, 1);
    setFocusProxy(m_tree);

    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { OnSelectionChanged(); });
    // An open folder is read again and watched while it is open.
    connect(m_tree, &QTreeView::expanded, m_model,
            [this](const QModelIndex& index) { m_model->setFolderShown(index, true); });
    connect(m_tree, &QTreeView::collapsed, m_model,
            [this](const QModelIndex& index) { m_model->setFolderShown(index, false); });
    // Single shot with a zero interval: the scroll runs when control is back in the event loop,
    // after the model has finished its change, and a burst of row signals ends in one scroll
    // because each start() replaces the pending one.
    m_revealTimer->setSingleShot(true);
    m_revealTimer->setInterval(0);
    connect(m_revealTimer, &QTimer::timeout, this, [this] { RevealSelectedFolder(); });
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_model, signal, this, [this](const QModelIndex& parent) {
            OnFolderRowsChanged(m_model->filePath(parent));
        });
    // Wheel and mouse events go to the viewport, keys to the tree and drags to the scroll bar, so
    // the filter has to sit on all three to notice the user taking over.
    for (QObject* part : {static_cast<QObject*>(m_tree), static_cast<QObject*>(m_tree->viewport()),
                          static_cast<QObject*>(m_tree->verticalScrollBar())})
        part->installEventFilter(this);
    connect(m_tree, &QTreeView::doubleClicked, this, [this] {
        if (m_doubleClickOpens && !GetSelectedFolder().isEmpty() && m_host.activateBrowser)
            m_host.activateBrowser();
    });

    // Restoring comes after the connections and the toolbar, since SelectFolder runs
    // OnSelectionChanged: the restored folder becomes the first history entry, and folderChanged
    // can be called while the constructor is still running.
    if (SaveCurrentDirectory() && m_host.profile) {
        if (const auto bytes =
                m_host.profile->getBinary(QStringLiteral("titleext"), QStringLiteral("bdir"));
            bytes && !bytes->isEmpty())
            SelectFolder(FolderOf(*bytes));
    }
    UpdateActions();
    UpdateToolTips();
}

// A missing setting counts as on. Without a profile the answer is also true, so callers test
// m_host.profile themselves before using it.
bool CFoldersPane::SaveCurrentDirectory() const
{
    return !m_host.profile ||
           m_host.profile->getInt(Settings, QStringLiteral("SaveCurrentDirectory"), 1) != 0;
}

QAction* CFoldersPane::action(uint32_t id) const
{
    // A separator has no data, which reads as id 0, so the isSeparator test keeps a lookup of 0
    // from returning one.
    for (QAction* a : m_toolbar->actions())
        if (a->data().toUInt() == id && !a->isSeparator())
            return a;
    return nullptr;
}

QString CFoldersPane::GetSelectedFolder() const
{
    const QModelIndex current = m_tree->currentIndex();
    if (!current.isValid())
        return {};
    QString path = m_model->filePath(current);
    if (path.isEmpty() || !IsFolderPath(path))
        return {};
    // The root "/" already ends in a separator and stays as it is; "/home" becomes "/home/".
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

bool CFoldersPane::SelectFolder(const QString& folder)
{
    if (folder.isEmpty() || !IsFolderPath(folder))
        return false;
    const QString canonical = CanonicalFilePath(folder);
    // Opening a folder reads it again, which may move the rows below it.
    const QPersistentModelIndex index = m_model->folderIndex(canonical);
    if (!index.isValid())
        return false;
    // Expands from the parent up to the top. Each step may reread the rows below the folder being
    // opened, which is why the target is held by a persistent index.
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        m_tree->expand(up);
    m_tree->setCurrentIndex(index);
    // Kept in canonical form because RevealSelectedFolder compares it with the model's path of the
    // current row, and a different spelling would read as the user having moved on.
    m_revealing = canonical;
    RevealSelectedFolder();
    return true;
}

void CFoldersPane::RevealSelectedFolder()
{
    if (m_revealing.isEmpty())
        return;
    const QModelIndex current = m_tree->currentIndex();
    if (!current.isValid() || m_model->filePath(current) != m_revealing) {
        m_revealing.clear(); // the user has moved on
        return;
    }
    // m_revealing stays set after the scroll, so rows that arrive later can bring the tree here
    // again.
    m_tree->scrollTo(current, QAbstractItemView::PositionAtCenter);
}

void CFoldersPane::OnFolderRowsChanged(const QString& folder)
{
    // Only folders on the way to it move it.
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    // The closing separator in the prefix keeps "/home/a" from matching "/home/ab". With
    // "/home/user/pics" being revealed, changes in "/home" restart the timer, while changes inside
    // "pics" itself do not, as they lie below its row.
    if (!m_revealing.isEmpty() && m_revealing.startsWith(prefix))
        m_revealTimer->start();
}

// Only takes note of the input that ends a reveal; the event still goes on to the tree.
bool CFoldersPane::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Wheel:
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
        m_revealing.clear();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void CFoldersPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A tree laid out for the first time (the pane behind another tab at start-up) had no
    // rows to scroll by.
    RevealSelectedFolder();
}

void CFoldersPane::OnSelectionChanged()
{
    const QString folder = GetSelectedFolder();
    if (folder.isEmpty())
        return;
    // History and profile hold the path without the trailing separator that GetSelectedFolder
    // adds: "/home/user/" becomes "/home/user". The root, one character long, is left whole.
    QString bare = folder;
    if (bare.size() > 1)
        bare.chop(1);
    if (SaveCurrentDirectory() && m_host.profile)
        m_host.profile->writeBinary(QStringLiteral("titleext"), QStringLiteral("bdir"),
                                    FolderBytes(bare));
    m_back.push_back(bare);
    UpdateActions();
    // Called last, so a host that asks for the selected folder or the history from here sees the
    // new state.
    if (m_host.folderChanged)
        m_host.folderChanged();
}

bool CFoldersPane::CommandEnabled(uint32_t id) const
{
    // The last entry is the folder selected now, so going back takes at least two.
    if (id == FoldersCmd::Back)
        return m_back.size() >= 2;
    if (id == FoldersCmd::Forward)
        return !m_forward.isEmpty();
    return true;
}

void CFoldersPane::UpdateActions()
{
    for (uint32_t id : {FoldersCmd::Back, FoldersCmd::Forward})
        if (QAction* a = action(id))
            a->setEnabled(CommandEnabled(id));
}

void CFoldersPane::UpdateToolTips()
{
    // An empty translation leaves the action's existing tooltip in place.
    auto set = [this](uint32_t id, const QString& text) {
        if (QAction* a = action(id); a && !text.isEmpty())
            a->setToolTip(text);
    };
    set(FoldersCmd::Back, i18n_string(QStringLiteral("ids_back")));
    set(FoldersCmd::Forward, i18n_string(QStringLiteral("ids_forward")));
    set(FoldersCmd::Browse, i18n_string(QStringLiteral("ids_browse")));
    // Asks with create off, so refreshing a tooltip does not make the folder; the commands in
    // RunCommand ask with it on.
    if (m_host.captureFolder)
        if (const QString capture = m_host.captureFolder(false); !capture.isEmpty()) {
            set(FoldersCmd::GoToCapture,
                i18n_string(QStringLiteral("ids_browse")) + u' ' + capture);
            set(FoldersCmd::OpenCapture, i18n_string(QStringLiteral("ids_open")) + u' ' + capture);
        }
    if (m_host.recordingFolder)
        if (const QString rec = m_host.recordingFolder(); !rec.isEmpty())
            set(FoldersCmd::OpenRecording, i18n_string(QStringLiteral("ids_open")) + u' ' + rec);
}

void CFoldersPane::RunCommand(uint32_t id)
{
    switch (id) {
    case FoldersCmd::Back: {
        if (m_back.size() < 2)
            return;
        // With back [A, B, C], C moves to the forward list and B is taken off; selecting B pushes
        // it again through OnSelectionChanged, leaving back [A, B] and forward [C].
        m_forward.push_back(m_back.takeLast());
        const QString previous = m_back.takeLast();
        // The selection change pushes it again.
        if (!SelectFolder(previous))
            m_back.push_back(previous);
        break;
    }
    case FoldersCmd::Forward: {
        if (m_forward.isEmpty())
            return;
        // The folder joins the back list through OnSelectionChanged, so it is not pushed here.
        SelectFolder(m_forward.takeLast());
        break;
    }
    case FoldersCmd::Browse:
        if (m_host.activateBrowser)
            m_host.activateBrowser();
        break;
    case FoldersCmd::GoToCapture:
        if (m_host.captureFolder)
            if (const QString folder = m_host.captureFolder(true); !folder.isEmpty())
                SelectFolder(folder);
        break;
    case FoldersCmd::OpenCapture:
        if (m_host.captureFolder && m_host.openFolder)
            if (const QString folder = m_host.captureFolder(true); !folder.isEmpty())
                m_host.openFolder(folder);
        break;
    case FoldersCmd::OpenRecording:
        if (m_host.recordingFolder && m_host.openFolder)
            if (const QString folder = m_host.recordingFolder(); !folder.isEmpty())
                m_host.openFolder(folder);
        break;
    default:
        return;
    }
    UpdateActions();
    UpdateToolTips();
}
