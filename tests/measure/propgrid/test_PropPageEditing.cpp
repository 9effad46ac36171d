// The default-properties page as the user types into it: numbers outside a row's range.
#include "measure/propgrid/PropPage.h"
#include "measure/propgrid/PropertyGridItem.h"
#include "measure/propgrid/PropertyGridModel.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogMessages.h"

#include <QApplication>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// The first ranged whole-number row of a group (the pen width of the line group).
PropertyGridItem* FirstRangedRow(PropertyGridItem* group)
{
    for (const auto& item : group->subItems())
        if (item->kind() == PropertyEditorKind::Plain && item->hasSpin())
            return item.get();
    return nullptr;
}

// Types keys into the row's editor over its text and presses Return; false without an editor.
bool TypeIntoRow(CPropPage& page, PropertyGridItem* group, PropertyGridItem* row,
                 const QString& keys)
{
    const QModelIndex cell = page.model()->indexOf(row, 1);
    page.grid()->expand(page.model()->indexOf(group, 0));
    page.grid()->setCurrentIndex(cell);
    page.grid()->edit(cell);
    auto* spin = page.grid()->findChild<QSpinBox*>();
    if (!spin)
        return false;
    spin->selectAll();
    QTest::keyClicks(spin, keys);
    QTest::keyClick(spin, Qt::Key_Return);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed editor
    return true;
}

} // namespace

// A whole number outside a row's range is refused with the range and the row keeps its value
// (12 once became 8, -3 became 0), and so does the line's default pen width; typed digit by
// digit, 5 is taken whole.
TEST(PropPageEditing, ANumberTypedPastTheRangeIsRefusedWithTheRange)
{
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
    CPropPage page;
    page.resize(500, 600);
    page.show();
    PropertyGridItem* lineGroup = page.model()->group(1);
    ASSERT_NE(lineGroup, nullptr);
    PropertyGridItem* width = FirstRangedRow(lineGroup);
    ASSERT_NE(width, nullptr);
    ASSERT_EQ(width->spinMax(), 8);
    QStringList said;
    const ScopedDialogMessageHook hook([&](MsgIcon, const QString& text) {
        said << text;
        return true;
    });
    const QString range = QStringLiteral("Please enter a number between 0 and 8.");

    const struct {
        const char* typed;
        int shown;
        bool refused;
    } cases[] = {{"5", 5, false}, {"12", 5, true}, {"-3", 5, true}, {"99999999", 5, true},
                 {"8", 8, false}, {"9", 8, true}};
    for (const auto& k : cases) {
        said.clear();
        ASSERT_TRUE(TypeIntoRow(page, lineGroup, width, QString::fromLatin1(k.typed))) << k.typed;
        EXPECT_EQ(width->value().toInt(), k.shown) << k.typed;
        EXPECT_EQ(said, k.refused ? QStringList{range} : QStringList{}) << k.typed;
        ASSERT_TRUE(page.OnApply()) << k.typed;
        EXPECT_EQ(MeasureDefaults.group(StyleGroupId::LINE).logpen.lopnWidth.x, k.shown) << k.typed;
        EXPECT_EQ(width->value().toInt(), k.shown) << k.typed;
    }
    MeasureDefaults = MakeInitialMeasureDefaults();
}

// A whole number typed with a decimal or group mark or an exponent is never read as another
// number (500,5 once became 5005 and then the range's end, 1e2 became 12): the row keeps its
// value, and so does the default, and the user is told why, once for each entry.
TEST(PropPageEditing, AWholeNumberWithASeparatorIsRefusedAndTheValueKept)
{
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
    CPropPage page;
    page.resize(500, 600);
    page.show();
    PropertyGridItem* lineGroup = page.model()->group(1);
    ASSERT_NE(lineGroup, nullptr);
    PropertyGridItem* width = FirstRangedRow(lineGroup);
    ASSERT_NE(width, nullptr);
    QStringList said;
    const ScopedDialogMessageHook hook([&](MsgIcon, const QString& text) {
        said << text;
        return true;
    });
    const auto type = [&](const QString& keys) {
        return TypeIntoRow(page, lineGroup, width, keys);
    };
    ASSERT_TRUE(type(QStringLiteral("3")));
    ASSERT_EQ(width->value().toInt(), 3);
    EXPECT_TRUE(said.isEmpty());
    for (const char* typed :
         {"500,5", "5,5", "1,000", "1.000", "2.5", "1 000", "1'000", "1e2", "120,5", "2E1"}) {
        said.clear();
        ASSERT_TRUE(type(QString::fromLatin1(typed))) << typed;
        EXPECT_EQ(width->value().toInt(), 3) << typed;
        EXPECT_EQ(said, QStringList{QStringLiteral("Please enter a whole number.")}) << typed;
    }
    ASSERT_TRUE(page.OnApply());
    EXPECT_EQ(MeasureDefaults.group(StyleGroupId::LINE).logpen.lopnWidth.x, 3);
    MeasureDefaults = MakeInitialMeasureDefaults();
}
