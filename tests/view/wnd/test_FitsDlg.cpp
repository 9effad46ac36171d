// The FITS options: stretch only for 9 to 15 significant bits, stored only as defaults.
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "view/ViewServices.h"
#include "view/wnd/FitsDlg.h"

#include "WidgetApp.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QTemporaryDir>

#include <memory>

namespace {

// Checks what the FITS options dialog offers, returns and writes back, without ever showing it. A
// test plants a stretch value in a throwaway registry, builds the dialog for a bit depth, accepts
// it and compares the dialog's own answer with the stored one. The dialog receives no profile in
// its constructor, so the fixture has to publish one through the global view services before a
// dialog is built.
const auto* const kFitsDlgApp = ::testing::AddGlobalTestEnvironment(new WidgetApp);

class FitsOptions : public ::testing::Test {
protected:
    // The profile keeps working on the store it is given, so the store is created first.
    void SetUp() override
    {
        store = std::make_unique<RegistryStore>(dir.filePath(QStringLiteral("registry")));
        profile = std::make_unique<RegistryProfile>(*store, QStringLiteral("Software\\T\\T\\T"));
        TheViewServices() = ViewServices{};
        TheViewServices().profile = profile.get();
    }
    // Runs before the fixture's members are destroyed, so the global services never keep a pointer
    // to a dead profile.
    void TearDown() override { TheViewServices() = ViewServices{}; }
    // The fallback of -1 lies outside the valid 0 and 1, so a missing entry cannot pass for a
    // stored choice.
    int Stored() const
    {
        return profile->getInt(QStringLiteral("Settings"), QStringLiteral("FitsStretch"), -1);
    }

    // Members are destroyed in reverse order: profile, then store, then the folder that holds the
    // registry.
    QTemporaryDir dir;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<RegistryProfile> profile;
};

TEST_F(FitsOptions, StoredValuesAreClamped)
{
    // Out-of-range values go to the nearer end: -3 becomes 0 and 7 becomes 1.
    EXPECT_EQ(FitsStretchFromProfile(-3), 0);
    EXPECT_EQ(FitsStretchFromProfile(0), 0);
    EXPECT_EQ(FitsStretchFromProfile(1), 1);
    EXPECT_EQ(FitsStretchFromProfile(7), 1);
    for (int bits : {8, 16, 0})
        EXPECT_FALSE(FitsStretchOffered(bits)) << bits;
    for (int bits : {9, 12, 15})
        EXPECT_TRUE(FitsStretchOffered(bits)) << bits;
}

TEST_F(FitsOptions, EightAndSixteenBitsOfferNoStretch)
{
    // With 1 planted, index 0 below proves that the bit depth overrules the stored value.
    profile->writeInt(QStringLiteral("Settings"), QStringLiteral("FitsStretch"), 1);
    for (int bits : {8, 16}) {
        CFitsDlg dlg(false, bits);
        EXPECT_EQ(dlg.stretchList()->currentIndex(), 0);
        EXPECT_FALSE(dlg.stretchList()->isEnabled());
        // Even a ticked defaults box must not overwrite the stored 1 while the list is disabled.
        dlg.defaultsCheck()->setChecked(true);
        dlg.accept();
        EXPECT_EQ(dlg.stretch(), 0);
        EXPECT_EQ(Stored(), 1) << bits; // unchanged
    }
}

TEST_F(FitsOptions, TwelveBitsStoreOnlyAsDefaults)
{
    profile->writeInt(QStringLiteral("Settings"), QStringLiteral("FitsStretch"), 1);
    {
        CFitsDlg dlg(false, 12);
        EXPECT_EQ(dlg.stretchList()->currentIndex(), 1);
        dlg.stretchList()->setCurrentIndex(0);
        dlg.accept();
        EXPECT_EQ(dlg.stretch(), 0); // this save only
        EXPECT_EQ(Stored(), 1);
    }
    // Opened for defaults, the box is ticked and locked, so accepting has to store. The profile
    // still holds 1 here, so the final 0 can only come from this accept.
    CFitsDlg defaults(true, 12);
    EXPECT_TRUE(defaults.defaultsCheck()->isChecked());
    EXPECT_FALSE(defaults.defaultsCheck()->isEnabled());
    defaults.OnDefaults();
    EXPECT_EQ(defaults.stretchList()->currentIndex(), 0);
    defaults.accept();
    EXPECT_EQ(Stored(), 0);
}

} // namespace
