// The ".magn" file in its four layouts, its checks, and the active-calibration lookups.
#include "measure/layers/MagnificationFile.h"
#include "measure/layers/MagnificationTable.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

struct Stored {
    Stored(QString n, double r, QString u = {})
        : name(std::move(n)), resolution(r), unit(std::move(u))
    {
    }
    QString name;
    double resolution = 0;
    QString unit;
};

// Writes at most chars UTF-16 units in little-endian order and adds no terminator. A shorter text
// ends in the zeros already there, while one that fills the field has no zero behind it.
void PutWide(QByteArray& out, qsizetype at, const QString& text, int chars)
{
    for (int i = 0; i < chars && i < text.size(); ++i)
        qToLittleEndian<uint16_t>(text.at(i).unicode(), out.data() + at + 2 * i);
}

// A file built byte by byte: entries of entrySize bytes, the index, then the MD5 (computed by
// Qt) of both.
QByteArray FileBytes(int entries, int entrySize, const std::vector<Stored>& stored, int32_t index,
                     char layout)
{
    // All bytes start at zero, so entries beyond the stored ones have empty names.
    QByteArray out(qsizetype(entries) * entrySize, '\0');
    for (size_t i = 0; i < stored.size(); ++i) {
        const qsizetype at = qsizetype(i) * entrySize;
        const Stored& s = stored[i];
        // entrySize must fit the layout: a name of 32 units takes 64 bytes, a double 8 and a unit
        // of 16 units 32, which gives 104 for 'c', 72 for 'w' and, with a 4-byte integer, 68 for
        // 'i'. Layout 'a' has 32 name bytes and the integer, 36 in all.
        switch (layout) {
        case 'c': // current: wide name, double, wide unit
            PutWide(out, at, s.name, 32);
            qToLittleEndian(s.resolution, out.data() + at + 64);
            PutWide(out, at + 72, s.unit, 16);
            break;
        case 'w': // wide name, double
            PutWide(out, at, s.name, 32);
            qToLittleEndian(s.resolution, out.data() + at + 64);
            break;
        case 'i': // wide name, int32
            PutWide(out, at, s.name, 32);
            // The cast drops the fraction, so 310000.5 is stored as 310000.
            qToLittleEndian(int32_t(s.resolution), out.data() + at + 64);
            break;
        case 'a': { // single-byte name, int32
            const QByteArray name = s.name.toLatin1();
            // Copies the name uncut, so a name for this layout must fit into 32 bytes.
            std::memcpy(out.data() + at, name.constData(), size_t(name.size()));
            qToLittleEndian(int32_t(s.resolution), out.data() + at + 32);
            break;
        }
        }
    }
    char idx[4];
    qToLittleEndian(index, idx);
    out.append(idx, 4);
    // The digest is computed before append changes the array, so it covers the table and the index
    // but not itself.
    out.append(QCryptographicHash::hash(out, QCryptographicHash::Md5));
    return out;
}

class MagnificationFileTest : public ::testing::Test {
protected:
    // The file is closed when f goes out of scope, so its bytes are on disk before the caller
    // reads the path. Calls within a test reuse the one name, and Truncate removes what a longer
    // file would leave.
    QString write(const QByteArray& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("t.magn"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }

    // Reads into a table that starts full of stale entries, so that leftovers show.
    MagnFileRead read(const QString& path)
    {
        for (auto& e : table)
            SetMagnificationEntry(e, QStringLiteral("stale"), 1.0, QStringLiteral("mm"));
        // A value no test expects, so an index the reader failed to set is noticed.
        index = 99;
        return ReadMagnificationFile(table, index, path);
    }

    QTemporaryDir dir;
    MagnificationTable table{};
    int32_t index = 0;
};

} // namespace

TEST_F(MagnificationFileTest, LayoutsAreReadAndConverted)
{
    // The half in 310000.5 tells the double layouts from the integer ones, and the ß and µ test
    // characters outside ASCII.
    const std::vector<Stored> three = {{QStringLiteral("4X"), 310000.5, QStringLiteral("µm")},
                                       {QStringLiteral("10X"), 770000, QString()},
                                       {QStringLiteral("Zeiß 40x"), 3100000, QStringLiteral("mm")}};
    struct Case {
        const char* what;
        QByteArray bytes;
        bool keepsUnits;
        bool keepsFractions;
    };
    const Case cases[] = {
        {"current", FileBytes(1024, 104, three, 1, 'c'), true, true},
        {"wide, double", FileBytes(1024, 72, three, 1, 'w'), false, true},
        {"wide, int32", FileBytes(1024, 68, three, 1, 'i'), false, false},
        {"single-byte, int32", FileBytes(20, 36, three, 1, 'a'), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reader is given a path and nothing else, so it has to find out the layout from the
        // file itself.
        read(write(c.bytes));
        ASSERT_EQ(CountMagnificationsInUse(table), 3);
        EXPECT_EQ(index, 1);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(MagnificationName(table[i]), three[i].name);
            EXPECT_EQ(table[i].resolution,
                      c.keepsFractions ? three[i].resolution : std::trunc(three[i].resolution));
            // The three older layouts have no room for a unit, so the unit must come back empty
            // and not as the stale "mm".
            EXPECT_EQ(MagnificationUnit(table[i]), c.keepsUnits ? three[i].unit : QString());
        }
        // Nothing of the stale table survives.
        EXPECT_EQ(table[3].name[0], 0);
        // The last entry matters most for the 20-entry file, which supplies no data for the rest
        // of the table.
        EXPECT_EQ(table[1023].name[0], 0);
    }
}

TEST_F(MagnificationFileTest, IntegerLayoutStopsAtFirstEmptyName)
{
    std::vector<Stored> gap = {{QStringLiteral("a"), 1},
                               {QStringLiteral("b"), 2},
                               {QStringLiteral("c"), 3},
                               {QString(), 0},
                               {QStringLiteral("e"), 5}};
    // The entry "e" stands behind the gap at index 3, so reading ends before it and its slot must
    // be empty, not stale.
    read(write(FileBytes(1024, 68, gap, 0, 'i')));
    EXPECT_EQ(CountMagnificationsInUse(table), 3);
    EXPECT_EQ(table[4].name[0], 0);
}

TEST_F(MagnificationFileTest, DamagedOrUnknownFilesGiveEmptyTable)
{
    const std::vector<Stored> one = {{QStringLiteral("10X"), 1e6}};
    const QByteArray good = FileBytes(1024, 104, one, 0, 'c');
    // Flips a single bit in a copy, so good itself stays valid for the next case.
    auto flipped = [&](qsizetype at) {
        QByteArray b = good;
        b[at] = char(b[at] ^ 0x01);
        return b;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // The table takes 1024 * 104 = 106496 bytes, the index the next 4 and the digest the last 16,
    // so the three offsets fall into one part each. Offset 5000 lies in entry 48, which is unused,
    // so only the digest can show that change.
    const Case cases[] = {
        {"byte in the table", flipped(5000)},
        {"byte in the index", flipped(106497)},
        {"byte in the digest", flipped(106510)},
        {"one byte short", good.left(good.size() - 1)},
        {"one byte long", good + QByteArray(1, '\0')},
        {"empty", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read(write(c.bytes)), MagnFileRead::Damaged);
        EXPECT_EQ(CountMagnificationsInUse(table), 0);
        // A refused file sets the index to -1; the 99 from before must not remain.
        EXPECT_EQ(index, -1);
    }
    // A file that does not exist is told apart from a damaged one by the result, while table and
    // index end up the same.
    EXPECT_EQ(read(dir.filePath(QStringLiteral("missing.magn"))), MagnFileRead::Missing);
    EXPECT_EQ(CountMagnificationsInUse(table), 0);
    EXPECT_EQ(index, -1);
}

TEST_F(MagnificationFileTest, IndexIsClampedToEntriesInUse)
{
    const std::vector<Stored> three = {
        {QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}, {QStringLiteral("c"), 3}};
    const struct {
        std::vector<Stored> stored;
        int32_t index;
        int32_t expected;
    } cases[] = {{three, 7, 2}, {three, -5, -1}, {three, 0, 0}, {{}, 7, 7}};
    // With three entries in use, 7 becomes 2, the last of them, and -5 becomes -1, which stands
    // for no choice. With an empty table there is nothing to clamp to and 7 stays as stored.
    for (const auto& c : cases) {
        read(write(FileBytes(1024, 104, c.stored, c.index, 'c')));
        EXPECT_EQ(index, c.expected) << "stored " << c.index;
    }
}

TEST_F(MagnificationFileTest, UnterminatedNamesEndWithinTheirFields)
{
    // 32 name characters and 16 unit characters leave no room for a terminator on disk.
    const std::vector<Stored> full = {{QString(32, u'N'), 5, QString(16, u'u')}};
    read(write(FileBytes(1024, 104, full, 0, 'c')));
    // The last unit of each field is given up for the terminator, so 32 characters become 31 and
    // 16 become 15. Without it the name would run on into the resolution.
    EXPECT_EQ(MagnificationName(table[0]), QString(31, u'N'));
    EXPECT_EQ(MagnificationUnit(table[0]), QString(15, u'u'));
}

TEST_F(MagnificationFileTest, WrittenFileMatchesHandBuiltBytesAndReadsBack)
{
    // Starts zeroed, because the comparison below covers each byte, unused entries included.
    MagnificationTable out{};
    SetMagnificationEntry(out[0], QStringLiteral("4X"), 310000.5, QStringLiteral("µm"));
    SetMagnificationEntry(out[1], QStringLiteral("10X"), 770000, QString());
    const QString path = dir.filePath(QStringLiteral("w.magn"));
    ASSERT_TRUE(WriteMagnificationFile(out, 1, path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray expected = FileBytes(1024, 104,
                                          {{QStringLiteral("4X"), 310000.5, QStringLiteral("µm")},
                                           {QStringLiteral("10X"), 770000, QString()}},
                                          1, 'c');
    // Equal bytes mean that the offsets, the index and the digest all agree with a file built
    // without the writer.
    EXPECT_EQ(f.readAll(), expected);
    read(path);
    EXPECT_EQ(CountMagnificationsInUse(table), 2);
    EXPECT_EQ(index, 1);
}

TEST(MagnificationLookups, ActiveScale)
{
    // The table and the active index are globals shared with other tests, so both are set here and
    // reset at the end.
    Magnifications = {};
    SetMagnificationEntry(Magnifications[0], QStringLiteral("10X"), 1000.0, QString());
    ActiveMagnification = 0;
    const struct {
        int32_t first, second;
        double expected;
    } cases[] = {{0, 1600, 1000.0}, {1600, 0, 1000.0}, {800, 1600, 2000.0}, {1600, 800, 500.0}};
    // The scale is resolution * second / first: 800 and 1600 give 1000 * 1600 / 800 = 2000. If
    // either size is 0, the resolution is returned unscaled instead of dividing by it.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(GetActiveCalibrationScale(c.first, c.second), c.expected)
            << c.first << " " << c.second;

    double r = -1;
    EXPECT_TRUE(TryGetActiveCalibrationScale(r));
    EXPECT_EQ(r, 1000.0);

    // An index at an empty entry, no index, and resolutions that cannot calibrate.
    for (int32_t idx : {1, -1}) {
        ActiveMagnification = idx;
        EXPECT_EQ(GetActiveCalibrationScale(800, 1600), 0.0);
        // Set to -1 again so that the 0.0 below proves the function writes its result even when it
        // fails.
        r = -1;
        EXPECT_FALSE(TryGetActiveCalibrationScale(r));
        EXPECT_EQ(r, 0.0);
    }
    // The loop above left the index at -1. It must point to entry 0 again, or the refusals below
    // would come from the index and not from the resolution.
    ActiveMagnification = 0;
    for (double bad : {0.0, -5.0, std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
        Magnifications[0].resolution = bad;
        // With sizes of 0 a good resolution would be returned unscaled, so the 0.0 can only come
        // from the check on the resolution.
        EXPECT_EQ(GetActiveCalibrationScale(0, 0), 0.0) << bad;
        EXPECT_FALSE(TryGetActiveCalibrationScale(r)) << bad;
    }
    Magnifications = {};
    ActiveMagnification = -1;
}
