// The user's registry: keys and typed values kept in one file under the settings folder.
#include "platform/win/RegistryStore.h"

#include "platform/win/FolderMaking.h"
#include "platform/win/PlatformWinLog.h"
#include "platform/win/RegistryFile.h"
#include "platform/win/WholeFileWrite.h"
#include "platform/win/FileNameText.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>

#include <memory>
#include <utility>

#include <sys/stat.h>

namespace {

constexpr char kFileName[] = "registry.txt";
constexpr char kLockName[] = "registry.lock";
constexpr int kLockTimeoutMs = 5000;

// Company and product names come from the OEM file: each must stay one folder level below
// the settings folder, whatever characters it holds.
QString FolderName(QString name)
{
    name.replace(u'/', u'_');
    name.replace(QChar(u'\0'), u'_');
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("_") + name;
    return name;
}

// Why the lock file could not be made. QLockFile names only a kind of error; for the others a
// small file written in the folder brings out the system's own reason (a full disk, a quota, a
// file-size limit).
QString LockFailureReason(const QLockFile& lock, const QString& folder)
{
    if (lock.error() == QLockFile::LockFailedError)
        return QStringLiteral("the file is locked by another program");
    if (const QString why = FolderWriteProblem(folder); !why.isEmpty())
        return why;
    return lock.error() == QLockFile::PermissionError
               ? QStringLiteral("no permission to make its lock file")
               : QStringLiteral("its lock file could not be made");
}

std::mutex& HandlerMutex()
{
    static std::mutex mutex;
    return mutex;
}

RegistryStore::WriteFailureHandler& Handler()
{
    static RegistryStore::WriteFailureHandler handler;
    return handler;
}

} // namespace

RegistryStore::RegistryStore(const QString& company, const QString& product)
    : RegistryStore(productFolder(company, product))
{
}

RegistryStore::RegistryStore(const QString& folder)
    : m_folder(folder), m_path(QDir(folder).filePath(QLatin1String(kFileName)))
{
}

QString RegistryStore::productFolder(const QString& company, const QString& product)
{
    // GenericConfigLocation follows XDG_CONFIG_HOME and falls back to ~/.config.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base).filePath(FolderName(company) + u'/' + FolderName(product));
}

RegistryStore::FileStamp RegistryStore::stampLocked() const
{
    struct stat st {};
    if (::stat(EncodeFileNameQt(m_path).constData(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino, st.st_size,
            int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

void RegistryStore::refreshLocked() const
{
    const FileStamp stamp = stampLocked();
    if (m_loaded && *m_loaded == stamp && !m_unreadable)
        return;
    RegistryFileRead r = ReadRegistryFile(m_path);
    m_unreadable = false;
    switch (r.status) {
    case RegistryFileRead::Ok:
        m_root = std::move(r.root);
        if (!r.dropped.isEmpty() && m_droppedStamp != stamp) {
            // The rest is kept; what was left out survives in a copy of the file as it was.
            m_droppedStamp = stamp;
            const std::optional<QString> copy = KeepCopyOfCorruptFile(m_path);
            for (const QString& name : r.dropped)
                if (!m_dropped.names.contains(name))
                    m_dropped.names << name;
            if (copy)
                m_dropped.keptAs = *copy;
            qCWarning(lcPlatformWin).noquote()
                << QStringLiteral("registry file %1: lines that are not text left out (%2)%3")
                       .arg(m_path, r.dropped.join(QStringLiteral(", ")),
                            copy ? QStringLiteral(", the file kept as ") + *copy : QString());
        }
        break;
    case RegistryFileRead::Missing:
        m_root.clear();
        break;
    case RegistryFileRead::Unreadable:
        m_root.clear();
        m_unreadable = true;
        m_problem = QStringLiteral("cannot read %1: %2").arg(m_path, r.error);
        qCWarning(lcPlatformWin).noquote() << m_problem;
        break;
    case RegistryFileRead::Corrupt: {
        m_root.clear();
        const auto asideName = SetAsideCorruptFile(m_path);
        m_problem = asideName
                        ? QStringLiteral("damaged registry file %1 (%2) set aside as %3")
                              .arg(m_path, r.error, *asideName)
                        : QStringLiteral("damaged registry file %1 (%2) could not be set aside")
                              .arg(m_path, r.error);
        // A file that could not be moved away must not be overwritten either.
        m_unreadable = !asideName;
        if (asideName)
            m_setAside = *asideName;
        qCWarning(lcPlatformWin).noquote() << m_problem;
        break;
    }
    }
    // Changes the file could not take, then those of an open batch, stay on top of whatever
    // the file holds now.
    for (const Edit& edit : m_unsaved)
        edit(m_root);
    for (const Edit& edit : m_pending)
        edit(m_root);
    m_loaded = stampLocked();
}

bool RegistryStore::editLocked(Edit edit)
{
    if (m_batchDepth == 0)
        return writeLocked(edit);
    refreshLocked();
    // Also over a file that cannot be read: the batch's write then keeps it for the run.
    if (!edit(m_root))
        return false;
    m_pending.push_back(std::move(edit));
    return true;
}

bool RegistryStore::keepUnsavedLocked(const Edit& edit, const QString& reason)
{
    // The run goes on with what the user chose; only the file lacks it. The edit is kept on
    // top of the file's contents, and the next write that succeeds puts it in the file.
    refreshLocked();
    if (edit(m_root))
        m_unsaved.push_back(edit);
    return writeFailedLocked(reason);
}

bool RegistryStore::writeFailedLocked(const QString& reason)
{
    m_problem = QStringLiteral("registry %1 not written: %2").arg(m_path, reason);
    qCWarning(lcPlatformWin).noquote() << m_problem;
    std::lock_guard lock(HandlerMutex());
    if (Handler())
        Handler()(m_path, reason);
    return false;
}

bool RegistryStore::writeLocked(const Edit& edit)
{
    if (QString why; !MakeFolderPath(m_folder, &why))
        return keepUnsavedLocked(
            edit, QStringLiteral("the folder %1 cannot be made: %2").arg(m_folder, why));
    QLockFile lock(QDir(m_folder).filePath(QLatin1String(kLockName)));
    if (!lock.tryLock(kLockTimeoutMs))
        return keepUnsavedLocked(edit, LockFailureReason(lock, m_folder));
    refreshLocked();
    // A file that could not be read, nor moved away, is never overwritten.
    if (m_unreadable)
        return keepUnsavedLocked(edit,
                                 QStringLiteral("the file could not be read and is kept as it is"));
    RegistryNode copy = m_root;
    if (!edit(copy))
        return false;
    QString error;
    if (!WriteRegistryFile(m_path, copy, &error))
        return keepUnsavedLocked(edit, error);
    // The file holds every change now, those an earlier write could not save included.
    m_unsaved.clear();
    m_root = std::move(copy);
    m_loaded = stampLocked();
    return true;
}

void RegistryStore::beginBatch()
{
    std::lock_guard lock(m_mutex);
    ++m_batchDepth;
}

bool RegistryStore::endBatch()
{
    std::lock_guard lock(m_mutex);
    if (m_batchDepth == 0 || --m_batchDepth > 0 || m_pending.empty())
        return true;
    std::vector<Edit> pending = std::exchange(m_pending, {});
    // The tree in memory holds the batch's changes over the file as last read: the write
    // starts again from the file as it is now and replays them.
    m_loaded.reset();
    refreshLocked();
    // The batch's edit owns its parts: when the write fails it is kept for the rest of the run.
    const auto changed = std::make_shared<bool>(false);
    const bool written = writeLocked([pending = std::move(pending), changed](RegistryNode& root) {
        bool any = false;
        for (const Edit& edit : pending)
            any = edit(root) || any;
        *changed = *changed || any;
        return any;
    });
    // Edits that all found nothing to change (values deleted already) need no write.
    return written || !*changed;
}

bool RegistryStore::keyExists(const QString& key) const
{
    const auto path = SplitRegistryPath(key);
    if (!path)
        return false;
    std::lock_guard lock(m_mutex);
    refreshLocked();
    return m_root.find(*path) != nullptr;
}

bool RegistryStore::createKey(const QString& key)
{
    const auto path = SplitRegistryPath(key);
    if (!path)
        return false;
    std::lock_guard lock(m_mutex);
    refreshLocked();
    if (m_root.find(*path))
        return true;
    return editLocked([path = *path](RegistryNode& root) {
        root.ensure(path);
        return true;
    });
}

bool RegistryStore::deleteKeyTree(const QString& key)
{
    const auto path = SplitRegistryPath(key);
    if (!path || path->isEmpty())
        return false;
    std::lock_guard lock(m_mutex);
    return editLocked([path = *path](RegistryNode& root) {
        RegistryNode* parent = root.find(path.mid(0, path.size() - 1));
        return parent && parent->removeChild(path.last());
    });
}

QStringList RegistryStore::subKeyNames(const QString& key) const
{
    const auto path = SplitRegistryPath(key);
    if (!path)
        return {};
    std::lock_guard lock(m_mutex);
    refreshLocked();
    QStringList names;
    if (const RegistryNode* n = m_root.find(*path))
        for (const RegistryNode& c : n->children())
            names << c.name();
    return names;
}

QStringList RegistryStore::valueNames(const QString& key) const
{
    const auto path = SplitRegistryPath(key);
    if (!path)
        return {};
    std::lock_guard lock(m_mutex);
    refreshLocked();
    QStringList names;
    if (const RegistryNode* n = m_root.find(*path))
        for (const RegistryNamedValue& v : n->values())
            names << v.name;
    return names;
}

std::optional<RegistryValue> RegistryStore::queryValue(const QString& key,
                                                       const QString& name) const
{
    const auto path = SplitRegistryPath(key);
    if (!path)
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    refreshLocked();
    const RegistryNode* n = m_root.find(*path);
    const RegistryValue* v = n ? n->value(name) : nullptr;
    if (!v)
        return std::nullopt;
    return *v;
}

bool RegistryStore::setValue(const QString& key, const QString& name, const RegistryValue& value)
{
    const auto path = SplitRegistryPath(key);
    if (!path || !IsValidValueName(name))
        return false;
    std::lock_guard lock(m_mutex);
    // Writing back what is stored already (most values at exit) costs no disk write.
    refreshLocked();
    if (const RegistryNode* n = m_root.find(*path); n && !m_unreadable) {
        if (const RegistryValue* old = n->value(name); old && *old == value)
            return true;
    }
    return editLocked([path = *path, name, value](RegistryNode& root) {
        root.ensure(path).setValue(name, value);
        return true;
    });
}

bool RegistryStore::deleteValue(const QString& key, const QString& name)
{
    const auto path = SplitRegistryPath(key);
    if (!path)
        return false;
    std::lock_guard lock(m_mutex);
    return editLocked([path = *path, name](RegistryNode& root) {
        RegistryNode* n = root.find(path);
        return n && n->removeValue(name);
    });
}

QString RegistryStore::problem() const
{
    std::lock_guard lock(m_mutex);
    return m_problem;
}

void RegistryStore::setWriteFailureHandler(WriteFailureHandler handler)
{
    std::lock_guard lock(HandlerMutex());
    Handler() = std::move(handler);
}

RegistryStore::DroppedValues RegistryStore::takeDroppedValues()
{
    std::lock_guard lock(m_mutex);
    refreshLocked();
    return std::exchange(m_dropped, DroppedValues{});
}

QString RegistryStore::takeSetAsideFile()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_setAside, QString());
}
