// The capture preferences page: values from the profile and the capture library, a DPI that is
// no whole number refused with nothing written, and Apply writing every value and telling the
// program.
#include "app/CapturePage.h"
#include "platform/i18n/I18n.h"
#include "platform/tesvik/MarkerSettings.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "ui/widgets/PreferencesSheet.h"

#include "QtAppEnvironment.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

const auto* const kCapturePageApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// The program's English texts and a profile of the test's own.
class CapturePage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
    }
    void SetUp() override { context.profile = &profile; }

    QTemporaryDir dir;
    RegistryStore store{dir.filePath(QStringLiteral("registry"))};
    RegistryProfile profile{store, QStringLiteral("Software\\T\\T\\T")};
    PreferencesContext context;
};

} // namespace

TEST_F(CapturePage, ReadsRefusesAndWrites)
{
    profile.writeInt("Settings", "CaptureDPI", 300);
    profile.writeInt("Settings", "CaptureWithMeasurement", 2);
    marker_set_captureafter(0);

    QStringList refused;
    int applied = 0;
    CapturePageHooks hooks;
    hooks.refuse = [&](const QString& text) { refused << text; };
    hooks.applied = [&] { ++applied; };
    CCapturePage page(context, hooks);

    // Stored values and the defaults of the rest.
    EXPECT_EQ(page.dpiEdit()->text(), "300");
    EXPECT_EQ(page.measurementList()->currentIndex(), 2);
    EXPECT_FALSE(page.markerCheck()->isChecked());
    EXPECT_FALSE(page.gridCheck()->isChecked());
    EXPECT_TRUE(page.focusNewCheck()->isChecked());
    EXPECT_TRUE(page.monoCheck()->isChecked());
    EXPECT_TRUE(page.rgb48Check()->isChecked());

    // A whole number past either end is told the range (it is a whole number); anything else
    // is no whole number.
    const QString whole = QStringLiteral("Please enter a whole number.");
    const QString range = QStringLiteral("Please enter a number between 0 and 2147483647.");
    const struct {
        const char* typed;
        const QString& word;
    } bad[] = {{"", whole},         {"12a", whole},         {"72,5", whole},
               {"1.000", whole},    {"1e2", whole},         {"-5", range},
               {"-3", range},       {"99999999999", range}, {"2147483648", range}};
    for (const auto& b : bad) {
        refused.clear();
        page.dpiEdit()->setText(QString::fromLatin1(b.typed));
        page.markerCheck()->setChecked(true);
        EXPECT_FALSE(page.OnApply()) << b.typed;
        EXPECT_EQ(refused, QStringList{b.word}) << b.typed;
    }
    EXPECT_EQ(profile.getInt("Settings", "CaptureDPI", 0), 300);
    EXPECT_EQ(marker_get_captureafter(), 0);
    EXPECT_EQ(applied, 0);

    page.dpiEdit()->setText(QStringLiteral("72"));
    page.measurementList()->setCurrentIndex(0);
    page.gridCheck()->setChecked(true);
    page.focusNewCheck()->setChecked(false);
    page.monoCheck()->setChecked(false);
    page.rgb48Check()->setChecked(false);
    ASSERT_TRUE(page.OnApply());
    EXPECT_EQ(profile.getInt("Settings", "CaptureDPI", 0), 72);
    EXPECT_EQ(profile.getInt("Settings", "CaptureWithMeasurement", 1), 0);
    EXPECT_EQ(profile.getInt("Settings", "CaptureWithGrid", 0), 1);
    EXPECT_EQ(profile.getInt("Settings", "FousNew", 1), 0);
    EXPECT_EQ(profile.getInt("Settings", "CaptureMono", 1), 0);
    EXPECT_EQ(profile.getInt("Settings", "CaptureRGB48", 1), 0);
    EXPECT_EQ(marker_get_captureafter(), 1);
    EXPECT_EQ(applied, 1);
    marker_set_captureafter(0);
}

// The page's long option texts wrap: the sheet fits a 1024-pixel screen at scale 1.5 (682
// pixels of the program's own) and each text shows whole on its lines.
TEST_F(CapturePage, LongOptionsWrapInsteadOfWideningTheSheet)
{
    RegisterCapturePage({});
    int index = -1;
    {
        CPreferencesSheet probe(nullptr, context, 0);
        for (size_t i = 0; i < probe.pageSlots().size(); ++i)
            if (std::string(probe.pageSlots()[i].pageClass) == "CCapturePage")
                index = int(i);
    }
    ASSERT_GE(index, 0);
    CPreferencesSheet sheet(nullptr, context, index);
    sheet.show();
    QCoreApplication::processEvents();
    EXPECT_LE(sheet.minimumSizeHint().width(), 1024 * 2 / 3);
    EXPECT_LE(sheet.width(), 1024 * 2 / 3);

    // At the narrowest the sheet allows, every option's text has the height its lines need.
    sheet.resize(sheet.minimumSizeHint());
    QCoreApplication::processEvents();
    auto* page = dynamic_cast<CCapturePage*>(sheet.page(index));
    ASSERT_NE(page, nullptr);
    for (QCheckBox* box : {page->monoCheck(), page->rgb48Check(), page->markerCheck()}) {
        ASSERT_TRUE(box->isVisible());
        EXPECT_GE(box->height(), box->heightForWidth(box->width())) << box->text().toStdString();
        EXPECT_LE(box->width(), page->width());
    }
    EXPECT_GT(page->rgb48Check()->height(), page->markerCheck()->height()); // two lines or more
    UnregisterPreferencesPage("CCapturePage");
}
