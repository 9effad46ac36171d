// File names as the system gives them (bytes), kept in the program's UTF-16 text without loss.
#include "platform/win/FileNameText.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using file_name_bytes::IsRawByteUnit;

// The view borrows the text's memory, so it must not outlive the string it was made from; here it
// only feeds conversions that finish within the same statement.
std::u16string_view FileNameUnits(QStringView text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())};
}

// The bytes are asked about, not the UTF-16 text. An empty path fails before the system is called,
// and st may be read only after true, which is why callers test the mode behind &&.
bool StatFileName(const QString& path, struct stat& st, bool follow)
{
    const QByteArray native = EncodeFileNameQt(path);
    return !native.isEmpty() &&
           (follow ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st)) == 0;
}

// closedir also closes the descriptor below the stream, so nobody may close a descriptor that has
// passed into a DirHandle.
struct DirClose {
    void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirClose>;

// Copies each name, since the next readdir may overwrite the entry. Finishing the listing first
// also lets RemoveTreeAt delete entries without changing a folder that is still being read.
std::vector<std::string> NamesIn(DIR* dir)
{
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name(e->d_name);
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    return names;
}

// Deeper than any folder the program makes; a tree beyond it is left rather than risked.
constexpr int MaxRemoveDepth = 256;

// Works depth first: a folder's children go before the folder itself. The name is resolved against
// the open parent, so renaming a folder higher up meanwhile does not redirect the removal. Each
// level keeps one folder open, so the depth limit bounds descriptors as well as recursion.
bool RemoveTreeAt(int parent, const char* name, int depth)
{
    struct stat st {};
    // An entry that vanished meanwhile counts as removed; any other failure is reported.
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(parent, name, 0) == 0 || errno == ENOENT;
    // Checked after the file branch, so at depth 256 a plain file is still removed while a folder,
    // even an empty one, is left and makes the result false.
    if (depth >= MaxRemoveDepth)
        return false;
    bool ok = true;
    {
        // O_NOFOLLOW: a link put in the folder's place meanwhile is not entered.
        const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return false;
        DirHandle dir(::fdopendir(fd));
        // fdopendir takes over the descriptor only when it succeeds; on failure it is still ours
        // to close.
        if (!dir) {
            ::close(fd);
            return false;
        }
        // The recursive call stands left of && so that one failed child does not keep its siblings
        // from being tried.
        for (const std::string& child : NamesIn(dir.get()))
            ok = RemoveTreeAt(::dirfd(dir.get()), child.c_str(), depth + 1) && ok;
    }
    // Tried even after a child failed, but ok still decides the result. The block above has closed
    // the folder by now.
    return (::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT) && ok;
}

} // namespace

QString DecodeFileNameQt(QByteArrayView bytes)
{
    // Pointer and length are passed on together, so the bytes need no terminating NUL.
    return QString::fromStdU16String(
        DecodeFileName(std::string_view(bytes.data(), size_t(bytes.size()))));
}

QByteArray EncodeFileNameQt(QStringView text)
{
    const std::string bytes = EncodeFileName(FileNameUnits(text));
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

std::filesystem::path FileSystemPath(std::u16string_view text)
{
    // On this system a path stores char strings natively, so the encoded bytes go in without
    // conversion, and PathText gets them back unchanged from native().
    return std::filesystem::path(EncodeFileName(text));
}

std::filesystem::path FileSystemPath(const QString& text)
{
    return FileSystemPath(FileNameUnits(text));
}

std::u16string PathText(const std::filesystem::path& path)
{
    return DecodeFileName(path.native());
}

QString PathQText(const std::filesystem::path& path)
{
    return QString::fromStdU16String(PathText(path));
}

QString ShownFileName(QStringView text)
{
    QString shown = text.toString();
    for (QChar& c : shown)
        if (IsRawByteUnit(c.unicode()))
            c = QChar(QChar::ReplacementCharacter);
    return shown;
}

QString EditedFileName(QStringView original, QStringView edited)
{
    const QString shown = ShownFileName(original);
    // ShownFileName puts one unit for one unit, so a position in the shown form is the same
    // position in the original, and the two differ only where the original holds raw bytes.
    const qsizetype most = std::min(shown.size(), edited.size());
    qsizetype head = 0;
    while (head < most && shown[head] == edited[head])
        ++head;
    // The tail may only use what the head left over, or a repeated character would count twice:
    // "aa" edited to "aaa" gives head 2, tail 0 and the new "a" between. With byte FF in
    // "a?b.txt", where ? is its shown form, changing b to c gives head 2 and tail 4, so FF comes
    // from the original and only "c" from the edit.
    qsizetype tail = 0;
    while (tail < most - head && shown[shown.size() - 1 - tail] == edited[edited.size() - 1 - tail])
        ++tail;
    return original.left(head).toString() +
           edited.mid(head, edited.size() - head - tail).toString() +
           original.right(tail).toString();
}

bool HasRawFileNameBytes(QStringView text)
{
    for (const QChar c : text)
        if (IsRawByteUnit(c.unicode()))
            return true;
    return false;
}

bool PathExists(const QString& path)
{
    struct stat st {};
    // Also false when the system refuses to look, as when a folder on the way may not be searched.
    return StatFileName(path, st, true);
}

bool EntryExists(const QString& path)
{
    struct stat st {};
    return StatFileName(path, st, false);
}

bool IsFolderPath(const QString& path)
{
    struct stat st {};
    return StatFileName(path, st, true) && S_ISDIR(st.st_mode);
}

bool IsRegularFilePath(const QString& path)
{
    struct stat st {};
    return StatFileName(path, st, true) && S_ISREG(st.st_mode);
}

bool IsSymLinkPath(const QString& path)
{
    struct stat st {};
    // Needs the call that does not follow links: stat would describe the target and never report a
    // link.
    return StatFileName(path, st, false) && S_ISLNK(st.st_mode);
}

QString AbsoluteFilePath(const QString& path)
{
    // An empty path stays empty instead of turning into the current folder.
    if (path.isEmpty())
        return {};
    if (path.startsWith(u'/'))
        return QDir::cleanPath(path);
    // Cleaning works on the text alone: with /home/u as current folder, "x/../b" becomes
    // "/home/u/b" whether or not x exists.
    return QDir::cleanPath(CurrentFolderPath() + u'/' + path);
}

QString ParentFolderPath(const QString& path)
{
    const QString absolute = AbsoluteFilePath(path);
    const qsizetype slash = absolute.lastIndexOf(u'/');
    // A slash at 0 is the root's own and must stay: "/a" gives "/", "/a/b/" is cleaned first and
    // gives "/a". An empty path, with no slash at all, gives "/" too.
    return slash > 0 ? absolute.left(slash) : QStringLiteral("/");
}

QString CurrentFolderPath()
{
    // Given no buffer, getcwd allocates one of fitting size with malloc, hence free as the
    // deleter.
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    // A current folder that is gone (or too deep to name) is the root, as for Qt.
    return cwd ? QDir::cleanPath(DecodeFileNameQt(QByteArrayView(cwd.get()))) : QStringLiteral("/");
}

QString HomeFolderPath()
{
    QByteArray home = qgetenv("HOME");
    // An empty HOME counts as unset. The passwd record lies in storage later calls may overwrite,
    // so its folder is copied at once.
    if (home.isEmpty())
        if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir)
            home = user->pw_dir;
    return home.isEmpty() ? QStringLiteral("/") : QDir::cleanPath(DecodeFileNameQt(home));
}

QString TemporaryFolderPath()
{
    const QByteArray tmp = qgetenv("TMPDIR");
    return tmp.isEmpty() ? QStringLiteral("/tmp") : QDir::cleanPath(DecodeFileNameQt(tmp));
}

QString CanonicalFilePath(const QString& path)
{
    const QByteArray native = EncodeFileNameQt(path);
    if (native.isEmpty())
        return {};
    // realpath allocates its result when given no buffer; null stands for any failure, a loop of
    // links included.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(native.constData(), nullptr),
                                                         &std::free);
    return resolved ? DecodeFileNameQt(QByteArrayView(resolved.get())) : QString();
}

QStringList FolderEntryNames(const QString& folder)
{
    QStringList names;
    const QByteArray native = EncodeFileNameQt(folder);
    DirHandle dir(native.isEmpty() ? nullptr : ::opendir(native.constData()));
    if (!dir)
        return names;
    for (const std::string& name : NamesIn(dir.get()))
        names << DecodeFileNameQt(QByteArrayView(name.data(), qsizetype(name.size())));
    return names;
}

QStringList SubfolderNames(const QString& folder)
{
    QStringList names;
    const QByteArray native = EncodeFileNameQt(folder);
    DirHandle dir(native.isEmpty() ? nullptr : ::opendir(native.constData()));
    if (!dir)
        return names;
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string_view name(e->d_name);
        if (name == "." || name == "..")
            continue;
        bool isFolder = e->d_type == DT_DIR;
        // A link's type says nothing of its target, and some file systems report no type; only
        // these entries cost a question. Flags of 0 follow the link, so a dangling one fails and
        // is left out.
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st {};
            isFolder = ::fstatat(::dirfd(dir.get()), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (isFolder)
            names << DecodeFileNameQt(QByteArrayView(name.data(), qsizetype(name.size())));
    }
    return names;
}

bool RemovePathTree(const QString& path)
{
    const QByteArray native = EncodeFileNameQt(path);
    // AT_FDCWD resolves a relative path from the current folder; an absolute path ignores it.
    return !native.isEmpty() && RemoveTreeAt(AT_FDCWD, native.constData(), 0);
}
