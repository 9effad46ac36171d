// Folders watched for entries that come, go or are renamed, each folder addressed by its bytes.
#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;

// QFileSystemWatcher hands the system a folder's name as UTF-8 text, so a folder whose name is
// not text cannot be watched with it; this one asks the system by the real bytes (see
// FileNameText.h). Changes are reported on the thread that made the watch, from its event loop.
class FolderChangeWatch {
public:
    // changed: the folder, the name of the entry that came, went or was renamed (empty when the
    // system lost track of events and anything in it may have changed) and whether the system
    // says that entry is a folder.
    using Changed = std::function<void(const QString& folder, const QString& name, bool isFolder)>;

    explicit FolderChangeWatch(Changed changed);
    ~FolderChangeWatch();
    FolderChangeWatch(const FolderChangeWatch&) = delete;
    FolderChangeWatch& operator=(const FolderChangeWatch&) = delete;

    // False when the system refuses the watch (no such folder, the user's watch limit reached).
    bool Watch(const QString& folder);
    void Unwatch(const QString& folder);
    bool IsWatching(const QString& folder) const { return m_watchOf.contains(folder); }

private:
    void ReadEvents();

    Changed m_changed;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QHash<QString, int> m_watchOf;      // folder -> watch
    QMultiHash<int, QString> m_folders; // watch -> folders (two paths to one folder share one)
};
