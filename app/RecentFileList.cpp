// Recent files: profile entries, the visible count, menu texts.
#include "app/RecentFileList.h"

#include "platform/win/FileNameText.h"
#include "platform/win/RegistryProfile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// A long path keeps its first folder and its file name: "/data/…/name.tif".
QString Abbreviate(const QString& name, int length)
{
    if (name.size() <= length)
        return name;
    const QString file = QFileInfo(name).fileName();
    // The search starts at 1 to pass over the root slash: "/data/a/b.tif" has its next slash at 5,
    // which makes the head "/data/".
    const qsizetype firstSlash = name.indexOf(QLatin1Char('/'), 1);
    const QString head = firstSlash > 0 ? name.left(firstSlash + 1) : QString();
    const QString shortened = head + QStringLiteral("…/") + file;
    if (shortened.size() <= length)
        return shortened;
    // The ellipsis takes one character, so at length 30 the last 29 characters of the file name
    // remain, extension included.
    return file.size() <= length ? file : QStringLiteral("…") + file.right(length - 1);
}

} // namespace

CRecentFileListEx::CRecentFileListEx(QString section, QString entryFormat)
    : m_section(std::move(section)), m_entryFormat(std::move(entryFormat))
{
}

// Empty and repeated entries are dropped and the rest close up. The visible count is not applied
// here; SetVisibleCount does that.
void CRecentFileListEx::ReadList(const RegistryProfile& profile)
{
    m_paths.clear();
    for (int i = 1; i <= Capacity; ++i) {
        const QString path = profile.getString(m_section, m_entryFormat.arg(i), QString());
        if (!path.isEmpty() && !m_paths.contains(path))
            m_paths << path;
    }
}

void CRecentFileListEx::WriteList(const RegistryProfile& profile) const
{
    for (int i = 1; i <= Capacity; ++i)
        profile.writeString(m_section, m_entryFormat.arg(i),
                            i <= m_paths.size() ? m_paths[i - 1] : QString());
}

void CRecentFileListEx::SetVisibleCount(int n)
{
    n = std::clamp(n, 0, 16);
    // Counts from 8 to 16 need no trimming, as the list itself never holds more than Capacity
    // paths.
    if (n < Capacity && m_paths.size() > n)
        m_paths.erase(m_paths.begin() + n, m_paths.end());
    m_visible = n;
}

void CRecentFileListEx::Add(const QString& path)
{
    if (m_visible == 0 || path.isEmpty())
        return;
    // Removing first turns a repeated path into a move: adding c to a, b, c gives c, a, b.
    m_paths.removeAll(path);
    m_paths.prepend(path);
    if (m_paths.size() > Capacity)
        m_paths.erase(m_paths.begin() + Capacity, m_paths.end());
    // Applies a smaller visible count again: at 4, the fifth path drops out.
    if (m_visible < Capacity)
        SetVisibleCount(m_visible);
}

QString CRecentFileListEx::MenuText(int index, const QString& currentFolder) const
{
    if (index < 0 || index >= m_paths.size())
        return {};
    const int number = (index + 1) % 16;
    QString prefix;
    if (number >= 1 && number <= 9)
        prefix = QStringLiteral("&%1 ").arg(number);
    else if (number == 10)
        prefix = QStringLiteral("1&0 ");
    else
        prefix = QStringLiteral("%1 ").arg(number);
    QString name = m_paths[index];
    if (!currentFolder.isEmpty()) {
        // The closing slash limits the match to the whole folder name, so "/data/img" doesn't
        // match "/data/img2/a.tif".
        const QString folder = AbsoluteFilePath(currentFolder) + QLatin1Char('/');
        if (name.startsWith(folder))
            name = name.mid(folder.size());
    }
    // Shortening comes before the doubling, so added ampersands don't use up display length and no
    // pair is cut in half.
    name = Abbreviate(ShownFileName(name), DisplayLength);
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return prefix + name;
}
