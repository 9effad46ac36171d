// The stitch settings wizard: each option page keeps its values in the profile when it is left
// forwards or backwards, and Defaults shows the stitch mode's defaults. The image lists of the
// EDF and HDR choices: the size message of each add button.
#include "tests/view/wnd/ScratchProfile.h"
#include "tests/view/wnd/WidgetApp.h"

#include "image/ImageServices.h"
#include "multiimage/wnd/ImagePickLists.h"
#include "multiimage/wnd/StitchPropertySheet.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

namespace {

const auto* const kStitchPropertySheetApp = ::testing::AddGlobalTestEnvironment(new WidgetApp);

class StitchSheetTest : public ::testing::Test {
protected:
    void SetUp() override { TheImageServices().profile = &scratch.profile; }
    void TearDown() override { TheImageServices().profile = nullptr; }

    ScratchProfile scratch;
};

} // namespace

TEST_F(StitchSheetTest, PagesKeepTheirValuesWhenLeftEitherWay)
{
    CStitchPropertySheet sheet;
    sheet.show();
    Drain();
    QWizardPage* first = sheet.page(CStitchPropertySheet::Option1Page);
    QWizardPage* second = sheet.page(CStitchPropertySheet::Option2Page);
    ASSERT_EQ(sheet.currentId(), int(CStitchPropertySheet::Option1Page));
    GetDlgItem<QComboBox>(first, 1147)->setCurrentIndex(4); // projection
    GetDlgItem<QComboBox>(first, 1160)->setCurrentIndex(1); // bundle adjustment
    sheet.next();
    EXPECT_EQ(ReadStitchOptions().wrapType, 4);
    EXPECT_EQ(ReadStitchOptions().bundleAdjust, 1);

    GetDlgItem<QSlider>(second, 1421)->setValue(12); // match confidence
    GetDlgItem<QSlider>(second, 1426)->setValue(77); // blend strength
    sheet.back();
    StitchOptions stored = ReadStitchOptions();
    EXPECT_EQ(stored.matchConf, 12);
    EXPECT_EQ(stored.blendStrength, 77);
    EXPECT_EQ(stored.wrapType, 4);

    // Defaults shows the mode's defaults; they are kept when the page is left.
    GetDlgItem<QPushButton>(first, 1092)->click();
    EXPECT_EQ(GetDlgItem<QComboBox>(first, 1147)->currentIndex(), 1);
    sheet.next();
    stored = ReadStitchOptions();
    EXPECT_EQ(stored.wrapType, 1);
    EXPECT_EQ(stored.bundleAdjust, 0);
    EXPECT_EQ(stored.matchConf, 12); // the other page's values stay
    GetDlgItem<QPushButton>(second, 1092)->click();
    EXPECT_EQ(GetDlgItem<QSlider>(second, 1421)->value(), 65);
    sheet.back();
    EXPECT_EQ(ReadStitchOptions().matchConf, 65);
}

// Adding stops at an image of another size and says so: with the information icon after
// Add>>, without an icon after Add all>>.
TEST(ImagePickLists, SizeMessageIconOfEachAddButton)
{
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
    PackedDibPtr big = AllocateDib(16, 12, 24), other = AllocateDib(16, 12, 24);
    PackedDibPtr small = AllocateDib(8, 6, 24);
    std::vector<MsgIcon> icons;
    QStringList texts;
    const ScopedDialogMessageHook messageBoxes([&](MsgIcon icon, const QString& t) {
        icons.push_back(icon);
        texts << t;
        return true;
    });
    ImagePickLists::Rules rules;
    rules.sameSize = true;
    for (bool all : {false, true}) {
        ImagePickLists lists({{QStringLiteral("big"), big.get(), 0},
                              {QStringLiteral("small"), small.get(), 0},
                              {QStringLiteral("other"), other.get(), 0}},
                             rules);
        icons.clear();
        if (all) {
            lists.addAll();
        } else {
            for (int i = 0; i < 3; ++i)
                lists.availableList()->item(i)->setSelected(true);
            lists.addSelected();
        }
        ASSERT_EQ(icons.size(), 1u) << all;
        EXPECT_EQ(icons[0], all ? MsgIcon::None : MsgIcon::Information);
        EXPECT_EQ(texts.back(), i18n_string(QStringLiteral("ids_imagesizenotsame")).arg("small"));
        EXPECT_EQ(lists.chosen().size(), 1u);
    }
}
