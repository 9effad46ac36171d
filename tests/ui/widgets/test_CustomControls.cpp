// Check combo, copying list, tooltip list and the Enter-reporting and browse edits.
#include "WidgetTestApp.h"
#include "ui/widgets/CheckComboBox.h"
#include "ui/widgets/EditControls.h"
#include "ui/widgets/ListCtrlCy.h"
#include "ui/widgets/ModalChoosers.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const auto* const kCustomControlsApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// Gives up after about a second (200 rounds of 5 ms) and returns nothing, so callers must check
// the condition again themselves.
void Wait(const std::function<bool()>& done)
{
    for (int i = 0; i < 200 && !done(); ++i)
        QTest::qWait(5);
}

} // namespace

TEST(CheckComboBox, ClicksToggleOneItemKeepTheListOpenAndNotifyTwice)
{
    CCheckComboBox combo;
    combo.addItems({"Red", "Green", "Blue"});
    // An index past the three items is refused with -1; success is 0, so the result must not be
    // read as a boolean.
    EXPECT_EQ(combo.SetCheck(7, true), -1);
    EXPECT_EQ(combo.SetCheck(1, true), 0);
    EXPECT_TRUE(combo.GetCheck(1));
    std::vector<int> codes;
    // Set after the SetCheck calls, so the list holds codes from the clicks alone.
    combo.setNotify([&](int, int code) { codes.push_back(code); });
    combo.resize(150, 24);
    combo.show();
    combo.showPopup();
    QAbstractItemView* view = combo.view();
    ASSERT_TRUE(view->isVisible());
    const QRect first = view->visualRect(view->model()->index(0, 0));
    // visualRect is in viewport coordinates, so the click must go to the viewport and not to the
    // view.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_TRUE(combo.GetCheck(0));
    EXPECT_TRUE(combo.GetCheck(1)); // untouched
    EXPECT_FALSE(combo.GetCheck(2));
    EXPECT_EQ(codes, (std::vector<int>{CBN_SELCHANGE, CBN_SELENDOK}));
    EXPECT_TRUE(view->isVisible()); // still open for the next click
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_FALSE(combo.GetCheck(0));
    // Below the last item: nothing changes.
    const QRect last = view->visualRect(view->model()->index(2, 0));
    // The list may be just as tall as its items, leaving no blank area to click; the check is
    // skipped then. Four codes are two from each of the earlier clicks.
    if (last.bottom() + 5 < view->viewport()->height()) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(10, last.bottom() + 4));
        EXPECT_EQ(codes.size(), 4u);
    }
    combo.hidePopup();
    EXPECT_EQ(combo.currentIndex(), -1); // the closed face stays empty
}

TEST(ListCtrlCy, CopiesSelectedRowsOrAllRowsAsTabbedText)
{
    CListCtrlCy list;
    list.setColumnCount(2);
    for (int i = 1; i <= 5; ++i)
        new QTreeWidgetItem(&list, {QStringLiteral("r%1").arg(i), QStringLiteral("v%1").arg(i)});
    QGuiApplication::clipboard()->setText("before");
    // Ctrl+C without a selection copies nothing.
    QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    // Index 3 is "r4" and index 1 is "r2", since the names count from 1.
    list.topLevelItem(3)->setSelected(true); // selected out of order: copied in list order
    list.topLevelItem(1)->setSelected(true);
    QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "r2\tv2\r\nr4\tv4");
    list.clearSelection();
    // Called directly without a selection, it copies all rows, unlike the key press above. Five
    // rows have four line breaks between them, so none follows the last.
    ASSERT_TRUE(list.CopyToClipboard());
    EXPECT_EQ(QGuiApplication::clipboard()->text().count("\r\n"), 4);

    CListCtrlCy empty;
    empty.setColumnCount(1);
    QGuiApplication::clipboard()->setText("kept");
    // With no rows it reports false and leaves the clipboard alone instead of clearing it.
    EXPECT_FALSE(empty.CopyToClipboard());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
}

TEST(ListCtrlEx, TooltipsComeFromTheOwnerPerItem)
{
    CListCtrlEx list;
    list.setColumnCount(1);
    new QTreeWidgetItem(&list, {"a"});
    new QTreeWidgetItem(&list, {"b"});
    // The provider is asked by row number, and an empty string means no tooltip for that row.
    list.setToolTipProvider(
        [](int row) { return row == 1 ? QStringLiteral("second") : QString(); });
    list.resize(200, 200);
    list.show();
    const QRect second = list.visualItemRect(list.topLevelItem(1));
    EXPECT_EQ(list.ToolTipAt(second.center()), "second");
    EXPECT_EQ(list.ToolTipAt(list.visualItemRect(list.topLevelItem(0)).center()), "");
    EXPECT_EQ(list.ToolTipAt(QPoint(5, 190)), ""); // no item
}

TEST(EditControls, EnterReachesTheOwnerAndOtherKeysStillEdit)
{
    CMFCEditWithReturn edit;
    std::vector<uint32_t> sent;
    edit.setReturnMessage(1126, [&](uint32_t m) { sent.push_back(m); });
    edit.show();
    QTest::keyClicks(&edit, "abc");
    // Left puts the caret between b and c, so Delete removes the c and "ab" remains.
    QTest::keyClick(&edit, Qt::Key_Left);
    QTest::keyClick(&edit, Qt::Key_Delete);
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(edit.text(), "ab");
    EXPECT_EQ(sent, (std::vector<uint32_t>{1126}));
}

TEST(EditControls, FocusEditPostsOnEnterAndOnLeaving)
{
    QWidget parent;
    auto* edit = new CFocusEdit(&parent);
    auto* other = new QLineEdit(&parent);
    int posted = 0;
    edit->setPostCommit([&] { ++posted; });
    parent.show();
    // Focus changes are only delivered in an active window, and the second commit depends on the
    // edit losing focus.
    QApplication::setActiveWindow(&parent);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    // The callback must not run inside the key press; it arrives once the event loop turns, which
    // is why the counts below are waited for.
    EXPECT_EQ(posted, 0); // posted, not sent
    Wait([&] { return posted == 1; });
    EXPECT_EQ(posted, 1);
    // Moving the focus commits again although the text has not changed since Enter.
    other->setFocus();
    Wait([&] { return posted == 2; });
    EXPECT_EQ(posted, 2);
}

TEST(EditControls, BrowseEditRefusesIllegalNamesAndTakesTheChosenPath)
{
    const auto lang = UseTestLanguage("en", {{"en", {{"ids_filenr", "Bad name"}}}});
    CaughtMessages messages;
    std::vector<ChooserRequest> asked;
    // Answers in place of the file chooser and keeps each request, so an empty list proves that no
    // chooser was opened.
    const ScopedChooserHook chooser([&](const ChooserRequest& r) -> std::optional<ChooserAnswer> {
        asked.push_back(r);
        return ChooserAnswer{"/data/picked.tif", 0, {}};
    });
    CMFCEditBrowseCtrlEx edit;
    edit.EnableFileBrowseButton();
    // The question mark is a forbidden character, so browsing stops with one message before the
    // chooser is asked.
    edit.setText("/data/a?b.tif");
    edit.OnBrowse();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].first, MsgIcon::Information);
    EXPECT_EQ(messages.shown[0].second, "Bad name");
    EXPECT_TRUE(asked.empty());
    edit.setText("/data/a.tif");
    // The action takes the same route as OnBrowse, and the chosen path replaces the text.
    edit.browseAction()->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, ChooserKind::OpenFile);
    EXPECT_EQ(edit.text(), "/data/picked.tif");
    // The same control can switch modes; the next browse then asks for a folder.
    edit.EnableFolderBrowseButton();
    edit.OnBrowse();
    EXPECT_EQ(asked.back().kind, ChooserKind::Folder);
}
