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
#include <vector>

// Key paths are relative to the store's root ("Software\Corvane\Orbelund\Orbelund\Settings").
// Every change is written to disk before the call returns, through a temporary file that is
// renamed into place; a change the file cannot take (a read-only home, a full disk) still holds
// in the store for as long as it lives. Another process using the same folder is seen: the file
// is read again whenever it changed on disk, and writers take a lock file. All members are
// thread-safe.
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
    // Creates the key when needed. These changes return false when the file could not take
    // them; the store holds them all the same (see the class comment).
    bool setValue(const QString& key, const QString& name, const RegistryValue& value);
    bool deleteValue(const QString& key, const QString& name);

    // While a batch is open the changes are kept in memory (and read back from there) and the
    // file is written once, when the last open batch ends: a program writing hundreds of
    // values at exit waits for one durable write instead of one for each value. The changes
    // are applied to the file as it is then, so what another process wrote meanwhile stays.
    class Batch {
    public:
        explicit Batch(RegistryStore& store) : m_store(&store) { m_store->beginBatch(); }
        ~Batch() { m_store->endBatch(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        RegistryStore* m_store;
    };
    void beginBatch();
    // False when the batch's changes could not be written (see problem()).
    bool endBatch();

    // The last problem met when reading or writing the file (empty when none), e.g. a
    // damaged file that was set aside.
    QString problem() const;
    // The name a damaged file was set aside under since the last call (empty when none), so
    // that the program can tell the user once that the settings started afresh.
    QString takeSetAsideFile();
    // Values (or keys with their values) the last reads left out because their lines are not
    // text, named "key\\name" with U+FFFD for the odd bytes, and the copy of the file as it was
    // (empty when none could be made); both empty when nothing was left out since the last call.
    // The other settings are kept; the file loses those lines at its next write.
    struct DroppedValues {
        QStringList names;
        QString keptAs;
    };
    DroppedValues takeDroppedValues();

    // Program-wide: called after every write of any store that failed, with the file and the
    // system's reason ("No space left on device"), on the writing thread and with that store
    // locked, so it must not call the store. The old file is whole then; the change holds in
    // this store until it ends (reads give it back) and goes into the file with the next write
    // that succeeds, yet is lost when none does. An empty handler removes it.
    using WriteFailureHandler = std::function<void(const QString& file, const QString& reason)>;
    static void setWriteFailureHandler(WriteFailureHandler handler);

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
    using Edit = std::function<bool(RegistryNode&)>;
    // Runs an edit on a copy of the tree and writes the file; when that fails the edit is kept
    // in memory on top of the file (see m_unsaved). Inside a batch it is applied to the tree in
    // memory and kept for the batch's write.
    bool editLocked(Edit edit);
    bool writeLocked(const Edit& edit);
    // A write that failed: the edit is kept in memory (false, the handler told).
    bool keepUnsavedLocked(const Edit& edit, const QString& reason);
    bool writeFailedLocked(const QString& reason);

    QString m_folder;
    QString m_path;
    mutable std::mutex m_mutex;
    mutable RegistryNode m_root;
    mutable std::optional<FileStamp> m_loaded; // stamp of the file m_root came from
    mutable bool m_unreadable = false;         // the file exists but could not be read
    mutable QString m_problem;
    mutable QString m_setAside;
    mutable DroppedValues m_dropped;
    mutable std::optional<FileStamp> m_droppedStamp; // the file state m_dropped was taken from
    int m_batchDepth = 0;
    mutable std::vector<Edit> m_pending; // edits of the open batch, in order
    std::vector<Edit> m_unsaved;         // edits the file could not take, in order
};
