// The tree-options control: check-box cascade, radio groups, keyboard and mouse toggles with
// their notifications, and the in-place editors' life cycle.
#include "WidgetTestApp.h"
#include "ui/widgets/ModalChoosers.h"
#include "ui/widgets/TreeOptionsEditors.h"

#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// Drives a live CTreeOptionsCtrl through its own calls and through synthesized Qt mouse, key and
// wheel events, then checks item texts, item data and the notifications the owner received. The
// fixture gives each test a fresh, shown tree whose notifications collect in one vector, so counts
// run from the start of the test. The editor tests share one path: insert an item, attach an
// editor class, make the item current so that the editor appears, change its contents, commit, and
// read the item's text back. A commit comes from a direct call, another selection, a wheel turn or
// a loss of focus.
const auto* const kTreeOptionsCtrlApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

class TreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.resize(420, 400);
        tree.setOwnerNotify([this](const TreeOptionsNotify& n) {
            notes.push_back({n.code, n.item});
        });
        tree.show();
        // Keyboard focus exists only in the active window; without this the hasFocus() check in
        // the Tab test could not hold.
        QApplication::setActiveWindow(&tree);
    }
    void TearDown() override
    {
        // The owner callback captures this and writes to notes, which is declared after tree and
        // so is destroyed before it. Removing the editors here means that anything they still
        // report reaches a live vector.
        tree.DestroyEditors();
        // Objects released with deleteLater() wait for an event loop that a finished test no
        // longer runs; a null receiver flushes them for all objects, so none outlives its test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The result of GetCheck is ignored: v starts as false, so an item for which nothing is
    // written reads as unchecked.
    bool checked(QTreeWidgetItem* item)
    {
        bool v = false;
        tree.GetCheck(item, v);
        return v;
    }
    // Clicks the centre of the glyph or of the label. The event goes to the viewport, whose
    // coordinates the item rectangles use, and the item has to be laid out, hence expandAll() in
    // tests that click child items.
    void click(QTreeWidgetItem* item, bool onImage = true)
    {
        const QRect r = onImage ? tree.ImageRect(item) : tree.LabelRect(item);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, r.center());
    }
    CTreeOptionsCtrl tree;
    std::vector<std::pair<int32_t, QTreeWidgetItem*>> notes;
};

} // namespace

TEST_F(TreeTest, CheckBoxParentsFollowTheirChildren)
{
    QTreeWidgetItem* parent = tree.InsertCheckBox("All", nullptr, false);
    QTreeWidgetItem* a = tree.InsertCheckBox("A", parent, false);
    QTreeWidgetItem* b = tree.InsertCheckBox("B", parent, false);
    tree.expandAll();
    // One child of two is on: the parent counts as checked and semi-checked at once. With both on
    // only the semi-checked mark goes; with both off the parent is unchecked.
    tree.SetCheck(a, true);
    EXPECT_TRUE(checked(parent));
    EXPECT_TRUE(tree.ItemData(parent)->semiChecked);
    tree.SetCheck(b, true);
    EXPECT_FALSE(tree.ItemData(parent)->semiChecked);
    tree.SetCheck(a, false);
    tree.SetCheck(b, false);
    EXPECT_FALSE(checked(parent));
    tree.SetCheck(parent, true); // the children follow
    EXPECT_TRUE(checked(a) && checked(b));
    // Starts as true so that a stray write of false by the refused call would show.
    bool v = true;
    EXPECT_FALSE(tree.GetRadio(a, v)); // wrong kind: false and nothing written
    EXPECT_TRUE(v);
}

TEST_F(TreeTest, ClicksAndSpaceToggleEnabledItemsAndNotify)
{
    QTreeWidgetItem* box = tree.InsertCheckBox("Box", nullptr, false);
    QTreeWidgetItem* off = tree.InsertCheckBox("Disabled", nullptr, false);
    tree.SetCheckEnable(off, false);
    click(box);
    EXPECT_TRUE(checked(box));
    click(box, false); // only the glyph toggles by default
    EXPECT_TRUE(checked(box));
    // Two clicks but one entry: the click on the label neither toggled nor notified.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], std::make_pair(TreeNotifyToggle, box));
    tree.setCurrentItem(box);
    QTest::keyClick(tree.viewport(), Qt::Key_Space);
    EXPECT_FALSE(checked(box));
    EXPECT_EQ(notes.size(), 2u);
    tree.setCurrentItem(off);
    QTest::keyClick(tree.viewport(), Qt::Key_Space);
    EXPECT_FALSE(checked(off)); // disabled: nothing, and not consumed
    EXPECT_EQ(notes.size(), 2u);
    // The space key left the box unchecked, so this label click has to turn it on again.
    tree.SetToggleOnlyOnGlyph(false);
    click(box, false);
    EXPECT_TRUE(checked(box));
}

TEST_F(TreeTest, RadioGroups)
{
    QTreeWidgetItem* group = tree.InsertGroupItem("Mode", 0, nullptr);
    QTreeWidgetItem* r0 = tree.InsertRadioButton("Zero", group, true);
    QTreeWidgetItem* r1 = tree.InsertRadioButton("One", group, false);
    QTreeWidgetItem* r2 = tree.InsertRadioButton("Two", group, false);
    tree.expandAll();
    // -1 is no valid index, so the 0 expected below must have been written by the call.
    int index = -1;
    ASSERT_TRUE(tree.GetRadioIndex(group, index));
    EXPECT_EQ(index, 0);
    click(r2);
    ASSERT_TRUE(tree.GetRadioIndex(group, index));
    EXPECT_EQ(index, 2);
    click(r2); // selected already: notified again
    EXPECT_EQ(notes.size(), 2u);
    tree.SetRadioEnable(r1, false);
    click(r1);
    EXPECT_EQ(notes.size(), 2u);  // disabled: no notification
    // The group has indexes 0 to 2. An index of 7 selects none of them, and GetRadioIndex then
    // reports failure.
    tree.SetRadioIndex(group, 7); // beyond the last: all cleared
    EXPECT_FALSE(tree.GetRadioIndex(group, index));
    int value = 1;
    // False carries the variable into the tree, true carries the tree into the variable. Value 1
    // selects r1 although it is disabled: disabling stops clicks, not calls.
    DDX_TreeRadio(false, &tree, group, value);
    bool sel = false;
    tree.GetRadio(r1, sel);
    EXPECT_TRUE(sel);
    // Reset first, so that the 1 read back can come only from the tree.
    value = -1;
    DDX_TreeRadio(true, &tree, group, value);
    EXPECT_EQ(value, 1);
    (void)r0;
}

TEST_F(TreeTest, EditorsStripTheValueAndCommitItBack)
{
    QTreeWidgetItem* port = tree.InsertGroupItem("Port: 80", -1, nullptr);
    // The editor class has to be attached before the item becomes current, since the selection is
    // what opens the editor.
    tree.SetItemEditor(port, &CTreeOptionsNumEdit::Class);
    QTreeWidgetItem* other = tree.InsertGroupItem("Other", -1, nullptr);
    tree.setCurrentItem(port);
    auto* edit = dynamic_cast<CTreeOptionsNumEdit*>(tree.editEditor());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "80");
    EXPECT_EQ(port->text(0), "Port"); // the value is not shown twice
    EXPECT_TRUE(notes.empty());       // creating with the text reports nothing
    edit->setFocus();
    // The keys land behind the existing text: 80 followed by 81 gives 8081, with one notification
    // for each of the two keys.
    QTest::keyClicks(edit, "81");
    EXPECT_EQ(edit->text(), "8081");
    EXPECT_EQ(notes.size(), 2u); // each keystroke that changed the text
    EXPECT_EQ(notes.back().first, TreeNotifyEditChange);
    tree.setCurrentItem(other); // a new selection commits
    EXPECT_EQ(tree.editorItem(), nullptr);
    EXPECT_EQ(port->text(0), "Port: 8081");
    int value = 0;
    // Reads the number from the committed item text, "Port: 8081", as the editor is already gone.
    DDX_TreeEditInt(true, &tree, port, value);
    EXPECT_EQ(value, 8081);

    // The wheel commits a typed value too.
    tree.setCurrentItem(port);
    auto* again = dynamic_cast<QLineEdit*>(tree.editEditor());
    ASSERT_NE(again, nullptr);
    again->setText("9000");
    QWheelEvent wheel(QPointF(10, 10), tree.viewport()->mapToGlobal(QPointF(10, 10)), {},
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // The selection stays on the port item, so the wheel event alone must have caused the commit.
    QApplication::sendEvent(tree.viewport(), &wheel);
    EXPECT_EQ(port->text(0), "Port: 9000");
}

// A number edit keeps every key as typed: a key dropped in silence made another number of the
// rest ("2,5" read as 25, "8a1" as 81). The page that reads the number refuses what is none.
TEST_F(TreeTest, ANumberEditKeepsEveryKey)
{
    QTreeWidgetItem* port = tree.InsertGroupItem("Port: 80", -1, nullptr);
    tree.SetItemEditor(port, &CTreeOptionsNumEdit::Class);
    QTreeWidgetItem* other = tree.InsertGroupItem("Other", -1, nullptr);
    for (const char* typed : {"2,5", "1e1", "8a1", "1.000"}) {
        tree.setCurrentItem(port);
        auto* edit = dynamic_cast<CTreeOptionsNumEdit*>(tree.editEditor());
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        // From the second round on the editor opens with the previous round's text, which would
        // otherwise run into the new keys.
        edit->clear();
        QTest::keyClicks(edit, typed);
        EXPECT_EQ(edit->text(), QString::fromLatin1(typed));
        // Commits the text exactly as typed, and moves the selection away so that the next round
        // opens a new editor.
        tree.setCurrentItem(other);
        EXPECT_EQ(port->text(0), QStringLiteral("Port: ") + QString::fromLatin1(typed));
    }
}

TEST_F(TreeTest, TabWithoutBrowseButtonReturnsToTheTree)
{
    QTreeWidgetItem* name = tree.InsertGroupItem("Name: x", -1, nullptr);
    tree.SetItemEditor(name, &CTreeOptionsEdit::Class);
    tree.setCurrentItem(name);
    QWidget* edit = tree.editEditor();
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Tab);
    // Lets the event loop run briefly, so that work queued by the focus change is done before the
    // checks.
    QTest::qWait(1);
    EXPECT_TRUE(tree.hasFocus());
    EXPECT_EQ(tree.editorItem(), nullptr); // the edit lost the focus: committed
    EXPECT_EQ(name->text(0), "Name: x");
}

TEST_F(TreeTest, ExternalProgramBrowseKeepsTheEditorAndTakesThePath)
{
    // Gives the OK text a value of its own, so that "Take" in the request proves it came from the
    // language table. The returned object is held until the test ends.
    const auto lang = UseTestLanguage("en", {{"en", {{"ids_ok", "Take"}}}});
    std::vector<ChooserRequest> asked;
    // Answers in place of a real dialog, which would block the test, and records each request for
    // the checks below.
    const ScopedChooserHook chooser([&](const ChooserRequest& r) -> std::optional<ChooserAnswer> {
        asked.push_back(r);
        return ChooserAnswer{"/usr/bin/viewer", 0, {}};
    });
    QTreeWidgetItem* program = tree.InsertGroupItem("Program: ", -1, nullptr);
    tree.SetExternalProgramEditor(program);
    tree.setCurrentItem(program);
    ASSERT_NE(tree.browseButton(), nullptr);
    tree.browseButton()->click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, ChooserKind::OpenFile);
    EXPECT_EQ(asked[0].okText, "Take");
    EXPECT_TRUE(asked[0].filter.startsWith("Executable Files"));
    ASSERT_NE(tree.editorItem(), nullptr); // the editor survived the dialog
    EXPECT_EQ(dynamic_cast<QLineEdit*>(tree.editEditor())->text(), "/usr/bin/viewer");
    tree.CommitEditor();
    EXPECT_EQ(program->text(0), "Program: /usr/bin/viewer");
}

TEST_F(TreeTest, MultiLineEditor)
{
    QTreeWidgetItem* notes1 = tree.InsertGroupItem("Notes: ", -1, nullptr);
    tree.SetItemEditor(notes1, &CTreeOptionsMultiLineEdit::Class);
    tree.setCurrentItem(notes1);
    ASSERT_NE(tree.multiLineFrame(), nullptr);
    // The item shows only the first line and "..."; the full text is kept in the item data, with
    // the line break \n stored as \r\n.
    tree.multiLineFrame()->edit()->setPlainText("first\nsecond");
    tree.CommitEditor();
    EXPECT_EQ(notes1->text(0), "Notes: first...");
    EXPECT_EQ(tree.ItemData(notes1)->multiLineText, "first\r\nsecond");
}

TEST_F(TreeTest, SpinColourAndIpEditors)
{
    // A spin-equipped threshold edit: typing 20 is not limited by the spin control.
    QTreeWidgetItem* threshold = tree.InsertGroupItem("Threshold: 5", -1, nullptr);
    tree.SetItemEditor(threshold, &CTreeOptionsNumEdit::Class);
    // The spin control is set up by hand in the item data, and before the item becomes current,
    // because the controls are created at that moment.
    tree.ItemData(threshold)->buttonClass = &CTreeOptionsSpinCtrlAeThreshold::Class;
    tree.ItemData(threshold)->kind = TOK_EDITSPIN;
    tree.setCurrentItem(threshold);
    ASSERT_NE(tree.spinControl(), nullptr);
    EXPECT_EQ(tree.spinControl()->lower(), 2);
    EXPECT_EQ(tree.spinControl()->upper(), 15);
    tree.spinControl()->Step(+1);
    EXPECT_EQ(dynamic_cast<QLineEdit*>(tree.editEditor())->text(), "6");
    // Step moved 5 to 6 within the range 2 to 15; text set directly may exceed it, and 20 is
    // committed unchanged.
    dynamic_cast<QLineEdit*>(tree.editEditor())->setText("20");
    tree.CommitEditor();
    EXPECT_EQ(threshold->text(0), "Threshold: 20");

    QTreeWidgetItem* colour = tree.InsertGroupItem("Colour", -1, nullptr);
    tree.SetItemEditor(colour, &CTreeOptionsBrowseButton::Class);
    tree.ItemData(colour)->kind = TOK_COLOUR;
    tree.SetColour(colour, RGB(18, 171, 205));
    // The text holds the red, green and blue bytes in hexadecimal: 18 is 12, 171 is AB, 205 is CD.
    EXPECT_EQ(colour->text(0), "Colour: &12ABCD");
    const ScopedChooserHook chooser([](const ChooserRequest&) -> std::optional<ChooserAnswer> {
        return ChooserAnswer{{}, RGB(1, 2, 3), {}};
    });
    tree.setCurrentItem(colour);
    ASSERT_NE(tree.browseButton(), nullptr);
    tree.browseButton()->click();
    EXPECT_EQ(tree.ItemData(colour)->colour, RGB(1, 2, 3));
    QTest::qWait(1); // the editor is re-created with the new colour
    ASSERT_NE(tree.browseButton(), nullptr);
    EXPECT_EQ(tree.browseButton()->colour, RGB(1, 2, 3));

    QTreeWidgetItem* ip = tree.InsertGroupItem("Address", -1, nullptr);
    tree.SetItemEditor(ip, &CTreeOptionsIPAddressCtrl::Class);
    // The highest byte is the first field: 0xC0 is 192, 0xA8 is 168, then 0 and 1.
    tree.SetIPAddress(ip, 0xC0A80001u);
    tree.setCurrentItem(ip);
    auto* control = dynamic_cast<CTreeOptionsIPAddressCtrl*>(tree.ipEditor());
    ASSERT_NE(control, nullptr);
    control->field(3)->setText("");
    tree.CommitEditor(); // an empty field commits nothing
    EXPECT_EQ(ip->text(0), "Address: 192.168.0.1");
    // Leaving the item and returning opens a fresh editor filled from the stored address, so
    // control must be fetched again before use.
    tree.setCurrentItem(colour);
    tree.setCurrentItem(ip);
    control = dynamic_cast<CTreeOptionsIPAddressCtrl*>(tree.ipEditor());
    control->field(3)->setText("9");
    tree.CommitEditor();
    EXPECT_EQ(ip->text(0), "Address: 192.168.0.9");
}

TEST_F(TreeTest, CopiesAndDeletion)
{
    QTreeWidgetItem* group = tree.InsertGroupItem("Group", -1, nullptr);
    QTreeWidgetItem* box = tree.InsertCheckBox("Box", group, true, 42);
    // With a null parent and group as the item to follow, the copy becomes the second top-level
    // item, index 1.
    QTreeWidgetItem* copy = tree.CopyBranch(group, nullptr, group);
    ASSERT_EQ(copy->childCount(), 1);
    EXPECT_EQ(tree.indexOfTopLevelItem(copy), 1);
    TreeOptionsItemData* data = tree.ItemData(copy->child(0));
    ASSERT_NE(data, nullptr);
    // The copied child has its own data object with equal contents: changing one item's data
    // leaves the other's alone.
    EXPECT_NE(data, tree.ItemData(box)); // a deep copy
    EXPECT_EQ(data->userData, 42u);
    EXPECT_TRUE(data->checked);
    tree.DeleteAllItems();
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}
