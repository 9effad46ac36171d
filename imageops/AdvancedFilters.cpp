// The advanced filter dialogs' slider tables and library calls.
#include "imageops/AdvancedFilters.h"

#include "platform/pixolan/ZivaFilters.h"

#include <algorithm>

// Keeps one slider table per filter and turns slider positions into a library call. Everything
// hangs on the order of the sliders in a table: DefaultAdvancedValues fills the positions in that
// order and RunAdvancedFilter reads them back by index. Nlm, Bm3d and Llc positions are first
// converted by their argument functions, while the other filters pass theirs on as they are.
// Reordering a table therefore means changing its call as well.
const AdvancedFilterSpec& AdvancedFilterSpecOf(AdvancedFilter filter)
{
    // The tables are built on the first call and live until the program ends, so callers may keep
    // the returned reference. The numbers of a slider are its id, label id, minimum, maximum and
    // start.
    static const AdvancedFilterSpec nlm{"IDD_NLM",
                                        "Non Local Means",
                                        {{1421, 1141, "Strength:", 1, 20, 5},
                                         {1425, 1182, "Template Window:", 1, 28, 7},
                                         {1426, 1145, "Search Window:", 5, 84, 21}},
                                        true,
                                        false};
    // Shares its layout key and control ids with the Nlm table, but not the ranges. Its strength
    // starts at 1, the value AdvancedFilterSkips treats as no filtering, so the defaults leave the
    // image alone.
    static const AdvancedFilterSpec bm3d{"IDD_NLM",
                                         "BM3D",
                                         {{1421, 1141, "Strength:", 1, 4, 1},
                                          {1425, 1182, "Template Window:", 1, 16, 4},
                                          {1426, 1145, "Search Window:", 4, 64, 16}},
                                         true,
                                         false};
    static const AdvancedFilterSpec bf{
        "IDD_BF",
        "Bilateral Filter",
        {{1421, 1141, "Value domain:", 1, 10, 5}, {1425, 1182, "Space domain:", 1, 100, 20}},
        false,
        false};
    static const AdvancedFilterSpec clahe{"IDD_CLAHE",
                                          "Histogram Equalization",
                                          {{1421, 1141, "Strength:", 1, 200, 10}},
                                          false,
                                          false};
    static const AdvancedFilterSpec unsharp{"IDD_UNSHARPMASK",
                                            "Unsharp Mask",
                                            {{1421, 1141, "Radius:", 1, 5, 1},
                                             {1425, 1182, "Threshold:", 1, 255, 5},
                                             {1426, 1145, "Amount:", 1, 255, 1}},
                                            false,
                                            false};
    static const AdvancedFilterSpec llc{
        "IDD_LLC", "Local Color Correction", {{1421, 1141, "Strength:", 1, 100, 50}}, false, false};
    // The only table with hasModes set, and the only filter whose call reads the recursive flag.
    static const AdvancedFilterSpec eps{
        "IDD_EDGEPRESERVINGSMOOTH",
        "Edge Preserving Smooth",
        {{1421, 1141, "Spatial Sigma:", 0, 200, 60}, {1425, 1182, "Range Sigma:", 0, 100, 40}},
        false,
        true};
    static const AdvancedFilterSpec detail{
        "IDD_DETAILENHANCE",
        "Detail Enhance",
        {{1421, 1141, "Spatial Sigma:", 0, 200, 60}, {1425, 1182, "Range Sigma:", 0, 100, 40}},
        false,
        false};
    switch (filter) {
    case AdvancedFilter::Nlm:
        return nlm;
    case AdvancedFilter::Bm3d:
        return bm3d;
    case AdvancedFilter::Bilateral:
        return bf;
    case AdvancedFilter::Clahe:
        return clahe;
    case AdvancedFilter::UnsharpMask:
        return unsharp;
    case AdvancedFilter::Llc:
        return llc;
    case AdvancedFilter::EdgePreservingSmooth:
        return eps;
    case AdvancedFilter::DetailEnhance:
        return detail;
    }
    // Reached only by a value outside the enum; the caller still gets a valid reference.
    return nlm;
}

NlmArguments NlmArgumentsOf(int32_t strength, int32_t templateWindow, int32_t searchWindow)
{
    auto odd = [](int32_t w) {
        // The clamp comes first, so 0 and negative values give 1. A window can end up one above
        // its slider's maximum: 28 becomes 29 and 84 becomes 85, while 7 stays 7.
        w = std::max(w, 1);
        return w % 2 == 0 ? w + 1 : w;
    };
    return {float(strength), odd(templateWindow), odd(searchWindow)};
}

Bm3dArguments Bm3dArgumentsOf(int32_t strength, int32_t templateWindow, int32_t searchWindow)
{
    int32_t block = 2;
    // The comparison includes equality, so a template value of 4 gives 8, not 4. The limit of 1 <<
    // 30 stops the doubling before it overflows 32 bits.
    while (block <= templateWindow && block < (1 << 30))
        block *= 2;
    // Keeps the search window larger than the block. Template 16 gives block 32, so a search value
    // of 20 is replaced by 33; the defaults 4 and 16 give block 8 and keep 16.
    return {float(strength), block, searchWindow > block ? searchWindow : block + 1};
}

int32_t LlcArgumentOf(int32_t strength)
{
    // Reverses the slider: strength 1 gives 100, 50 gives 51 and 100 gives 1, so a stronger
    // setting passes a smaller number.
    return 101 - strength;
}

AdvancedValues DefaultAdvancedValues(AdvancedFilter filter)
{
    AdvancedValues v;
    // Only the positions come from the table; recursive keeps the true it is constructed with.
    for (const AdvancedSlider& s : AdvancedFilterSpecOf(filter).sliders)
        v.sliders.push_back(s.start);
    return v;
}

bool AdvancedFilterSkips(AdvancedFilter filter, const AdvancedValues& values)
{
    // The empty test guards the index, because this function can be called with values whose count
    // nobody has checked.
    return AdvancedFilterSpecOf(filter).denoiser && !values.sliders.empty() &&
           values.sliders[0] == 1;
}

int RunAdvancedFilter(PackedDib* image, AdvancedFilter filter, const AdvancedValues& values)
{
    const size_t need = AdvancedFilterSpecOf(filter).sliders.size();
    // The fixed indices below rely on this count, so it is tested before anything else, even for a
    // denoiser that would skip.
    if (values.sliders.size() != need)
        return ZivaUnsupported;
    if (AdvancedFilterSkips(filter, values))
        return 0;
    const std::vector<int32_t>& s = values.sliders;
    switch (filter) {
    case AdvancedFilter::Nlm: {
        const NlmArguments a = NlmArgumentsOf(s[0], s[1], s[2]);
        // The single strength position fills two parameters of the call.
        return ziva_nlm(image, a.strength, a.strength, a.templateWindow, a.searchWindow);
    }
    case AdvancedFilter::Bm3d: {
        const Bm3dArguments a = Bm3dArgumentsOf(s[0], s[1], s[2]);
        return ziva_bm3d(image, a.strength, a.block, a.search);
    }
    case AdvancedFilter::Bilateral:
        return ziva_bilateral(image, s[0], s[1]);
    case AdvancedFilter::Clahe:
        return ziva_clahe(image, s[0]);
    case AdvancedFilter::UnsharpMask:
        return ziva_unsharp_mask(image, s[0], s[1], s[2]);
    case AdvancedFilter::Llc:
        return ziva_llc(image, LlcArgumentOf(s[0]));
    case AdvancedFilter::EdgePreservingSmooth:
        // Mode 1 stands for recursive and 2 for the other radio, normalized convolution.
        return ziva_edgepreservingsmooth(image, values.recursive ? 1 : 2, s[0], s[1]);
    case AdvancedFilter::DetailEnhance:
        return ziva_detailenhance(image, s[0], s[1]);
    }
    return ZivaUnsupported;
}
