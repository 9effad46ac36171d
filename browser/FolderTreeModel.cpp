// FolderTreeModel: the folders under a root folder, read by their bytes when needed.
#include "browser/FolderTreeModel.h"

#include "platform/win/FileNameText.h"
#include "platform/win/FolderChangeWatch.h"

#include <QDir>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// The root "/" already ends with a separator. A doubled one would make a key that m_byPath lookups
// with clean paths miss.
QString ChildPath(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

bool IsHiddenName(const QString& name)
{
    return name.startsWith(u'.');
}

// Changes on disk come in bursts (a copied tree, a program making its folders): the rows are
// brought in line once the burst is over.
constexpr int RefreshDelayMs = 100;

} // namespace

// Nothing is read from disk here: the root stays unlisted until a view fetches its rows or
// folderIndex walks through it. The collator's numeric mode puts "folder2" before "folder10".
FolderTreeModel::FolderTreeModel(const QString& rootFolder, QObject* parent)
    : QAbstractItemModel(parent), m_root(std::make_unique<Node>()),
      m_pendingTimer(new QTimer(this))
{
    m_root->path = QDir::cleanPath(rootFolder.isEmpty() ? QStringLiteral("/") : rootFolder);
    m_root->name = m_root->path;
    m_root->shown = true; // the view always shows the root's rows
    m_byPath.insert(m_root->path, m_root.get());
    m_collator.setNumericMode(true);
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_watch = std::make_unique<FolderChangeWatch>(
        [this](const QString& folder, const QString& name, bool isFolder) {
            onChanged(folder, name, isFolder);
        });
    m_pendingTimer->setSingleShot(true);
    m_pendingTimer->setInterval(RefreshDelayMs);
    connect(m_pendingTimer, &QTimer::timeout, this, [this] { refreshPending(); });
}

FolderTreeModel::~FolderTreeModel() = default;

QString FolderTreeModel::rootFolder() const
{
    return m_root->path;
}

// An invalid index stands for the root, whose children are the top-level rows. Nodes are owned
// through pointers, so their addresses in the indexes survive a shift of the rows around them.
FolderTreeModel::Node* FolderTreeModel::nodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : m_root.get();
}

// The row comes from the node itself, so whoever inserts or removes children must renumber the
// siblings.
QModelIndex FolderTreeModel::indexOf(const Node* node) const
{
    if (!node || node == m_root.get())
        return {};
    return createIndex(node->row, 0, const_cast<Node*>(node));
}

QString FolderTreeModel::filePath(const QModelIndex& index) const
{
    return nodeOf(index)->path;
}

// Must order names exactly as wantedNames does, since folderIndex uses it to place a single row
// among the sorted ones.
bool FolderTreeModel::lessThan(const QString& a, const QString& b) const
{
    const int order = m_collator.compare(ShownFileName(a), ShownFileName(b));
    return order != 0 ? order < 0 : a < b; // names apart only in bytes that are not text
}

QStringList FolderTreeModel::wantedNames(const Node* node) const
{
    struct Entry {
        QString name;
        QString shown;
    };
    std::vector<Entry> entries;
    for (const QString& name : SubfolderNames(node->path)) {
        // A hidden folder is left out unless folderIndex pinned it; without that exception the
        // next refresh would remove the row it had just opened.
        if (IsHiddenName(name) &&
            std::none_of(node->children.begin(), node->children.end(),
                         [&](const auto& c) { return c->pinned && c->name == name; }))
            continue;
        entries.push_back({name, ShownFileName(name)});
    }
    // The shown names are made once per entry rather than at each comparison. Names that look
    // alike are ordered by their real text, so the order stays the same from one reading to the
    // next.
    std::sort(entries.begin(), entries.end(), [this](const Entry& a, const Entry& b) {
        const int order = m_collator.compare(a.shown, b.shown);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    QStringList names;
    names.reserve(qsizetype(entries.size()));
    for (Entry& e : entries)
        names << std::move(e.name);
    return names;
}

// The first reading inserts all rows in one step. Later ones change only the differences, so nodes
// that remain keep their own children and the indexes a view holds.
void FolderTreeModel::list(Node* node)
{
    const QStringList wanted = wantedNames(node);
    if (node->shown)
        m_watch->Watch(node->path);
    if (!node->listed) {
        // Set before the empty case returns, so a folder without subfolders counts as read and is
        // no longer offered for expanding.
        node->listed = true;
        if (wanted.isEmpty())
            return;
        beginInsertRows(indexOf(node), 0, int(wanted.size()) - 1);
        for (const QString& name : wanted) {
            auto child = std::make_unique<Node>();
            child->name = name;
            child->path = ChildPath(node->path, name);
            child->parent = node;
            child->row = int(node->children.size());
            m_byPath.insert(child->path, child.get());
            node->children.push_back(std::move(child));
        }
        endInsertRows();
        return;
    }
    // Folders that went leave their rows; the rows left keep their order, which is the order
    // of the names wanted, so new folders go in between them.
    const QSet<QString> keep(wanted.cbegin(), wanted.cend());
    // Goes from the end, so a removal does not shift the rows still to be checked.
    for (int r = int(node->children.size()) - 1; r >= 0; --r)
        if (!keep.contains(node->children[size_t(r)]->name))
            removeChild(node, r);
    // With rows a, c and names a, b, c, position 1 holds c, so b goes in there and c matches at 2.
    // No row is pinned here: a hidden name gets this far only if it already has a pinned row.
    for (int i = 0; i < int(wanted.size()); ++i)
        if (i >= int(node->children.size()) || node->children[size_t(i)]->name != wanted[i])
            insertChild(node, i, wanted[i], false);
}

void FolderTreeModel::insertChild(Node* node, int row, const QString& name, bool pinned)
{
    beginInsertRows(indexOf(node), row, row);
    auto child = std::make_unique<Node>();
    child->name = name;
    child->path = ChildPath(node->path, name);
    child->parent = node;
    child->pinned = pinned;
    m_byPath.insert(child->path, child.get());
    node->children.insert(node->children.begin() + row, std::move(child));
    // Rows from the insertion on have moved by one. They are renumbered before endInsertRows,
    // because views ask for indexes as soon as it signals.
    for (size_t r = size_t(row); r < node->children.size(); ++r)
        node->children[r]->row = int(r);
    endInsertRows();
}

void FolderTreeModel::removeChild(Node* node, int row)
{
    beginRemoveRows(indexOf(node), row, row);
    // Taken out of the vector but kept alive to the end of the method, so that forget can still
    // walk the whole subtree.
    std::unique_ptr<Node> gone = std::move(node->children[size_t(row)]);
    node->children.erase(node->children.begin() + row);
    for (size_t r = size_t(row); r < node->children.size(); ++r)
        node->children[r]->row = int(r);
    endRemoveRows();
    forget(gone.get());
}

// Drops the subtree from the path map, the pending refreshes and the watch. Otherwise m_byPath
// would keep pointers to nodes about to be destroyed.
void FolderTreeModel::forget(Node* node)
{
    for (const auto& child : node->children)
        forget(child.get());
    m_byPath.remove(node->path);
    m_pending.remove(node->path);
    m_watch->Unwatch(node->path);
}

// Finds the index of a folder by walking down from the root, reading each level not yet read and
// adding rows that are absent. The result is invalid for a folder outside the root or not on disk,
// and also for the root itself, which has no row.
QModelIndex FolderTreeModel::folderIndex(const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    const QString& root = m_root->path;
    QString below;
    if (root == u'/') {
        if (!clean.startsWith(u'/'))
            return {};
        below = clean.mid(1);
    } else if (clean == root) {
        return {};
    } else if (clean.startsWith(root + u'/')) {
        below = clean.mid(root.size() + 1);
    } else {
        return {};
    }
    Node* node = m_root.get();
    // For the root "/pics" and the folder "/pics/2020/may" this visits "2020", then "may".
    for (const QString& name : below.split(u'/', Qt::SkipEmptyParts)) {
        if (!node->listed)
            list(node);
        const QString path = ChildPath(node->path, name);
        Node* next = m_byPath.value(path);
        if (!next || next->parent != node) {
            // Hidden, or made since the folder was read and not yet seen.
            if (!IsFolderPath(path))
                return {};
            // The first child that sorts after the name marks the place, which keeps the rows in
            // the order that list relies on.
            const auto at = std::find_if(node->children.begin(), node->children.end(),
                                         [&](const auto& c) { return lessThan(name, c->name); });
            // Only hidden names are pinned; an ordinary folder is found by the next reading
            // anyway.
            insertChild(node, int(at - node->children.begin()), name, IsHiddenName(name));
            next = m_byPath.value(path);
        }
        node = next;
    }
    return indexOf(node);
}

void FolderTreeModel::setFolderShown(const QModelIndex& index, bool shown)
{
    Node* node = nodeOf(index);
    // The root stays shown, so its watch is not taken away here.
    if (node == m_root.get())
        return;
    // Set before list is called, because list watches only folders that are shown. Hiding a folder
    // ends its watch but keeps its rows.
    node->shown = shown;
    if (shown)
        list(node); // read again: what changed while it was not shown comes in now
    else
        m_watch->Unwatch(node->path);
}

void FolderTreeModel::refreshFolder(const QModelIndex& index)
{
    list(nodeOf(index));
}

void FolderTreeModel::onChanged(const QString& folder, const QString& name, bool isFolder)
{
    const Node* node = m_byPath.value(folder);
    if (!node || !node->listed)
        return;
    // Files come and go all the time in a picture folder: only folders (and links to them)
    // change the rows.
    const bool matters =
        name.isEmpty() || isFolder ||
        std::any_of(node->children.begin(), node->children.end(),
                    [&](const auto& c) { return c->name == name; }) ||
        IsFolderPath(ChildPath(folder, name));
    if (!matters)
        return;
    m_pending.insert(folder);
    // A running timer is not restarted, so changes that keep coming cannot put the refresh off: it
    // falls due 100 ms after the first one.
    if (!m_pendingTimer->isActive())
        m_pendingTimer->start();
}

void FolderTreeModel::refreshPending()
{
    // The set is emptied first, because list can reach forget, which removes paths from m_pending
    // and would disturb the loop. Paths are looked up again for the same reason: a node may be
    // gone by its turn.
    const QSet<QString> folders = std::exchange(m_pending, {});
    for (const QString& folder : folders)
        if (Node* node = m_byPath.value(folder); node && node->listed)
            list(node); // a folder read earlier in this loop may have taken this one
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const Node* node = nodeOf(parent);
    if (column != 0 || row < 0 || size_t(row) >= node->children.size())
        return {};
    return createIndex(row, 0, node->children[size_t(row)].get());
}

// A top-level row has the root as its parent, which indexOf turns into the invalid index that Qt
// expects there.
QModelIndex FolderTreeModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    return indexOf(nodeOf(index)->parent);
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children. An invalid parent has column -1 and so passes on to the root.
    if (parent.column() > 0)
        return 0;
    return int(nodeOf(parent)->children.size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return false;
    // A folder not read yet may hold folders: it can be expanded, and is read then.
    const Node* node = nodeOf(parent);
    return !node->listed || !node->children.empty();
}

bool FolderTreeModel::canFetchMore(const QModelIndex& parent) const
{
    // Stays false once the folder was read, even if it was empty, so views stop asking.
    return !nodeOf(parent)->listed;
}

void FolderTreeModel::fetchMore(const QModelIndex& parent)
{
    // The test keeps a repeated call from reading the disk again; reading anew is left to
    // refreshFolder and setFolderShown.
    if (Node* node = nodeOf(parent); !node->listed)
        list(node);
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Node* node = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // This text is for display and may differ from the name on disk, so work on the folder
        // itself should use FilePathRole.
        return ShownFileName(node->name);
    case Qt::DecorationRole:
        return m_icon.isNull() ? QVariant() : QVariant(m_icon);
    case FilePathRole:
        return node->path;
    default:
        return {};
    }
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const
{
    // Rows are not editable, although EditRole returns a text.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
