// The recent-file list: visible count, adding, menu texts and what the profile keeps.
#include "app/RecentFileList.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Fills recent-file lists with known paths and checks their order, their length, their menu texts
// and a round trip through a registry profile. The list puts the newest entry first, so the shared
// helper adds paths from last to first and the list then reads in the order given. The visible
// count both trims the entries in memory and decides what is written out.
QStringList Five()
{
    return {"/d/a.tif", "/d/b.tif", "/d/c.tif", "/d/d.tif", "/d/e.tif"};
}

// The first path given is added last and so ends up in front. Of nine paths, "9" goes in first and
// is pushed out again when "1" arrives, leaving eight.
CRecentFileListEx Filled(const QStringList& paths)
{
    CRecentFileListEx list(QStringLiteral("Recent File List"), QStringLiteral("File%1"));
    for (auto it = paths.rbegin(); it != paths.rend(); ++it)
        list.Add(*it);
    return list;
}

} // namespace

TEST(RecentFileList, VisibleCountAndAdding)
{
    CRecentFileListEx list = Filled(Five());
    EXPECT_EQ(list.GetVisibleCount(), 8); // before the setting is applied
    EXPECT_EQ(list.paths(), Five());
    list.SetVisibleCount(2);
    EXPECT_EQ(list.paths(), (QStringList{"/d/a.tif", "/d/b.tif"}));
    // A new file goes first and the list stays at the visible count; a file already listed
    // moves to the front.
    list.Add(QStringLiteral("/d/new.tif"));
    // Two places: the new file takes the first and b.tif drops out.
    EXPECT_EQ(list.paths(), (QStringList{"/d/new.tif", "/d/a.tif"}));
    list.Add(QStringLiteral("/d/a.tif"));
    // Moved, not added twice, so new.tif keeps its place in the list.
    EXPECT_EQ(list.paths(), (QStringList{"/d/a.tif", "/d/new.tif"}));
    // Nothing is remembered at a visible count of 0.
    list.SetVisibleCount(0);
    list.Add(QStringLiteral("/d/x.tif"));
    EXPECT_TRUE(list.paths().isEmpty());
    // Counts are clamped to 0..16; 8 and more keep the eight the list holds.
    CRecentFileListEx many = Filled({"1", "2", "3", "4", "5", "6", "7", "8", "9"});
    EXPECT_EQ(many.paths().size(), 8);
    many.SetVisibleCount(40);
    // The count may exceed what is held: 40 becomes 16 while the entries stay at eight.
    EXPECT_EQ(many.GetVisibleCount(), 16);
    EXPECT_EQ(many.paths().size(), 8);
    many.SetVisibleCount(-3);
    EXPECT_EQ(many.GetVisibleCount(), 0);
}

TEST(RecentFileList, MenuTexts)
{
    CRecentFileListEx list = Filled({"/home/u/pics/a&b.tif", "/data/other.png",
                                     "/very/long/folder/names/that/go/on/and/on/sample-0001.tif"});
    const QString current = QStringLiteral("/home/u");
    // The folder is removed together with its slash, and the ampersand in the name is doubled
    // because a single one would mark a menu shortcut.
    EXPECT_EQ(list.MenuText(0, current), QStringLiteral("&1 pics/a&&b.tif"));
    EXPECT_EQ(list.MenuText(1, current), QStringLiteral("&2 /data/other.png"));
    // Too long for the menu, so the middle folders give way to an ellipsis while the first folder
    // and the file name stay.
    EXPECT_EQ(list.MenuText(2, current), QStringLiteral("&3 /very/…/sample-0001.tif"));
    // The three characters taken off are the "&3 " in front, which does not count towards the
    // limit.
    EXPECT_LE(list.MenuText(2, current).size() - 3, CRecentFileListEx::DisplayLength);
    // An index just past the last entry gives an empty text.
    EXPECT_EQ(list.MenuText(3, current), QString());
    CRecentFileListEx ten = Filled({"1", "2", "3", "4", "5", "6", "7", "8"});
    EXPECT_EQ(ten.MenuText(7, {}), QStringLiteral("&8 8"));
}

TEST(RecentFileList, ProfileKeepsOnlyTheVisibleEntries)
{
    // The process id keeps test runs going on at the same time out of each other's settings.
    const QString product = QStringLiteral("Recent%1").arg(getpid());
    RegistryStore store(QStringLiteral("RecentCo"), product);
    RegistryProfile profile(store,
                            RegistryProfile::profileKeyPath(QStringLiteral("RecentCo"), product));
    // No count has been set, so all five entries are written, numbered from File1.
    Filled(Five()).WriteList(profile);
    EXPECT_EQ(profile.getString("Recent File List", "File5", ""), QStringLiteral("/d/e.tif"));

    CRecentFileListEx read(QStringLiteral("Recent File List"), QStringLiteral("File%1"));
    read.ReadList(profile);
    EXPECT_EQ(read.paths(), Five());
    read.SetVisibleCount(2);
    read.WriteList(profile);
    EXPECT_EQ(profile.getString("Recent File List", "File2", ""), QStringLiteral("/d/b.tif"));
    // The fallback "?" would come back for a missing entry, so an empty result shows that the old
    // value was overwritten with an empty string.
    EXPECT_EQ(profile.getString("Recent File List", "File3", "?"), QString());
    EXPECT_EQ(profile.getString("Recent File List", "File5", "?"), QString());
}
