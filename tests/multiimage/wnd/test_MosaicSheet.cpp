// The contact sheet's page size: the printer's paper through "Change..." at the printer's
// resolution, a quarter of it while "Use 1/4 Size" is on, and the default page.
#include "tests/view/wnd/WidgetApp.h"

#include "multiimage/wnd/MosaicSheet.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogLayout.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

const auto* const kMosaicSheetApp = ::testing::AddGlobalTestEnvironment(new WidgetApp);

QSize PageBoxes(QWidget& sheet)
{
    return {GetDlgItem<QSpinBox>(&sheet, 1505)->value(), GetDlgItem<QSpinBox>(&sheet, 1506)->value()};
}

} // namespace

TEST(MosaicSheet, PrinterPaperGivesThePageAtItsResolution)
{
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
    CMosaicSheet sheet({}, WindowHandle{});
    // An A4 sheet (8.267 x 11.692 inches) on a 600 dpi printer.
    sheet.pageSetup = [](int& w, int& h, int& dpiX, int& dpiY) {
        w = 8267;
        h = 11692;
        dpiX = dpiY = 600;
        return true;
    };
    auto* change = GetDlgItem<QPushButton>(&sheet, 1509);
    ASSERT_NE(change, nullptr);
    EXPECT_TRUE(change->isEnabled()) << "the printer's size is chosen at first";
    change->click();
    // A quarter of 8.267 x 600 and of 11.692 x 600, truncated.
    EXPECT_EQ(PageBoxes(sheet), QSize(1240, 1753));
    EXPECT_EQ(GetDlgItem<QLabel>(&sheet, 1510)->text(), QStringLiteral("8267 x 11692"));

    auto* quarter = GetDlgItem<QCheckBox>(&sheet, 1511);
    quarter->setChecked(false);
    EXPECT_EQ(PageBoxes(sheet), QSize(4960, 7012));
    quarter->setChecked(true);
    EXPECT_EQ(PageBoxes(sheet), QSize(1240, 1753));

    // Letter paper at 300 dpi, whole.
    quarter->setChecked(false);
    sheet.pageSetup = [](int& w, int& h, int& dpiX, int& dpiY) {
        w = 8500;
        h = 11000;
        dpiX = dpiY = 300;
        return true;
    };
    change->click();
    EXPECT_EQ(PageBoxes(sheet), QSize(2550, 3300));

    // A cancelled page setup changes nothing; the default page leaves the printer aside.
    sheet.pageSetup = [](int&, int&, int&, int&) { return false; };
    change->click();
    EXPECT_EQ(PageBoxes(sheet), QSize(2550, 3300));
    GetDlgItem<QRadioButton>(&sheet, 1507)->setChecked(true);
    EXPECT_EQ(PageBoxes(sheet), QSize(1024, 1280));
    EXPECT_FALSE(change->isEnabled());
}
