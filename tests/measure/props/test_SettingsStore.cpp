// The measurement settings in the module key: defaults, reading rules, clamps and the saved value
// list.
#include "measure/props/MeasureSettingsStore.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "platform/win/RegistryStore.h"
#include "platform/win/ScreenDpi.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using S = StyleGroupId;
using G = ShapeGeometryType;

// Checks how the measurement settings travel between registry values and a MeasureStyleDefaults:
// absent values, values of another type, numbers out of range, and a save followed by a load. Each
// test gets its own key in a temporary store, writes raw values or calls SaveMeasureSettings, and
// then calls Loaded(), which builds a new set and reads the key into it. The key is the only thing
// that carries from one load to the next, so a difference between two loads comes from its
// content.
class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_unique<RegistryStore>(dir.path());
        key = RegistryKey::create(*store,
                                  MeasureModuleKeyPath(QStringLiteral("Co"), QStringLiteral("Pr")));
        // A fatal failure in SetUp keeps the test body from running, so the tests may dereference
        // key without checking it.
        ASSERT_TRUE(key);
        // A reference set that is initialised like the one in Loaded() but is not read from the
        // key; the face name test compares with it.
        d = MakeInitialMeasureDefaults();
        InitMeasureDefaults(d);
    }
    // Negative numbers are stored as their 32-bit pattern, so -1 becomes 0xFFFFFFFF. This is how
    // the tables below put signed values into an unsigned DWORD.
    void Dword(const char* name, int64_t v) { key->setDword(QLatin1String(name), uint32_t(v)); }
    // The order matters: the set needs its initial values and InitMeasureDefaults before the load,
    // because the load can leave a field at the value it already had, as the labelMix check on
    // POINT relies on.
    MeasureStyleDefaults Loaded()
    {
        MeasureStyleDefaults r = MakeInitialMeasureDefaults();
        InitMeasureDefaults(r);
        LoadMeasureSettings(*key, r);
        return r;
    }

    QTemporaryDir dir;
    std::unique_ptr<RegistryStore> store;
    std::optional<RegistryKey> key;
    MeasureStyleDefaults d;
};

TEST_F(SettingsStore, AnEmptyKeyGivesEveryTableDefault)
{
    const MeasureStyleDefaults r = Loaded();
    EXPECT_EQ(r.group(S::POINT).logpen.lopnColor, 0xFF3E00u);
    // This default comes from the load itself, so a set that has only been initialised does not
    // have it yet.
    EXPECT_EQ(r.group(S::PARALLEL3).logpen.lopnColor, 0x8000FFu) << "zero until loaded";
    EXPECT_EQ(r.parallelAnyAux.logpenx, (LOGPEN{2, {0, 0}, 0x800080}));
    EXPECT_EQ(r.group(S::RECTANGLE).labelMix, uint64_t(1) << 9);
    // Label sets are bit masks: bits 20 and 21 together are 0x300000.
    EXPECT_EQ(r.group(S::PARALLELANY).labelMix, (uint64_t(1) << 20) | (uint64_t(1) << 21));
    EXPECT_EQ(r.group(S::CIRCLE).logbrush.lbColor, 0xC0C0C0u);
    EXPECT_EQ(r.circleDiameter, 1u);
    EXPECT_EQ(r.circleCenter, 0u);
    EXPECT_EQ(r.curve1ConnectionPoint, 1u);
    EXPECT_EQ(r.scalebarColor, 0x0000FFu);
    EXPECT_EQ(r.group(S::SCALEBAR).logpen.lopnWidth.x, 100);
    EXPECT_EQ(r.scalebarFontsizePercent, 100u);
    EXPECT_EQ(r.textColor, 0x0000FFu);
    EXPECT_EQ(r.textFormat, 1u);
    EXPECT_EQ(r.textFont.lfWeight, 400);
    EXPECT_EQ(QString::fromUtf16(r.textFont.lfFaceName), r.defaultFaceName);
    EXPECT_EQ(r.ShowSubobj, 1);
    EXPECT_EQ(r.Auto_Name, 1);
    EXPECT_EQ(r.DrawSize_Unit, 1);
    EXPECT_EQ(r.HideMoving, 0);
    EXPECT_EQ(r.Decimal, 2);
    EXPECT_EQ(r.Label_Color, 0x0000FFu);
    EXPECT_EQ(r.Cursor, 0);
    // The conversion below divides by ScreenDpi.verticalDpi, so the screen values have to be set
    // up first.
    InitScreenDpi();
    const LOGFONTW menu = MenuFontLogFont();
    // Turns the menu font's height from pixels into points, dropping the sign. With a height of
    // -12 at 96 dpi this is 12 * 72 / 96 = 9 points, and 125 percent of that, rounded, gives a
    // label size of 11, inside the limits 4 and 144.
    const int points = std::abs(MulDiv(menu.lfHeight, 72, ScreenDpi.verticalDpi));
    EXPECT_EQ(r.Label_FontSize, std::clamp(MulDiv(points, 125, 100), 4, 144));
    EXPECT_TRUE(r.labelFont);
}

TEST_F(SettingsStore, ReadingRulesAndClamps)
{
    struct Case {
        const char* name;
        int64_t stored;
        // Picks the field under test and widens it to int64_t, so that signed and unsigned fields
        // fit in one table and a wrapped negative would show up as a large number.
        std::function<int64_t(const MeasureStyleDefaults&)> field;
        int64_t expected;
    };
    // Two kinds of rule are mixed here. Some fields drop an unusable number and take the default:
    // a scale bar width percentage of 10 or 1000 gives 100 both times. Others go to the nearer
    // limit: the scale bar font percentage turns 10 into 25 and 1000 into 400. Text height is
    // limited by size, so 2 becomes -4 and -300 becomes -144, while 20 passes unchanged.
    // LINE_labelpos is no truth test, as 2 gives 0, whereas HideMoving turns 5 into 1.
    const std::vector<Case> cases = {
        {"ANGLE_logpen.lopnStyle", 7, [](auto& r) { return r.group(S::ANGLE).logpen.lopnStyle; },
         0},
        {"PARALLEL_logpenx.lopnStyle", 7, [](auto& r) { return r.parallelAux.logpenx.lopnStyle; },
         2},
        {"LINE_logpen.lopnWidth.x", 9, [](auto& r) { return r.group(S::LINE).logpen.lopnWidth.x; },
         0},
        {"LINE_logpen.lopnWidth.x", 8, [](auto& r) { return r.group(S::LINE).logpen.lopnWidth.x; },
         8},
        {"Decimal", -1, [](auto& r) { return r.Decimal; }, 0},
        {"Decimal", 9, [](auto& r) { return r.Decimal; }, 6},
        {"Cursor", 5, [](auto& r) { return r.Cursor; }, 3},
        {"Cursor", -2, [](auto& r) { return r.Cursor; }, 0},
        {"Label_FontSize", 2, [](auto& r) { return r.Label_FontSize; }, 4},
        {"Label_FontSize", 500, [](auto& r) { return r.Label_FontSize; }, 144},
        {"TEXT_logfont.lfHeight", 2, [](auto& r) { return r.textFont.lfHeight; }, -4},
        {"TEXT_logfont.lfHeight", -300, [](auto& r) { return r.textFont.lfHeight; }, -144},
        {"TEXT_logfont.lfHeight", 20, [](auto& r) { return r.textFont.lfHeight; }, 20},
        {"TEXT_logfont.lfWeight", 600, [](auto& r) { return r.textFont.lfWeight; }, 400},
        {"TEXT_logfont.lfWeight", 700, [](auto& r) { return r.textFont.lfWeight; }, 700},
        {"TEXT_format", 3, [](auto& r) { return r.textFormat; }, 1},
        {"SCALEBAR_logpen.lopnWidth.x.Percent", 10,
         [](auto& r) { return r.group(S::SCALEBAR).logpen.lopnWidth.x; }, 100},
        {"SCALEBAR_logpen.lopnWidth.x.Percent", 1000,
         [](auto& r) { return r.group(S::SCALEBAR).logpen.lopnWidth.x; }, 100},
        {"SCALEBAR_fontsizePercent", 10, [](auto& r) { return r.scalebarFontsizePercent; }, 25},
        {"SCALEBAR_fontsizePercent", 1000, [](auto& r) { return r.scalebarFontsizePercent; }, 400},
        {"SCALEBAR_fnWeight", 7, [](auto& r) { return r.scalebarFnWeight; }, 2},
        {"SCALEBAR_rotate", -1, [](auto& r) { return r.scalebarRotate; }, 0},
        {"SCALEBAR_rotate", 9, [](auto& r) { return r.scalebarRotate; }, 3},
        {"LINE_arrow1", 9, [](auto& r) { return r.lineArrow1; }, 5},
        {"LINE_arrow2", 9, [](auto& r) { return r.lineArrow2; }, 5},
        {"LINE3P_arrow", 7, [](auto& r) { return r.line3pArrow; }, 2},
        {"ARROW_arrow", 3, [](auto& r) { return r.arrowArrow; }, 1},
        {"ANGLE4P_arrow", 0x103, [](auto& r) { return r.angle4pArrow; }, 2},
        {"LINE_labelpos", 2, [](auto& r) { return r.group(S::LINE).labelpos; }, 0},
        {"LINE_labelpos", 0x101, [](auto& r) { return r.group(S::LINE).labelpos; }, 1},
        {"HideMoving", 5, [](auto& r) { return r.HideMoving; }, 1},
        // Negative values of ranged fields go to the low end, never wrap to the high end.
        {"SCALEBAR_fontsizePercent", -5, [](auto& r) { return r.scalebarFontsizePercent; }, 25},
        {"SCALEBAR_fnWeight", -1, [](auto& r) { return r.scalebarFnWeight; }, 0},
        {"LINE_arrow1", -3, [](auto& r) { return r.lineArrow1; }, 0},
        {"ANGLE4P_arrow", -1, [](auto& r) { return r.angle4pArrow; }, 0},
    };
    for (const Case& c : cases) {
        key->deleteValue(QLatin1String(c.name));
        Dword(c.name, c.stored);
        EXPECT_EQ(c.field(Loaded()), c.expected) << c.name << " = " << c.stored;
        // Removes the value again so that the loads of later cases do not see it.
        key->deleteValue(QLatin1String(c.name));
    }
}

TEST_F(SettingsStore, ValuesOfAnotherTypeGiveTheDefault)
{
    // A string where a DWORD belongs is not converted; the colour becomes the table default,
    // 0x805000.
    key->setString(QStringLiteral("RECTANGLE_logpen.lopnColor"), QStringLiteral("red"));
    key->setDword(QStringLiteral("POINT_labelMix"), 0x2); // a DWORD where a QWORD belongs
    const MeasureStyleDefaults r = Loaded();
    EXPECT_EQ(r.group(S::RECTANGLE).logpen.lopnColor, 0x805000u);
    EXPECT_EQ(r.group(S::POINT).labelMix, 0x2u) << "kept from the current value";
}

TEST_F(SettingsStore, LabelSetRule)
{
    struct Case {
        const char* name;
        uint64_t stored;
        uint64_t expected;
    };
    // Two rules apply. For the curve and any-direction groups listed first, a stored 2 or 4 is
    // replaced by another flag, 0x4000 or 0x200000. Otherwise only the flags the type knows are
    // kept: 0xFFFF leaves 0x802 for POINT, which is bits 1 and 11. A stored 0 stays 0, so an empty
    // set is a real choice and does not bring the default back.
    const Case cases[] = {
        {"CURVE2_labelMix", 2, 0x4000},
        {"LINEMULTI_labelMix", 2, 0x4000},
        {"PARALLELANY_labelMix", 4, 0x200000},
        {"VERTICALANY_labelMix", 4, 0x200000},
        {"POINT_labelMix", 0xFFFF, 0x802},
        {"LINE_labelMix", 0, 0},
        {"CIRCLEHOLLOWNESS_labelMix", ~uint64_t(0), (uint64_t(1) << 11) | (uint64_t(1) << 17)},
    };
    for (const Case& c : cases) {
        key->setQword(QLatin1String(c.name), c.stored);
        const MeasureStyleDefaults r = Loaded();
        // The text before the first underscore names the group, so "CURVE2_labelMix" gives
        // "CURVE2"; the loop then finds the group's index by comparing names.
        const QString group = QString::fromLatin1(c.name).section(QLatin1Char('_'), 0, 0);
        uint64_t got = 0;
        for (int g = 0; g < kStyleGroupCount; ++g)
            if (group == QLatin1String(StyleGroupName(StyleGroupId(g))))
                got = r.groups[size_t(g)].labelMix;
        EXPECT_EQ(got, c.expected) << c.name;
    }
    // The 2 that becomes 0x4000 for the curves is simply dropped for a line.
    EXPECT_EQ(ApplyLabelSetRule(2, G::Line), 0u) << "the special cases belong to their types";
}

TEST_F(SettingsStore, FaceNames)
{
    // The longest name that is kept: lfFaceName holds 32 characters including the terminating
    // zero. A name of 32 is not shortened to fit but replaced by the default face, and so is an
    // empty one.
    const QString face31(31, QLatin1Char('f'));
    key->setString(QStringLiteral("TEXT_logfont.lfFaceName"), face31);
    EXPECT_EQ(QString::fromUtf16(Loaded().textFont.lfFaceName), face31);
    key->setString(QStringLiteral("TEXT_logfont.lfFaceName"), QString(32, QLatin1Char('f')));
    EXPECT_EQ(QString::fromUtf16(Loaded().textFont.lfFaceName), d.defaultFaceName);
    key->setString(QStringLiteral("TEXT_logfont.lfFaceName"), QString());
    EXPECT_EQ(QString::fromUtf16(Loaded().textFont.lfFaceName), d.defaultFaceName);
}

TEST_F(SettingsStore, SavedValuesReadBackAndTheImmediateSwitchesAreLeftAlone)
{
    // Starting from a loaded set gives the fields not assigned below their usual defaults when the
    // whole set is saved.
    MeasureStyleDefaults w = Loaded();
    w.group(S::ELLIPSE).logpen = LOGPEN{3, {4, 0}, 0x010203};
    w.group(S::ELLIPSE).bBrush = 1;
    w.group(S::ELLIPSE).logbrush.lbColor = 0x040506;
    w.group(S::CURVE2).labelpos = 1;
    // The first member is 0 while the pen has its own style, width and colour; both parts must
    // come back, so the pen is stored even when that flag is off.
    w.verticalAux = AuxiliaryPen{0, LOGPEN{1, {2, 0}, 0x070809}};
    w.lineArrow2 = 4;
    // The two circle flags get different numbers, so one registry value shared by both could not
    // restore them.
    w.circleDiameter = 1;
    w.circleCenter = 0;
    w.scalebarRotate = 3;
    w.textFont.lfItalic = 1;
    w.Decimal = 5;
    w.ShowAllAngle = 1;
    w.HideMoving = 1;
    w.StaMean = 1;
    SaveMeasureSettings(&*key, w);

    const MeasureStyleDefaults r = Loaded();
    EXPECT_EQ(r.group(S::ELLIPSE).logpen, (LOGPEN{3, {4, 0}, 0x010203}));
    EXPECT_EQ(r.group(S::ELLIPSE).bBrush, 1u);
    EXPECT_EQ(r.group(S::ELLIPSE).logbrush.lbColor, 0x040506u);
    EXPECT_EQ(r.group(S::CURVE2).labelpos, 1);
    EXPECT_EQ(r.verticalAux.blogpenx, 0u);
    EXPECT_EQ(r.verticalAux.logpenx, (LOGPEN{1, {2, 0}, 0x070809}));
    EXPECT_EQ(r.lineArrow2, 4u);
    EXPECT_EQ(r.circleDiameter, 1u) << "the centre flag has its own value";
    EXPECT_EQ(r.circleCenter, 0u);
    EXPECT_EQ(r.scalebarRotate, 3);
    EXPECT_EQ(r.textFont.lfItalic, 1);
    EXPECT_EQ(r.Decimal, 5);
    EXPECT_EQ(r.ShowAllAngle, 1);
    EXPECT_EQ(r.HideMoving, 0) << "written by its page, not at exit";
    EXPECT_EQ(r.StaMean, 0);
    EXPECT_TRUE(key->queryDword(QStringLiteral("scalebar_nohstyle")));
    EXPECT_TRUE(key->queryDword(QStringLiteral("SCALEBAR_logpen.lopnStyle")));
    EXPECT_FALSE(key->queryDword(QStringLiteral("HideMoving")));

    SaveMeasureSettings(nullptr, w); // no key: nothing, no crash
    // The same field now loads as 1, which shows that the 0 above came from the absent value and
    // not from a load that ignores HideMoving.
    WriteMeasureSwitch(&*key, QStringLiteral("HideMoving"), true);
    EXPECT_EQ(Loaded().HideMoving, 1);
}

} // namespace
