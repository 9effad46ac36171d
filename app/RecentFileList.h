// The recent-file list: up to 8 paths in the profile, of which the first "visible count" are
// kept and offered in the File menu.
#pragma once

#include <QString>
#include <QStringList>

class RegistryProfile;

class CRecentFileListEx {
public:
    static constexpr int Capacity = 8;
    static constexpr int DisplayLength = 30; // characters of a name in the menu

    // The list in the profile section, its entries named with entryFormat ("File%d", from 1).
    CRecentFileListEx(QString section, QString entryFormat);

    void ReadList(const RegistryProfile& profile);
    // Writes every entry (emptied ones as empty texts, so nothing beyond the visible count
    // survives in the profile).
    void WriteList(const RegistryProfile& profile) const;

    // Keeps the first n entries (n clamped to 0..16; up to the capacity) and remembers n.
    void SetVisibleCount(int n);
    int GetVisibleCount() const { return m_visible; }

    // A path to the front of the list (once); nothing while the visible count is 0.
    void Add(const QString& path);
    const QStringList& paths() const { return m_paths; }

    // The menu text of the entry at index: number prefix ("&1 " .. "&9 ", "1&0 ", then
    // "11 " ..., counting modulo 16), the name relative to currentFolder when inside it,
    // shortened to the display length, each "&" doubled.
    QString MenuText(int index, const QString& currentFolder) const;

private:
    QString m_section;
    QString m_entryFormat;
    QStringList m_paths;
    int m_visible = Capacity;
};
