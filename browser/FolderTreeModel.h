// FolderTreeModel: the folders under a root folder as a tree, read from the disk by their bytes
// when the view first needs a folder's rows, and kept up to date while the view shows them.
#pragma once

#include <QAbstractItemModel>
#include <QCollator>
#include <QHash>
#include <QIcon>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class FolderChangeWatch;
class QTimer;

// Every folder is listed as the system names it, so a folder whose name is not text is shown
// (its odd bytes as U+FFFD), selected and handed on by its path, which keeps the real bytes
// (FileNameText.h). Hidden folders (names starting with '.') are left out unless asked for by
// path. Rows sort as file managers sort names: case-insensitively, with numbers by value.
class FolderTreeModel : public QAbstractItemModel {
public:
    // Qt::UserRole + 1: the role under which file-system models give a row's path.
    static constexpr int FilePathRole = Qt::UserRole + 1;

    explicit FolderTreeModel(const QString& rootFolder = QStringLiteral("/"),
                             QObject* parent = nullptr);
    ~FolderTreeModel() override;

    QString rootFolder() const;
    // The folder of a row (the root folder for the invalid index).
    QString filePath(const QModelIndex& index) const;
    // The row of an absolute, clean folder path below the root, reading every folder on the way
    // (a hidden one on the way is listed from then on); invalid when the path is not there.
    QModelIndex folderIndex(const QString& folder);
    void setFolderIcon(const QIcon& icon) { m_icon = icon; }

    // The view shows the rows of a folder (it was expanded) or no longer does (collapsed). A
    // shown folder is read again and watched, so folders that come, go or are renamed in it
    // appear and vanish; one not shown is read again when it is next shown.
    void setFolderShown(const QModelIndex& index, bool shown);
    // Reads a folder again now; its rows follow the disk.
    void refreshFolder(const QModelIndex& index);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Node {
        QString name; // as decoded from the system's bytes
        QString path;
        Node* parent = nullptr;
        int row = 0;
        bool listed = false;
        bool shown = false;
        bool pinned = false; // hidden, but asked for by path
        std::vector<std::unique_ptr<Node>> children;
    };

    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(const Node* node) const;
    // Reads a folder's names and brings its rows in line with them.
    void list(Node* node);
    // The folders a node should have, in row order.
    QStringList wantedNames(const Node* node) const;
    bool lessThan(const QString& a, const QString& b) const;
    void insertChild(Node* node, int row, const QString& name, bool pinned);
    void removeChild(Node* node, int row);
    void forget(Node* node); // drops a removed subtree's watches and lookups
    void onChanged(const QString& folder, const QString& name, bool isFolder);
    void refreshPending();

    std::unique_ptr<Node> m_root;
    QHash<QString, Node*> m_byPath;
    QCollator m_collator;
    QIcon m_icon;
    std::unique_ptr<FolderChangeWatch> m_watch;
    QSet<QString> m_pending; // folders to read again once the burst of changes is over
    QTimer* m_pendingTimer;
};
