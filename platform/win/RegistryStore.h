// The user's registry: keys and typed values kept in one file under the settings folder.
#pragma once

#include "platform/win/RegistryNode.h"
#include "platform/win/RegistryValue.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>
#include <sys/types.h>

// Key paths are relative to the store's root ("Software\Corvane\Orbelund\Orbelund\Settings").
// Every change is written to disk before the call returns, through a temporary file that is
// renamed into place. Another process using the same folder is seen: the file is read again
// whenever it changed on disk, and writers take a lock file. All members are thread-safe.
class RegistryStore {
public:
    // The store of a product: $XDG_CONFIG_HOME/<company>/<product>/registry.txt. A name that
    // would leave its folder level ("/", "..", empty) has those characters replaced.
    RegistryStore(const QString& company, const QString& product);
    // A store kept in the given folder.
    explicit RegistryStore(const QString& folder);

    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    static QString productFolder(const QString& company, const QString& product);
    QString filePath() const { return m_path; }

    bool keyExists(const QString& key) const;
    bool createKey(const QString& key);
    // Deletes the key with all its subkeys and values; false when it does not exist.
    // The root itself cannot be deleted.
    bool deleteKeyTree(const QString& key);
    QStringList subKeyNames(const QString& key) const;
    QStringList valueNames(const QString& key) const;

    // Nothing when the key or the value does not exist.
    std::optional<RegistryValue> queryValue(const QString& key, const QString& name) const;
    // Creates the key when needed.
    bool setValue(const QString& key, const QString& name, const RegistryValue& value);
    bool deleteValue(const QString& key, const QString& name);

    // The last problem met when reading or writing the file (empty when none), e.g. a
    // damaged file that was set aside.
    QString problem() const;
    // The name a damaged file was set aside under since the last call (empty when none), so
    // that the program can tell the user once that the settings started afresh.
    QString takeSetAsideFile();

private:
    struct FileStamp {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        int64_t mtimeNs = 0;
        bool operator==(const FileStamp&) const = default;
    };

    FileStamp stampLocked() const;
    void refreshLocked() const;
    // Runs an edit on a copy of the tree and keeps it only when the file was written.
    bool editLocked(const std::function<bool(RegistryNode&)>& edit);

    QString m_folder;
    QString m_path;
    mutable std::mutex m_mutex;
    mutable RegistryNode m_root;
    mutable std::optional<FileStamp> m_loaded; // stamp of the file m_root came from
    mutable bool m_unreadable = false;         // the file exists but could not be read
    mutable QString m_problem;
    mutable QString m_setAside;
};
