// Grid preset files built byte by byte (digest from Qt's MD5), damaged files whose counts
// exceed the bytes present, and grid lines burnt into 24-bit images.
#include "view/GridLines.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>

namespace {

const QByteArray CurrentGuid = QByteArray::fromHex("e99419291063654599902361484c99ca");
const QByteArray OldGuid = QByteArray::fromHex("c6055b1e76920549be75adc1f4e84913");

QByteArray U32(uint32_t v)
{
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

QByteArray F64(double v)
{
    QByteArray b(8, 0);
    std::memcpy(b.data(), &v, 8);
    return b;
}

// Signature, body, MD5 of the body.
QByteArray Sealed(const QByteArray& guid, const QByteArray& body)
{
    return guid + body + QCryptographicHash::hash(body, QCryptographicHash::Md5);
}

QString Write(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// One preset "Ab": a vertical line at 120 and a spaced 0.5 um length grid.
QByteArray OnePresetBody()
{
    return U32(1) + U32(2) + QByteArray("A\0b\0", 4) + U32(2) + U32(1) + U32(120) + F64(0) +
           U32(6) + U32(0) + F64(0.5e-6);
}

TEST(GridPresetFile, ReadsTheCurrentLayoutAndWritesTheSameBytes)
{
    QTemporaryDir dir;
    const QByteArray bytes = Sealed(CurrentGuid, OnePresetBody());
    std::vector<GridPreset> presets;
    ASSERT_EQ(ReadGridPresetFile(Write(dir, "a.grid", bytes), presets), 0);
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0].name, "Ab");
    ASSERT_EQ(presets[0].lines.size(), 2u);
    EXPECT_EQ(presets[0].lines[0].flags, 1);
    EXPECT_EQ(presets[0].lines[0].position, 120);
    EXPECT_EQ(presets[0].lines[1].flags, 6);
    EXPECT_DOUBLE_EQ(presets[0].lines[1].length, 0.5e-6);

    const QString out = dir.filePath("b.grid");
    ASSERT_EQ(WriteGridPresetFile(out, presets), 0);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);

    // A preset with an empty name: length 0 and no name bytes.
    ASSERT_EQ(WriteGridPresetFile(out, {GridPreset{QString(), {}}}), 0);
    QFile g(out);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(g.readAll(), Sealed(CurrentGuid, U32(1) + U32(0) + U32(0)));
}

TEST(GridPresetFile, OlderLayoutLoadsWithLengthZero)
{
    QTemporaryDir dir;
    const QByteArray body =
        U32(1) + U32(1) + QByteArray("P\0", 2) + U32(2) + U32(1) + U32(50) + U32(0) + U32(70);
    std::vector<GridPreset> presets;
    ASSERT_EQ(LoadGridPresets(Write(dir, "old.grid", Sealed(OldGuid, body)), presets), 0);
    ASSERT_EQ(presets.size(), 1u);
    ASSERT_EQ(presets[0].lines.size(), 2u);
    EXPECT_EQ(presets[0].lines[1].position, 70);
    EXPECT_EQ(presets[0].lines[1].length, 0.0);
}

TEST(GridPresetFile, DamagedFilesAreRefusedAndLeaveNothing)
{
    QTemporaryDir dir;
    QByteArray badDigest = Sealed(CurrentGuid, OnePresetBody());
    badDigest[badDigest.size() - 1] = char(badDigest.at(badDigest.size() - 1) ^ 1);
    const QByteArray cases[] = {
        badDigest,
        // Counts far beyond the bytes present: refused before anything is allocated.
        Sealed(CurrentGuid, U32(0xFFFFFFFFu)),
        Sealed(CurrentGuid, U32(1) + U32(0x7FFFFFFFu)),
        Sealed(CurrentGuid, U32(1) + U32(0) + U32(0x10000000u)),
        // A short file, and one with bytes after the last preset.
        CurrentGuid + U32(1),
        Sealed(CurrentGuid, OnePresetBody() + QByteArray(3, 'x')),
        Sealed(OldGuid.left(15) + 'x', OnePresetBody()),
    };
    int i = 0;
    for (const QByteArray& bytes : cases) {
        const QString path = Write(dir, "bad.grid", bytes);
        std::vector<GridPreset> presets = {GridPreset{QStringLiteral("keep"), {}}};
        EXPECT_EQ(ReadGridPresetFile(path, presets), -3) << i;
        EXPECT_EQ(presets.size(), 1u) << i;
        EXPECT_EQ(LoadGridPresets(path, presets), -3) << i;
        EXPECT_TRUE(presets.empty()) << i;
        ++i;
    }
    std::vector<GridPreset> presets;
    EXPECT_EQ(ReadGridPresetFile(dir.filePath("missing.grid"), presets), -2);
}

// The pixels of a 24-bit image that equal the colour, as (x, y) from the top.
std::vector<std::pair<int, int>> Marked(const PackedDib* dib, int step = 1)
{
    std::vector<std::pair<int, int>> out;
    const int w = dib->header.biWidth, h = dib->header.biHeight;
    for (int y = 0; y < h; y += step)
        for (int x = 0; x < w; x += step) {
            const uint8_t* p = DibStoredRow(dib, h - 1 - y) + 3 * x;
            if (p[0] == 0x33 && p[1] == 0x22 && p[2] == 0x11)
                out.emplace_back(x, y);
        }
    return out;
}

TEST(GridBurn, LinesLandOnTheirColumnsAndRows)
{
    const uint32_t colour = 0x332211; // red 0x11, green 0x22, blue 0x33
    PackedDibPtr wide = AllocateDib(250, 90, 24);
    BurnRegularGridIntoDib(wide.get(), colour);
    // Columns 100 and 200 in every row, no row.
    const auto regular = Marked(wide.get());
    EXPECT_EQ(regular.size(), 2u * 90);
    for (const auto& [x, y] : regular)
        EXPECT_TRUE(x == 100 || x == 200) << x << "," << y;

    PackedDibPtr square = AllocateDib(100, 100, 24);
    BurnGridLinesIntoDib(square.get(), {GridLine{GridLineFlag::Spaced, 1, 0}}, colour, 0, 0, 0,
                         false);
    EXPECT_TRUE(Marked(square.get()).empty());
    BurnGridLinesIntoDib(square.get(), {GridLine{GridLineFlag::Spaced, 40, 0}}, colour, 0, 0, 0,
                         false);
    const auto spaced = Marked(square.get());
    for (const auto& [x, y] : spaced)
        EXPECT_TRUE(x == 40 || x == 80 || y == 40 || y == 80) << x << "," << y;
    EXPECT_EQ(spaced.size(), size_t(4 * 100 - 4));

    // A single horizontal line counts rows from the top; positions 0 and past the edge draw
    // nothing.
    PackedDibPtr small = AllocateDib(10, 10, 24);
    BurnGridLinesIntoDib(small.get(), {GridLine{0, 3, 0}, GridLine{1, 0, 0}, GridLine{1, 10, 0}},
                         colour, 0, 0, 0, false);
    const auto single = Marked(small.get());
    ASSERT_EQ(single.size(), 10u);
    EXPECT_EQ(single.front(), std::make_pair(0, 3));

    // A calibrated spacing: 0.5 um at 10 pixels per um is 5 pixels; uncalibrated draws nothing.
    const GridLine length{GridLineFlag::Spaced | GridLineFlag::Length, 0, 0.5e-6};
    EXPECT_DOUBLE_EQ(SpacedLineSpacing(length, 1e7, false), 5.0);
    EXPECT_EQ(SpacedLineSpacing(length, 0, false), 0.0);
}

TEST(GridProfileValue, RecordsBackToBack)
{
    const std::vector<GridLine> lines = {{1, 5, 0}, {6, 0, 2.5}};
    const QByteArray bytes = GridLinesToBytes(lines);
    EXPECT_EQ(bytes, U32(1) + U32(5) + F64(0) + U32(6) + U32(0) + F64(2.5));
    const auto back = GridLinesFromBytes(bytes + QByteArray(7, 'x'));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].length, 2.5);
}

} // namespace
