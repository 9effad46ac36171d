// ModelProfiles: the construction values of models A to G.
#include "sdk/device/models/ModelProfile.h"

#include "sdk/device/ModelTable.h"

#include <array>
#include <cstring>

namespace pelmora {
namespace {

// Model D's fixed 8-bit tone table: a gentle S around the identity, never
// more than 3 below or 5 above it, rising everywhere.
constexpr std::array<uint8_t, 256> MakeToneTableD()
{
    // The five loops fill 0 to 15, 16 to 119, 120 to 127, 128 to 247 and 248 to 255 without a gap.
    // An entry left out would keep the 0 from this initialiser and turn that input black. Since
    // the result initialises a constexpr table, an index past 255 would stop the build.
    std::array<uint8_t, 256> t{};
    // An offset of 2 below the input would be negative at 0 and 1, so the darkest part is listed.
    // It ends with 13 for input 15, and the slope after it starts with 16 - 2 + 56 / 105 = 14, so
    // the join rises by one.
    constexpr uint8_t head[16] = {0, 0, 1, 1, 2, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    // These eight values carry the curve from 2 above the input at 120 to 3 above it at 127. The
    // extra step falls between inputs 121 and 122, so 124 is not an output here.
    constexpr uint8_t middle[8] = {122, 123, 125, 126, 127, 128, 129, 130};
    // Both slopes below add half the divisor before the integer division, 52 for 105 and 60 for
    // 121, which rounds to the nearest value. Input 28 gives 26 + 104 / 105 = 26 and input 29
    // gives 27 + 108 / 105 = 28.
    for (int i = 0; i < 16; ++i)
        t[i] = head[i];
    // From 2 below the identity at 15 to 2 above it at 120.
    for (int i = 16; i < 120; ++i)
        t[i] = static_cast<uint8_t>(i - 2 + (4 * (i - 15) + 52) / 105);
    // The copied values have to meet both neighbours: input 119 gives 117 + 468 / 105 = 121 just
    // before them, and input 128 gives 128 + 420 / 121 = 131 just after them.
    for (int i = 0; i < 8; ++i)
        t[120 + i] = middle[i];
    // From 3 above the identity at 127 back to it at 248.
    for (int i = 128; i < 248; ++i)
        t[i] = static_cast<uint8_t>(i + (3 * (248 - i) + 60) / 121);
    // The slope has already reached the identity at 247, where 63 / 121 adds 0, so the brightest
    // inputs pass unchanged and 255 stays full white.
    for (int i = 248; i < 256; ++i)
        t[i] = static_cast<uint8_t>(i);
    // Neighbouring inputs may share an output, for example 147 and 148 both give 150, so the table
    // has no exact inverse.
    return t;
}
// Model D's profile keeps a bare pointer into this array. It therefore needs static storage and
// must be defined before kProfiles, whose initialiser takes its data().
constexpr std::array<uint8_t, 256> kToneTableD = MakeToneTableD();

// Designated initialisers must follow the member order of ModelProfile. In each row
// initialResolution stays below resolutionCount, resolutions past the count are zero, and the
// automatic limits lie inside the manual time and gain ranges. largestFrameBuffer exceeds the full
// frame at one byte a pixel for 8 bits and two bytes above that: model A needs 3072 x 2048 x 2 =
// 12582912 and has 7168 more. Each row of three in colorMatrix sums to 1 within rounding, so equal
// R, G and B stay equal.
constexpr ModelProfile kProfiles[] = {
    {.letter = 'A',
     .modelId = "MODELA",
     .largestFrameBuffer = 12590080,
     .transferSize = 0xC0000,
     .transferCount = 4,
     .bridge2630 = false,
     .noEeprom = false,
     .initialResolution = 0,
     .resolutionCount = 2,
     .resolutions = {{3072, 2048, 1}, {1536, 1024, 2}, {0, 0, 0}},
     .rowEntries = 2,
     .bayer = Bayer::GRBG,
     .exposureMin = 244,
     .exposureMax = 2000000,
     .exposureDefault = 94000,
     .gainMin = 100,
     .gainMax = 5000,
     .gainDefault = 100,
     .aeMaxTime = 350000,
     .aeMaxGain = 500,
     .aeMinTime = 10000,
     .aeMinGain = 100,
     .triggerExposure = 2000000,
     .defaultSpeed = 2,
     .initialLineLength = 3360,
     .whiteBalance = {514, 256, 414},
     .colorMatrix = {1.575507, -0.44845, -0.127056, -0.282863, 1.76596, -0.483097, 0.107493,
                     -0.632901, 1.525408},
     .maxFrameRate = {15, 25, 25},
     .bitDepth = 14,
     .toneTable = nullptr,
     .coolerVoltageRange = 0,
     .focus = {}},
    {.letter = 'B',
     .modelId = "MODELB",
     .largestFrameBuffer = 24009024,
     .transferSize = 512000,
     .transferCount = 4,
     .bridge2630 = false,
     .noEeprom = false,
     .initialResolution = 0,
     .resolutionCount = 2,
     .resolutions = {{4000, 3000, 1}, {2048, 1080, 2}, {0, 0, 0}},
     .rowEntries = 2,
     .bayer = Bayer::GRBG,
     .exposureMin = 244,
     .exposureMax = 2000000,
     .exposureDefault = 94000,
     .gainMin = 100,
     .gainMax = 5000,
     .gainDefault = 100,
     .aeMaxTime = 350000,
     .aeMaxGain = 500,
     .aeMinTime = 10000,
     .aeMinGain = 100,
     .triggerExposure = 2000000,
     .defaultSpeed = 2,
     .initialLineLength = 3360,
     .whiteBalance = {520, 256, 413},
     .colorMatrix = {1.623962, -0.55733, -0.066632, -0.269737, 1.727136, -0.457399, 0.125178,
                     -0.725899, 1.600721},
     .maxFrameRate = {7, 30, 7},
     .bitDepth = 12,
     .toneTable = nullptr,
     .coolerVoltageRange = 0,
     .focus = {}},
    {.letter = 'C',
     .modelId = "MODELC",
     .largestFrameBuffer = 39702144,
     .transferSize = 0x80000,
     .transferCount = 4,
     .bridge2630 = false,
     .noEeprom = false,
     .initialResolution = 0,
     .resolutionCount = 3,
     .resolutions = {{5440, 3648, 1}, {2736, 1824, 2}, {1824, 1216, 3}},
     .rowEntries = 3,
     .bayer = Bayer::GBRG,
     .exposureMin = 264,
     .exposureMax = 15000000,
     .exposureDefault = 10000,
     .gainMin = 100,
     .gainMax = 5000,
     .gainDefault = 100,
     .aeMaxTime = 350000,
     .aeMaxGain = 500,
     .aeMinTime = 10000,
     .aeMinGain = 100,
     .triggerExposure = 5000000,
     .defaultSpeed = 2,
     .initialLineLength = 2320,
     .whiteBalance = {502, 256, 436},
     .colorMatrix = {1.376664, -0.300068, -0.076595, -0.193335, 1.282028, -0.088693, 0.068079,
                     -0.578624, 1.510545},
     .maxFrameRate = {15, 50, 60},
     .bitDepth = 12,
     .toneTable = nullptr,
     .coolerVoltageRange = 0,
     // An autofocus lens mount: 2 mm either side of the C-mount flange focus.
     .focus = {.minimum = 0,
                .maximum = 1000,
                .defaultValue = 500,
                .minimumMicrons = -2000,
                .maximumMicrons = 2000,
                .zoneColumns = 3,
                .zoneRows = 3,
                .stepsPerSecond = 400}},
    {.letter = 'D',
     .modelId = "MODELD",
     .largestFrameBuffer = 4923392,
     .transferSize = 0x50000,
     .transferCount = 4,
     .bridge2630 = false,
     .noEeprom = false,
     .initialResolution = 1,
     .resolutionCount = 3,
     .resolutions = {{2560, 1922, 1}, {1280, 960, 2}, {640, 480, 4}},
     .rowEntries = 5,
     .bayer = Bayer::RGGB,
     .exposureMin = 50,
     .exposureMax = 2000000,
     .exposureDefault = 70000,
     .gainMin = 100,
     .gainMax = 300,
     .gainDefault = 100,
     .aeMaxTime = 350000,
     .aeMaxGain = 300,
     .aeMinTime = 50,
     .aeMinGain = 100,
     .triggerExposure = 2000000,
     .defaultSpeed = 6,
     .initialLineLength = 0,
     .whiteBalance = {327, 256, 356},
     .colorMatrix = {1.568188, -0.353323, -0.214865, -0.287717, 1.377412, -0.089695, -0.013719,
                     -0.478024, 1.491743},
     .maxFrameRate = {15, 38, 102},
     .bitDepth = 8,
     .toneTable = kToneTableD.data(),
     .coolerVoltageRange = 0,
     .focus = {}},
    {.letter = 'E',
     .modelId = "MODELE",
     .largestFrameBuffer = 5041952,
     .transferSize = 0x80000,
     .transferCount = 14,
     .bridge2630 = true,
     .noEeprom = true,
     .initialResolution = 0,
     .resolutionCount = 3,
     .resolutions = {{2592, 1944, 1}, {1296, 972, 2}, {648, 486, 4}},
     .rowEntries = 5,
     .bayer = Bayer::RGGB,
     .exposureMin = 50,
     .exposureMax = 2000000,
     .exposureDefault = 70000,
     .gainMin = 100,
     .gainMax = 500,
     .gainDefault = 100,
     .aeMaxTime = 350000,
     .aeMaxGain = 500,
     .aeMinTime = 10000,
     .aeMinGain = 100,
     .triggerExposure = 2000000,
     .defaultSpeed = 2,
     .initialLineLength = 5880,
     .whiteBalance = {457, 256, 403},
     .colorMatrix = {1.921999, -0.668022, -0.253977, -0.37377, 1.725966, -0.352196, 0.06825,
                     -1.004341, 1.936091},
     .maxFrameRate = {15, 50, 100},
     .bitDepth = 8,
     .toneTable = nullptr,
     .coolerVoltageRange = 0,
     .focus = {}},
    {.letter = 'F',
     .modelId = "MODELF",
     .largestFrameBuffer = 18101232,
     .transferSize = 0x4CC00,
     .transferCount = 4,
     .bridge2630 = false,
     .noEeprom = false,
     .initialResolution = 0,
     .resolutionCount = 3,
     .resolutions = {{4912, 3684, 1}, {2456, 1842, 2}, {1228, 922, 4}},
     .rowEntries = 5,
     .bayer = Bayer::GBRG,
     .exposureMin = 100,
     .exposureMax = 2000000,
     .exposureDefault = 85000,
     .gainMin = 100,
     .gainMax = 500,
     .gainDefault = 100,
     .aeMaxTime = 350000,
     .aeMaxGain = 500,
     .aeMinTime = 10000,
     .aeMinGain = 100,
     .triggerExposure = 2000000,
     .defaultSpeed = 3,
     .initialLineLength = 9000,
     .whiteBalance = {153, 100, 171},
     .colorMatrix = {1.191714, -0.237004, 0.04529, -0.451213, 1.499421, -0.048208, -0.160369,
                     -0.515478, 1.675847},
     .maxFrameRate = {7, 22, 60},
     .bitDepth = 8,
     .toneTable = nullptr,
     .coolerVoltageRange = 0,
     // A focus motor without automatic modes: 1.5 mm either side of the flange focus.
     .focus = {.minimum = 0,
                .maximum = 600,
                .defaultValue = 300,
                .minimumMicrons = -1500,
                .maximumMicrons = 1500,
                .zoneColumns = 0,
                .zoneRows = 0,
                .stepsPerSecond = 200}},
    {.letter = 'G',
     .modelId = "MODELG",
     .largestFrameBuffer = 16597504,
     .transferSize = 0x80000,
     .transferCount = 4,
     .bridge2630 = false,
     .noEeprom = false,
     .initialResolution = 0,
     .resolutionCount = 2,
     .resolutions = {{3840, 2160, 1}, {1920, 1080, 2}, {0, 0, 0}},
     .rowEntries = 2,
     .bayer = Bayer::RGGB,
     .exposureMin = 100,
     .exposureMax = 3600000000u,
     .exposureDefault = 10000,
     .gainMin = 100,
     .gainMax = 5000,
     .gainDefault = 100,
     .aeMaxTime = 350000,
     .aeMaxGain = 500,
     .aeMinTime = 10000,
     .aeMinGain = 100,
     .triggerExposure = 5000000,
     .defaultSpeed = 2,
     .initialLineLength = 1000,
     .whiteBalance = {432, 256, 421},
     .colorMatrix = {1.602696, -0.432644, -0.170052, -0.356758, 1.757899, -0.401142, 0.121065,
                     -0.757834, 1.636769},
     .maxFrameRate = {43, 62, 43},
     .bitDepth = 12,
     .toneTable = nullptr,
     .coolerVoltageRange = 0x003D003D,
     .focus = {}},
};

} // namespace

// The match is exact and case matters, so 'a' finds nothing. The result points into the constant
// table, stays valid for the whole run and must not be freed.
const ModelProfile* FindModelProfile(char letter)
{
    for (const ModelProfile& p : kProfiles) {
        if (p.letter == letter)
            return &p;
    }
    return nullptr;
}

// The lookup takes two steps: the model table turns the product id into a row, and the row's
// modelId then names the profile. Two product ids whose rows carry the same modelId therefore
// share one profile.
const ModelProfile* ProfileForProductId(uint16_t productId)
{
    const ModelTableRow* row = Models().FindByProductId(productId);
    // A product id without a row and a row without a modelId both end here, because strcmp needs
    // two real strings.
    if (row == nullptr || row->modelId == nullptr)
        return nullptr;
    for (const ModelProfile& p : kProfiles) {
        // The two tables hold their own strings, so the text is compared and not the pointers. A
        // modelId here has to be spelled exactly as in the model table.
        if (std::strcmp(p.modelId, row->modelId) == 0)
            return &p;
    }
    // A row can exist for a model that has no profile in kProfiles, so callers must expect null
    // even for an id the model table knows.
    return nullptr;
}

} // namespace pelmora
