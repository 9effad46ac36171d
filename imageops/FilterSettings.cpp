// The filter sheet's settings: readers with the page and filter defaults, writers, clamps.
#include "imageops/FilterSettings.h"

#include "imageops/ImageOpsKey.h"

namespace {

// Turns stored integers into one settings struct per page and back, with a subkey for each page
// and a shared one for passes, strength, the current page and the first-open mark. Page readers
// fetch each value with a fallback and end in Clamped, and page savers run Clamped before their
// first write, so out-of-range numbers are held in both directions. Passes and strength exist once
// for all four pages, so saving one page changes what the others load. The fallbacks for strength
// and window differ between the Load and the ForFilter readers.
const QString Shared = QStringLiteral("Share_Data");
const QString Enhance = QStringLiteral("Enhance_Page");
const QString Edge = QStringLiteral("Edge_Page");
const QString Morph = QStringLiteral("Morphological_Page");
const QString Kernel = QStringLiteral("Kernel_Page");

// The upper bounds are the last codes of the filter choices, 8 being EnhanceRank. A new code needs
// its bound raised here, or Clamped turns it into the last one before it.
constexpr SettingRange EnhanceTypeRange{0, 8};
constexpr SettingRange EdgeTypeRange{0, 6};
constexpr SettingRange MorphTypeRange{0, 9};
constexpr SettingRange ElementRange{0, 6};
constexpr SettingRange SwitchRange{0, 1};
constexpr SettingRange MappingRange{0, 3};
constexpr SettingRange KernelOperationRange{0, 3};
// -1 stands for no selection. The list lengths are not known here, so only the lower side is
// really held, and SelectedKernel compares the position with the list itself.
constexpr SettingRange PositionRange{-1, INT32_MAX};

int32_t Read(const std::optional<RegistryKey>& key, const QString& section, const char* name,
             int32_t fallback)
{
    // The name is taken as Latin-1, so the literals passed in have to stay within that character
    // set.
    return ReadImageOpsInt(key, section, QString::fromLatin1(name), fallback);
}

void Write(const std::optional<RegistryKey>& key, const QString& section, const char* name,
           int32_t value)
{
    WriteImageOpsInt(key, section, QString::fromLatin1(name), value);
}

// The caller supplies the strength and window fallbacks, because the page and the filter run
// assume different values when nothing is stored. The other fallbacks are the same for both.
EnhanceSettings ReadEnhance(const std::optional<RegistryKey>& key, int32_t strength, int32_t window)
{
    EnhanceSettings s;
    s.filterType = Read(key, Enhance, "FilterType", 0);
    s.structType = Read(key, Enhance, "StructType", 0);
    s.windowSize = Read(key, Enhance, "WindowSize", window);
    s.medianRank = Read(key, Enhance, "MedianRank", 50);
    s.localEqualize = Read(key, Enhance, "LocalEqualizeOrNot", 0);
    s.equalizeSelection = Read(key, Enhance, "LocalEqualizeSelection", 0);
    s.strength = Read(key, Shared, "Strength", strength);
    s.passes = Read(key, Shared, "Passes", 1);
    return Clamped(s);
}

EdgeSettings ReadEdge(const std::optional<RegistryKey>& key, int32_t strength)
{
    EdgeSettings s;
    s.filterType = Read(key, Edge, "FilterType", 0);
    s.structType = Read(key, Edge, "StructType", 0);
    s.passes = Read(key, Shared, "Passes", 1);
    s.strength = Read(key, Shared, "Strength", strength);
    return Clamped(s);
}

MorphSettings ReadMorph(const std::optional<RegistryKey>& key, int32_t strength)
{
    MorphSettings s;
    s.filterType = Read(key, Morph, "FilterType", 0);
    s.structOne = Read(key, Morph, "StructTypeOne", 0);
    s.structTwo = Read(key, Morph, "StructTypeTwo", 0);
    s.threshold = Read(key, Morph, "Threshold", 50);
    s.passes = Read(key, Shared, "Passes", 1);
    s.strength = Read(key, Shared, "Strength", strength);
    return Clamped(s);
}

// Checks nothing itself: the page savers pass values that Clamped has already held.
void WriteShared(const std::optional<RegistryKey>& key, int32_t passes, int32_t strength)
{
    Write(key, Shared, "Passes", passes);
    Write(key, Shared, "Strength", strength);
}

} // namespace

// Works on its own copy, so the caller's struct stays as it was. A value moves to the nearest
// bound, not back to its default: a window of 0 becomes 1, a window of 300 becomes 256, and a
// filter type of 9 becomes 8, the rank filter.
EnhanceSettings Clamped(EnhanceSettings s)
{
    s.filterType = EnhanceTypeRange.Clamp(s.filterType);
    s.structType = SizeIndexRange.Clamp(s.structType);
    s.windowSize = WindowSizeRange.Clamp(s.windowSize);
    s.medianRank = MedianRankRange.Clamp(s.medianRank);
    s.localEqualize = SwitchRange.Clamp(s.localEqualize);
    s.equalizeSelection = MappingRange.Clamp(s.equalizeSelection);
    s.strength = StrengthRange.Clamp(s.strength);
    s.passes = PassesRange.Clamp(s.passes);
    return s;
}

EdgeSettings Clamped(EdgeSettings s)
{
    s.filterType = EdgeTypeRange.Clamp(s.filterType);
    s.structType = SizeIndexRange.Clamp(s.structType);
    s.passes = PassesRange.Clamp(s.passes);
    s.strength = StrengthRange.Clamp(s.strength);
    return s;
}

MorphSettings Clamped(MorphSettings s)
{
    s.filterType = MorphTypeRange.Clamp(s.filterType);
    // The two element fields have different ranges and must not be swapped: 5 stays 5 in structOne
    // but becomes 2 in structTwo.
    s.structOne = ElementRange.Clamp(s.structOne);
    s.structTwo = SizeIndexRange.Clamp(s.structTwo);
    s.threshold = ThresholdRange.Clamp(s.threshold);
    s.passes = PassesRange.Clamp(s.passes);
    s.strength = StrengthRange.Clamp(s.strength);
    return s;
}

KernelPageSettings Clamped(KernelPageSettings s)
{
    s.listType = SwitchRange.Clamp(s.listType);
    s.operation = KernelOperationRange.Clamp(s.operation);
    s.convolution = PositionRange.Clamp(s.convolution);
    s.morphological = PositionRange.Clamp(s.morphological);
    s.passes = PassesRange.Clamp(s.passes);
    s.strength = StrengthRange.Clamp(s.strength);
    return s;
}

EnhanceSettings LoadEnhanceSettings(const std::optional<RegistryKey>& key)
{
    // With nothing stored this gives strength 1 and window 128, while ReadEnhanceForFilter gives
    // 10 and 56 for the same key. Once SaveEnhanceSettings has stored the values, both return the
    // same.
    return ReadEnhance(key, 1, 128);
}

EdgeSettings LoadEdgeSettings(const std::optional<RegistryKey>& key)
{
    return ReadEdge(key, 1);
}

MorphSettings LoadMorphSettings(const std::optional<RegistryKey>& key)
{
    return ReadMorph(key, 1);
}

KernelPageSettings LoadKernelPageSettings(const std::optional<RegistryKey>& key)
{
    KernelPageSettings s;
    // In this section the name FilterType holds the list choice, and the operation is under
    // KerFilterType. SaveKernelPageSettings uses the same pairing, so a change has to be made in
    // both.
    s.listType = Read(key, Kernel, "FilterType", 0);
    s.operation = Read(key, Kernel, "KerFilterType", 0);
    s.convolution = Read(key, Kernel, "ConvoluteStruct", 0);
    s.morphological = Read(key, Kernel, "MorphologicalStruct", 0);
    s.passes = Read(key, Shared, "Passes", 1);
    s.strength = Read(key, Shared, "Strength", 1);
    return Clamped(s);
}

EnhanceSettings ReadEnhanceForFilter(const std::optional<RegistryKey>& key)
{
    return ReadEnhance(key, 10, 56);
}

EdgeSettings ReadEdgeForFilter(const std::optional<RegistryKey>& key)
{
    return ReadEdge(key, 10);
}

MorphSettings ReadMorphForFilter(const std::optional<RegistryKey>& key)
{
    return ReadMorph(key, 10);
}

void SaveEnhanceSettings(const EnhanceSettings& settings, const std::optional<RegistryKey>& key)
{
    const EnhanceSettings s = Clamped(settings);
    Write(key, Enhance, "FilterType", s.filterType);
    Write(key, Enhance, "StructType", s.structType);
    Write(key, Enhance, "WindowSize", s.windowSize);
    Write(key, Enhance, "LocalEqualizeSelection", s.equalizeSelection);
    Write(key, Enhance, "LocalEqualizeOrNot", s.localEqualize);
    Write(key, Enhance, "MedianRank", s.medianRank);
    WriteShared(key, s.passes, s.strength);
}

void SaveEdgeSettings(const EdgeSettings& settings, const std::optional<RegistryKey>& key)
{
    const EdgeSettings s = Clamped(settings);
    Write(key, Edge, "FilterType", s.filterType);
    Write(key, Edge, "StructType", s.structType);
    WriteShared(key, s.passes, s.strength);
}

void SaveMorphSettings(const MorphSettings& settings, const std::optional<RegistryKey>& key)
{
    const MorphSettings s = Clamped(settings);
    Write(key, Morph, "FilterType", s.filterType);
    Write(key, Morph, "StructTypeOne", s.structOne);
    Write(key, Morph, "StructTypeTwo", s.structTwo);
    Write(key, Morph, "Threshold", s.threshold);
    WriteShared(key, s.passes, s.strength);
}

void SaveKernelPageSettings(const KernelPageSettings& settings,
                            const std::optional<RegistryKey>& key)
{
    const KernelPageSettings s = Clamped(settings);
    Write(key, Kernel, "FilterType", s.listType);
    Write(key, Kernel, "KerFilterType", s.operation);
    Write(key, Kernel, "ConvoluteStruct", s.convolution);
    Write(key, Kernel, "MorphologicalStruct", s.morphological);
    WriteShared(key, s.passes, s.strength);
}

void SaveKernelListType(int32_t listType, const std::optional<RegistryKey>& key)
{
    // Held to 0 or 1 as in the full save; the page's other values stay as they are stored.
    Write(key, Kernel, "FilterType", SwitchRange.Clamp(listType));
}

// Queries the subkey directly instead of going through Read, since a fallback number could not be
// told apart from a stored one.
std::optional<int32_t> ReadCurrentPage(const std::optional<RegistryKey>& key)
{
    if (!key)
        return std::nullopt;
    const std::optional<RegistryKey> sub = key->openSubKey(Shared);
    if (!sub)
        return std::nullopt;
    const std::optional<uint32_t> v = sub->queryDword(QStringLiteral("CurrentPage"));
    if (!v)
        return std::nullopt;
    // The stored value is unsigned, so 0xFFFFFFFF comes out as -1, which StartPage then refuses.
    return int32_t(*v);
}

int32_t StartPage(const std::optional<RegistryKey>& key)
{
    const std::optional<int32_t> page = ReadCurrentPage(key);
    // A page outside the sheet gives the first page, not the nearest one: 3 stays 3, but 4 gives
    // 0. The test for an empty result has to stand first, since dereferencing an empty optional is
    // undefined.
    return page && *page >= 0 && *page < FilterPageCount ? *page : FilterPageEnhance;
}

void WriteCurrentPage(int32_t page, const std::optional<RegistryKey>& key)
{
    // Stored as given, without a clamp; StartPage does the range test when the value is read.
    Write(key, Shared, "CurrentPage", page);
}

bool KernelFilesWritten(const std::optional<RegistryKey>& key)
{
    // The fallback of 1 makes a fresh key count as not written, and so does a stored number other
    // than 0.
    return Read(key, Shared, "FirstOpen", 1) == 0;
}

void MarkKernelFilesWritten(const std::optional<RegistryKey>& key)
{
    // Belongs after the files are written, because a stored 0 makes KernelFilesWritten report them
    // as present.
    Write(key, Shared, "FirstOpen", 0);
}
