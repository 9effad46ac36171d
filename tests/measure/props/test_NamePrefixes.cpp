// The automatic-name prefixes and their values in the module key.
#include "measure/props/MeasureSettingsStore.h"
#include "measure/props/NamePrefixes.h"
#include "platform/win/RegistryStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Exercises the automatic-name prefixes against a registry store in a temporary directory. SetUp
// puts a new key into MeasureModuleKey() and loads the prefixes from it; the tests then set
// prefixes or raw values and load again to see what a restart would give. Key and prefixes are
// program-wide, so TearDown has to reset both.
class NamePrefixes : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_unique<RegistryStore>(dir.path());
        MeasureModuleKey() =
            RegistryKey::create(*store, QStringLiteral("SOFTWARE\\Co\\Pr\\layerdll"));
        LoadNamePrefixes(&*MeasureModuleKey());
    }
    void TearDown() override
    {
        // The key was created from store, so it goes before the fixture's members are destroyed.
        MeasureModuleKey().reset();
        LoadNamePrefixes(nullptr);
    }
    QTemporaryDir dir;
    std::unique_ptr<RegistryStore> store;
};

TEST_F(NamePrefixes, BuiltInsAndTheEmptyIndexZero)
{
    EXPECT_EQ(GetNamePrefix(0), "");
    EXPECT_EQ(GetNamePrefix(1), "Pt");
    EXPECT_EQ(GetNamePrefix(18), "L");
    EXPECT_EQ(GetNamePrefix(26), "V");
    EXPECT_EQ(GetNamePrefix(27), "");
}

TEST_F(NamePrefixes, SettingWritesOnlyDifferencesFromTheBuiltIn)
{
    RegistryKey& key = *MeasureModuleKey();
    // The key is empty and index 3 already has L, so nothing changes and nothing is written.
    EXPECT_FALSE(SetNamePrefix(3, QStringLiteral("L")));
    EXPECT_FALSE(key.queryValue(QStringLiteral("NamePrefix3")));

    EXPECT_TRUE(SetNamePrefix(7, QStringLiteral("Par")));
    EXPECT_EQ(key.queryString(QStringLiteral("NamePrefix7")), QStringLiteral("Par"));
    // Returning to the built-in P counts as a change, but the stored value is removed rather than
    // overwritten.
    EXPECT_TRUE(SetNamePrefix(7, QStringLiteral("P")));
    EXPECT_FALSE(key.queryValue(QStringLiteral("NamePrefix7")));

    EXPECT_TRUE(SetNamePrefix(9, QStringLiteral("Circle12")));
    LoadNamePrefixes(&key);
    EXPECT_EQ(GetNamePrefix(9), "Circle12") << "eight characters survive a restart";
}

TEST_F(NamePrefixes, UnusableStoredValuesKeepTheBuiltIn)
{
    RegistryKey& key = *MeasureModuleKey();
    key.setString(QStringLiteral("NamePrefix5"), QString());
    key.setDword(QStringLiteral("NamePrefix6"), 7);
    key.setString(QStringLiteral("NamePrefix8"), QStringLiteral("NineChars"));
    LoadNamePrefixes(&key);
    EXPECT_EQ(GetNamePrefix(5), "E");
    EXPECT_EQ(GetNamePrefix(6), "Py");
    EXPECT_EQ(GetNamePrefix(8), "V");
}

} // namespace
