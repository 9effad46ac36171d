// The ".unit" file in both layouts, its checks, and the unit symbols of value texts.
#include "libsrc/md5/Md5.h"
#include "measure/layers/LengthUnit.h"
#include "measure/layers/MeasureHost.h"
#include "measure/layers/UnitFile.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "tests/FileSizeLimit.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The values of one record as a test writes them; the defaults stand for a user unit in use. The
// two texts must end in zero, as they are copied up to their terminator.
struct UserUnit {
    int32_t builtIn = 0;
    int32_t inUse = 1;
    double ratio = 1;
    const char16_t* name = u"";
    const char16_t* key = u"";
};

// A unit file written byte by byte: records (predefined ones as stored by the program), then
// the two values and the MD5 of records and values.
QByteArray UnitFileBytes(const std::vector<UserUnit>& users, int records, const char* marker,
                         int32_t angle, int32_t current)
{
    QByteArray out;
    Md5Context md5;
    Md5Init(&md5);
    // The 39 marker bytes stand before each record and before both closing values, but are not
    // passed to the MD5.
    auto mark = [&] { out.append(marker, 39); };
    for (int i = 0; i < records; ++i) {
        uint8_t rec[176] = {};
        UserUnit u;
        // The predefined records carry texts the program does not use, so a loader that took them
        // from the file would be noticed.
        if (i < 10) {
            u = UserUnit{1, 1, 1.0, u"predefined", u"k"};
        } else if (i - 10 < int(users.size())) {
            u = users[size_t(i - 10)];
        } else {
            // Records beyond the given users are written as unused, which keeps the number of
            // records and so the file size fixed.
            u = UserUnit{0, 0, 0, u"", u""};
        }
        // A record is 176 bytes: the two flags at 0 and 4, the ratio at 8, 64 UTF-16 characters of
        // name at 16 and 16 of key at 144. The buffer starts zeroed, which also ends both texts.
        std::memcpy(rec, &u.builtIn, 4);
        std::memcpy(rec + 4, &u.inUse, 4);
        std::memcpy(rec + 8, &u.ratio, 8);
        for (int c = 0; u.name[c]; ++c)
            std::memcpy(rec + 16 + 2 * c, &u.name[c], 2);
        for (int c = 0; u.key[c]; ++c)
            std::memcpy(rec + 144 + 2 * c, &u.key[c], 2);
        mark();
        out.append(reinterpret_cast<const char*>(rec), 176);
        Md5Update(&md5, rec, 176);
    }
    mark();
    out.append(reinterpret_cast<const char*>(&angle), 4);
    Md5Update(&md5, &angle, 4);
    mark();
    out.append(reinterpret_cast<const char*>(&current), 4);
    Md5Update(&md5, &current, 4);
    uint8_t digest[16];
    Md5Final(digest, &md5);
    out.append(reinterpret_cast<const char*>(digest), 16);
    return out;
}

// The unit table, the current units, the defaults and the host callback are global, so they are
// reset before and after each test. Reset empties only the user slots; the predefined ones stay.
class UnitFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.filePath(QStringLiteral("orbelund.unit"));
        Reset();
    }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        for (int i = kPredefinedUnits; i < kLengthUnitSlots; ++i)
            LengthUnits[size_t(i)] = LengthUnit{};
        CurrentLengthUnit = 0;
        CurrentAngleUnit = AngleDegrees;
        MeasureDefaults = MakeInitialMeasureDefaults();
        MeasureHost().hostCallback = nullptr;
    }
    // Returns nothing because ASSERT_TRUE needs a void function. The file closes on leaving, so
    // the bytes are on disk before a test loads them.
    void Write(const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(UnitFile, CurrentLayoutWithUserUnitsAndBothValues)
{
    const QByteArray bytes = UnitFileBytes(
        {{0, 1, 1e6, u"micron", u"µ"}, {0, 1, 1e-36, u"tiny", u"t"}, {0, 1, 1e36, u"huge", u"h"}},
        24, kUnitFileMarker, 2, 11);
    // 24 records of 39 + 176 bytes, two values of 39 + 4 and the 16-byte digest make 5262.
    ASSERT_EQ(bytes.size(), kUnitFileSize);
    Write(bytes);
    LoadUnitTable(path);
    // Ten predefined units and three from the file. 1e-36 and 1e36 themselves are accepted here,
    // while CheckNewUnit refuses both for a typed ratio.
    EXPECT_EQ(CountUnitsInUse(), 13) << "both bounds of the ratio are taken";
    EXPECT_EQ(UnitText(LengthUnits[10].name, 64), "micron");
    // The display abbreviation is filled from the key in the file.
    EXPECT_EQ(UnitText(LengthUnits[10].displayAbbreviation, 16), QString::fromUtf8("µ"));
    EXPECT_EQ(CurrentAngleUnit, 2);
    EXPECT_EQ(CurrentLengthUnit, 11);
    EXPECT_EQ(UnitText(LengthUnits[3].name, 64), "ids_mm")
        << "predefined texts are the program's own";
}

// Twelve records leave room for two user units, of which one is used. With 11 units in the table
// the stored index 10 is the last valid one.
TEST_F(UnitFile, OldLayoutOfTwelveRecords)
{
    const QByteArray bytes =
        UnitFileBytes({{0, 1, 254.0, u"bar", u"b"}}, 12, kOldUnitFileMarker, 0, 10);
    ASSERT_EQ(bytes.size(), kOldUnitFileSize);
    Write(bytes);
    LoadUnitTable(path);
    EXPECT_EQ(CountUnitsInUse(), 11);
    EXPECT_EQ(UnitText(LengthUnits[10].key, 16), "b");
    EXPECT_EQ(CurrentAngleUnit, 0);
    EXPECT_EQ(CurrentLengthUnit, 10);
}

TEST_F(UnitFile, RecordsThatAreNotTakenAndClampedValues)
{
    std::vector<UserUnit> users = {
        {1, 1, 5, u"builtin", u"x"},   // predefined flag: skipped
        {0, 1, 5, u"", u"x"},          // no name: skipped
        {0, 1, 1e-37, u"small", u"s"}, // ratio out of range
        {0, 1, 2, u"ok", u"o"},
    };
    Write(UnitFileBytes(users, 24, kUnitFileMarker, 7, 20));
    LoadUnitTable(path);
    EXPECT_EQ(CountUnitsInUse(), 11);
    // The one accepted record is the fourth user record, yet it lands in slot 10: skipped records
    // leave no gaps.
    EXPECT_EQ(UnitText(LengthUnits[10].name, 64), "ok");
    EXPECT_EQ(CurrentAngleUnit, 2) << "7 reads as 2";
    EXPECT_EQ(CurrentLengthUnit, 10) << "20 with 11 units reads as 10";

    // Negative values are raised to 0, and loading a file without user units also removes the
    // earlier "ok".
    Write(UnitFileBytes({}, 24, kUnitFileMarker, -3, -1));
    LoadUnitTable(path);
    EXPECT_EQ(CurrentAngleUnit, 0);
    EXPECT_EQ(CurrentLengthUnit, 0);
}

// Ten predefined units and the 14 records fill the 24 slots, so the unit put into slot 10
// beforehand must not take one away. The records are all alike, which shows that loading does not
// ask for unique names.
TEST_F(UnitFile, MoreUserRecordsThanFreeSlotsDropTheSurplus)
{
    std::vector<UserUnit> users(14, UserUnit{0, 1, 3, u"u", u"u"});
    Write(UnitFileBytes(users, 24, kUnitFileMarker, 1, 0));
    LengthUnits[10] = LengthUnit{0, 1, 9, {u'x'}, {}, {}}; // cleared by the load's first step
    LoadUnitTable(path);
    EXPECT_EQ(CountUnitsInUse(), 24);
}

TEST_F(UnitFile, AnyChangedByteDropsUserUnitsAndResetsBothValues)
{
    const QByteArray good = UnitFileBytes({{0, 1, 2, u"ok", u"o"}}, 24, kUnitFileMarker, 0, 10);
    // With 215 bytes per marked record, 2209 lies in the name of the first user unit, 5199 in the
    // angle value, 5242 in the current unit, 5250 in the digest and 100 in the first predefined
    // record.
    for (int offset : {39 + 215 * 10 + 20, 5199, 5242, 5250, 100}) {
        QByteArray bad = good;
        bad[offset] = char(bad[offset] ^ 0x01);
        Write(bad);
        // Set anew for each offset: the unit 5 must become 0, which tells a reset from values left
        // alone.
        CurrentAngleUnit = 0;
        CurrentLengthUnit = 5;
        LoadUnitTable(path);
        EXPECT_EQ(CountUnitsInUse(), 10) << "offset " << offset;
        EXPECT_EQ(CurrentAngleUnit, AngleDegrees);
        EXPECT_EQ(CurrentLengthUnit, 0);
    }
    // 3000 bytes match neither the current size of 5262 nor the old one of 2682.
    Write(good.left(3000));
    LoadUnitTable(path);
    EXPECT_EQ(CountUnitsInUse(), 10) << "a short file";
}

// Unlike a damaged file, a missing one does not reset the two current units.
TEST_F(UnitFile, AMissingFileLeavesBothValues)
{
    CurrentAngleUnit = 0;
    CurrentLengthUnit = 4;
    LoadUnitTable(dir.filePath(QStringLiteral("none.unit")));
    EXPECT_EQ(CurrentAngleUnit, 0);
    EXPECT_EQ(CurrentLengthUnit, 4);
}

TEST_F(UnitFile, SavedFileReadsBackWithTheSameUnits)
{
    LoadUnitTable(QString());
    LengthUnits[10] = LengthUnit{};
    LengthUnits[10].inUse = 1;
    LengthUnits[10].ratio = 3.5;
    SetUnitText(LengthUnits[10].name, 64, QStringLiteral("league"));
    // Only the key is set here. The display abbreviation expected after loading has to be derived
    // from it.
    SetUnitText(LengthUnits[10].key, 16, QStringLiteral("lg"));
    CurrentLengthUnit = 10;
    CurrentAngleUnit = AnglePi;
    ASSERT_TRUE(SaveUnitTable(path));
    EXPECT_EQ(QFile(path).size(), kUnitFileSize);
    // Clears the unit and both values, so what is checked below can only come from the file.
    Reset();
    LoadUnitTable(path);
    EXPECT_EQ(CountUnitsInUse(), 11);
    EXPECT_DOUBLE_EQ(LengthUnits[10].ratio, 3.5);
    EXPECT_EQ(UnitText(LengthUnits[10].displayAbbreviation, 16), "lg");
    EXPECT_EQ(CurrentLengthUnit, 10);
    EXPECT_EQ(CurrentAngleUnit, AnglePi);
}

// A disk that fills during the save: the old file stays whole and the save says it failed. The
// file is smaller than the save's write buffer, so only the final flush meets the limit.
TEST_F(UnitFile, ASaveThatRunsOutOfSpaceKeepsTheOldFile)
{
    LoadUnitTable(QString());
    ASSERT_TRUE(SaveUnitTable(path));
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray old = before.readAll();
    before.close();

    // Changes the table after the first save, so that new content can be told from the old bytes.
    LengthUnits[10].inUse = 1;
    LengthUnits[10].ratio = 7;
    bool written = true;
    {
        // Half the file size, 2631 bytes, is too little for the save. The block ends the limit's
        // lifetime before the file is read back.
        const FileSizeLimit full(kUnitFileSize / 2);
        ASSERT_TRUE(full.active());
        written = SaveUnitTable(path);
    }

    EXPECT_FALSE(written);
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), old);
}

TEST_F(UnitFile, UnitSymbolsOfValueTexts)
{
    LoadUnitTable(QString());
    CurrentLengthUnit = 3;
    QString v = QStringLiteral("12.50");
    // The flag chooses between the current unit, here index 3 with the key mm, and pixels, as the
    // later call with false shows.
    AppendLengthUnit(v, true);
    EXPECT_EQ(v, "12.50mm") << "no localised symbol: the key";
    MeasureDefaults.DrawSize_Space = 1;
    v = QStringLiteral("12.50");
    AppendLengthUnit(v, true);
    EXPECT_EQ(v, "12.50 mm");
    v = QStringLiteral("4");
    AppendLengthUnit(v, false);
    EXPECT_EQ(v, "4 px");
    v = QStringLiteral("4");
    AppendAreaUnit(v, true);
    EXPECT_EQ(v, "4 mmids_square");
    v = QStringLiteral("90");
    AppendAngleSymbol(v);
    EXPECT_EQ(v, "90ids_anglesym1") << "no space before the angle symbol";

    // This one setting silences the length, area and angle texts alike, so three calls leave "1"
    // as it was.
    MeasureDefaults.DrawSize_Unit = 0;
    v = QStringLiteral("1");
    AppendLengthUnit(v, true);
    AppendAreaUnit(v, true);
    AppendAngleSymbol(v);
    EXPECT_EQ(v, "1");

    // The symbol falls back step by step: a unit with just a name shows the name, and once a key
    // is set the key goes first.
    LengthUnit bare;
    SetUnitText(bare.name, 64, QStringLiteral("name"));
    EXPECT_EQ(UnitSymbol(bare), "name");
    SetUnitText(bare.key, 16, QStringLiteral("k"));
    EXPECT_EQ(UnitSymbol(bare), "k");
}

// Index 0 is already current, slot 10 is empty and -1 is no slot, so none of the three calls
// changes or announces anything.
TEST_F(UnitFile, SwitchingTheCurrentUnitAnnouncesOnlyRealChanges)
{
    LoadUnitTable(QString());
    int events = 0;
    MeasureHost().hostCallback = [&](MeasureEvent e, WindowHandle, const void*) {
        events += e == MeasureEvent::CurrentUnitChanged;
    };
    SetCurrentUnit(0);
    SetCurrentUnit(10);
    SetCurrentUnit(-1);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(CurrentLengthUnit, 0);
    SetCurrentUnit(4);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(CurrentLengthUnit, 4);
    MeasureHost().loading = true;
    SetCurrentUnit(5);
    // Switched back before the checks, because the fixture's Reset does not touch this flag.
    MeasureHost().loading = false;
    EXPECT_EQ(events, 1) << "silent while a blob is read";
    EXPECT_EQ(CurrentLengthUnit, 5);
}

} // namespace
