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

    for (const char* bad : {"", "12a", "-5"}) {
        page.dpiEdit()->setText(QString::fromLatin1(bad));
        page.markerCheck()->setChecked(true);
        EXPECT_FALSE(page.OnApply()) << bad;
    }
    EXPECT_EQ(refused.size(), 3);
    EXPECT_EQ(refused.value(0), i18n_string(QStringLiteral("ids_integerinvalid")));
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
