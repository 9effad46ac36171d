// The filter sheet's settings: page and filter defaults, stored values held to their ranges on
// every read and before every write, the current page.
#include "imageops/FilterSettings.h"
#include "imageops/ImageOpsKey.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks how the filter settings travel between their structs and a registry-like store kept in a
// temporary directory. The fixture opens a fresh key for each test. Set and Stored go to the raw
// values past the loaders and savers, so a test can plant a value no saver would write, or see
// exactly what a saver stored. Loaders, savers and page functions take an optional key and must
// also work without one.
class FilterSettingsTest : public ::testing::Test {
protected:
    // The order of these members matters: the store needs the directory's path and the key needs
    // the store. Destruction runs backwards, so the directory is removed last.
    QTemporaryDir dir;
    RegistryStore store{dir.filePath("profile")};
    std::optional<RegistryKey> key = RegistryKey::create(
        store, ImageOpsKeyPath(QStringLiteral("Corvane"), QStringLiteral("Orbelund")));

    void Set(const char* section, const char* name, uint32_t value)
    {
        // The value is written as it is, with no range applied, and the section is created when it
        // does not exist yet.
        ASSERT_TRUE(key->createSubKey(QString::fromLatin1(section))
                        ->setDword(QString::fromLatin1(name), value));
    }
    std::optional<uint32_t> Stored(const char* section, const char* name)
    {
        const std::optional<RegistryKey> sub = key->openSubKey(QString::fromLatin1(section));
        // A missing section and a missing value both give nullopt, so neither can be mistaken for
        // a stored 0.
        return sub ? sub->queryDword(QString::fromLatin1(name)) : std::nullopt;
    }
};

} // namespace

TEST_F(FilterSettingsTest, PagesAndFiltersHaveTheirOwnDefaults)
{
    // Nothing stored: a page shows Strength 1 and a window of 128, while the preview and Apply
    // read Strength 10 and a window of 56.
    for (const std::optional<RegistryKey>& k : {std::optional<RegistryKey>{}, key}) {
        const EnhanceSettings page = LoadEnhanceSettings(k);
        EXPECT_EQ(page.strength, 1);
        EXPECT_EQ(page.passes, 1);
        EXPECT_EQ(page.windowSize, 128);
        EXPECT_EQ(page.medianRank, 50);
        const EnhanceSettings filter = ReadEnhanceForFilter(k);
        EXPECT_EQ(filter.strength, 10);
        EXPECT_EQ(filter.passes, 1);
        EXPECT_EQ(filter.windowSize, 56);
        EXPECT_EQ(LoadEdgeSettings(k).strength, 1);
        EXPECT_EQ(ReadEdgeForFilter(k).strength, 10);
        EXPECT_EQ(LoadMorphSettings(k).threshold, 50);
        EXPECT_EQ(ReadMorphForFilter(k).strength, 10);
        const KernelPageSettings kernel = LoadKernelPageSettings(k);
        EXPECT_EQ(kernel.listType, 0);
        EXPECT_EQ(kernel.convolution, 0);
        EXPECT_EQ(kernel.strength, 1);
    }
}

TEST_F(FilterSettingsTest, StoredValuesOutsideTheirRangesNeverReachAFilter)
{
    // A damaged profile: every value beyond its range, on both sides.
    Set("Enhance_Page", "WindowSize", 0);
    Set("Enhance_Page", "MedianRank", 101);
    Set("Enhance_Page", "StructType", 7);
    // Stored DWORDs are read as signed numbers: this one counts as -1 and goes to the lower end 0,
    // not to the highest filter.
    Set("Enhance_Page", "FilterType", 0xFFFFFFFF);
    Set("Enhance_Page", "LocalEqualizeSelection", 9);
    // Passes and Strength live in a section of their own, and both enhance readers below take them
    // from there.
    Set("Share_Data", "Passes", 0);
    Set("Share_Data", "Strength", 1000);
    Set("Morphological_Page", "Threshold", 0);
    Set("Morphological_Page", "StructTypeOne", 12);
    Set("Edge_Page", "FilterType", 40);
    Set("Kernel_Page", "KerFilterType", 8);
    Set("Kernel_Page", "ConvoluteStruct", uint32_t(-5));
    // Page and filter reads differ only in their defaults. Once a value is stored, both hold it to
    // the same range, for example Strength 1000 to 10.
    for (const EnhanceSettings& s : {LoadEnhanceSettings(key), ReadEnhanceForFilter(key)}) {
        EXPECT_EQ(s.windowSize, 1);
        EXPECT_EQ(s.medianRank, 100);
        EXPECT_EQ(s.structType, 2);
        EXPECT_EQ(s.filterType, 0);
        EXPECT_EQ(s.equalizeSelection, 3);
        EXPECT_EQ(s.passes, 1);
        EXPECT_EQ(s.strength, 10);
    }
    for (const MorphSettings& s : {LoadMorphSettings(key), ReadMorphForFilter(key)}) {
        EXPECT_EQ(s.threshold, 1);
        EXPECT_EQ(s.structOne, 6);
    }
    EXPECT_EQ(ReadEdgeForFilter(key).filterType, 6);
    const KernelPageSettings kernel = LoadKernelPageSettings(key);
    // KerFilterType feeds operation, while the FilterType value of the same section holds
    // listType.
    EXPECT_EQ(kernel.operation, 3);
    EXPECT_EQ(kernel.convolution, -1); // no selection, not a position before the list
}

TEST_F(FilterSettingsTest, ValuesOfAnotherTypeGiveTheDefault)
{
    // The text "200" is not parsed and the 64-bit 3 is not narrowed, though both would be in range
    // as numbers. Each reader falls back to its own default.
    ASSERT_TRUE(key->createSubKey(QStringLiteral("Enhance_Page"))
                    ->setString(QStringLiteral("WindowSize"), QStringLiteral("200")));
    ASSERT_TRUE(
        key->createSubKey(QStringLiteral("Share_Data"))->setQword(QStringLiteral("Strength"), 3));
    EXPECT_EQ(LoadEnhanceSettings(key).windowSize, 128);
    EXPECT_EQ(ReadEnhanceForFilter(key).windowSize, 56);
    EXPECT_EQ(ReadEnhanceForFilter(key).strength, 10);
}

TEST_F(FilterSettingsTest, SaversWriteEveryValueInsideItsRange)
{
    EnhanceSettings e;
    e.windowSize = 0;
    e.medianRank = 250;
    e.passes = 11;
    // Stored unsigned without a limit, -4 would become 4294967292, so the range has to be applied
    // while the number is still signed.
    e.strength = -4;
    SaveEnhanceSettings(e, key);
    EXPECT_EQ(Stored("Enhance_Page", "WindowSize"), 1u);
    EXPECT_EQ(Stored("Enhance_Page", "MedianRank"), 100u);
    EXPECT_EQ(Stored("Share_Data", "Passes"), 10u);
    EXPECT_EQ(Stored("Share_Data", "Strength"), 1u);
    // Each page writes its own values and the shared ones.
    EXPECT_EQ(Stored("Enhance_Page", "LocalEqualizeOrNot"), 0u);
    MorphSettings m;
    m.threshold = 0;
    SaveMorphSettings(m, key);
    EXPECT_EQ(Stored("Morphological_Page", "Threshold"), 1u);
    KernelPageSettings k;
    k.listType = 1;
    k.morphological = 4;
    SaveKernelPageSettings(k, key);
    EXPECT_EQ(Stored("Kernel_Page", "FilterType"), 1u);
    EXPECT_EQ(Stored("Kernel_Page", "MorphologicalStruct"), 4u);
    // The list type can be saved by itself, without a whole settings struct, and here replaces the
    // 1 just stored.
    SaveKernelListType(0, key);
    EXPECT_EQ(Stored("Kernel_Page", "FilterType"), 0u);
    // Without a key nothing is written and nothing fails.
    SaveEdgeSettings(EdgeSettings{}, std::nullopt);
}

TEST_F(FilterSettingsTest, CurrentPageAndTheKernelFilesMark)
{
    EXPECT_EQ(ReadCurrentPage(std::nullopt), std::nullopt);
    EXPECT_EQ(ReadCurrentPage(key), std::nullopt);
    EXPECT_EQ(StartPage(key), FilterPageEnhance);
    const struct {
        uint32_t stored;
        int32_t start;
    } cases[] = {{0, 0}, {2, 2}, {3, 3}, {4, 0}, {uint32_t(-1), 0}};
    for (const auto& c : cases) {
        Set("Share_Data", "CurrentPage", c.stored);
        EXPECT_EQ(StartPage(key), c.start) << c.stored;
    }
    WriteCurrentPage(FilterPageMorph, key);
    EXPECT_EQ(ReadCurrentPage(key), FilterPageMorph);

    // FirstOpen works the other way round from the question asked: 0 means the files are written,
    // while 1 or no value at all means they are not.
    EXPECT_FALSE(KernelFilesWritten(key));
    Set("Share_Data", "FirstOpen", 1);
    EXPECT_FALSE(KernelFilesWritten(key));
    MarkKernelFilesWritten(key);
    EXPECT_TRUE(KernelFilesWritten(key));
    EXPECT_EQ(Stored("Share_Data", "FirstOpen"), 0u);
}
