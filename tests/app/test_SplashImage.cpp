// Splash side file: the scramble against hand-computed bytes, the checks on the BMP inside,
// the tool that makes splash files and the files the build puts beside the program.
#include "app/SplashImage.h"
#include "app/SplashScramble.h"

#include "QtAppEnvironment.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

const auto* const kSplashImageApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// The header of the fixtures below: H[i] = (37 i + 5) mod 256.
void FixtureHeader(uint8_t header[SplashHeaderBytes])
{
    for (size_t i = 0; i < SplashHeaderBytes; ++i)
        header[i] = uint8_t(i * 37 + 5);
}

void Put16(QByteArray& b, int at, uint16_t v)
{
    b[at] = char(v);
    b[at + 1] = char(v >> 8);
}
void Put32(QByteArray& b, int at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (8 * i));
}

QByteArray Bmp(int width, int height, int bits)
{
    const int stride = ((width * bits + 31) / 32) * 4;
    const int palette = bits <= 8 ? 4 << bits : 0;
    QByteArray b(54 + palette + stride * height, '\0');
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, uint32_t(b.size()));
    Put32(b, 10, uint32_t(54 + palette));
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(width));
    Put32(b, 22, uint32_t(height));
    Put16(b, 26, 1);
    Put16(b, 28, uint16_t(bits));
    for (int i = 54 + palette; i < b.size(); ++i)
        b[i] = char(i * 7);
    return b;
}

QString WriteFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    static int counter = 0;
    const QString path = dir.filePath(QStringLiteral("s%1.dis").arg(++counter));
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return path;
}

// A splash file around a BMP, scrambled by the program's own scramble (which the first two
// tests hold to the formula).
QString WriteSplash(const QTemporaryDir& dir, QByteArray bmp, int truncateTo = -1)
{
    uint8_t header[SplashHeaderBytes];
    FixtureHeader(header);
    ScrambleSplashPayload(reinterpret_cast<uint8_t*>(bmp.data()), size_t(bmp.size()), header);
    QByteArray file = QByteArray(reinterpret_cast<const char*>(header), SplashHeaderBytes) + bmp;
    if (truncateTo >= 0)
        file.truncate(truncateTo);
    return WriteFile(dir, file);
}

} // namespace

TEST(SplashImage, KeystreamFollowsTheFormula)
{
    // key(i) = T[i mod 64] + H[i mod 28] + i div 256 + i, in 8 bits, worked out by hand:
    // i = 0: 3a + 05 = 3f; i = 1: 91 + 2a + 01 = bc; i = 28: ba + 05 + 1c = db;
    // i = 256: 3a + 99 + 01 + 00 = d4; i = 300: 2d + e9 + 01 + 2c = 43 (mod 256).
    const std::pair<size_t, uint8_t> expected[] = {
        {0, 0x3f},  {1, 0xbc},   {27, 0x54},  {28, 0xdb},  {63, 0x83},
        {64, 0xa7}, {255, 0xaf}, {256, 0xd4}, {300, 0x43}, {1000, 0xc0},
    };
    uint8_t header[SplashHeaderBytes];
    FixtureHeader(header);
    std::vector<uint8_t> zeros(1001, 0); // scrambling zeros leaves the keystream
    ScrambleSplashPayload(zeros.data(), zeros.size(), header);
    for (const auto& [i, key] : expected)
        EXPECT_EQ(zeros[i], key) << "byte " << i;
}

TEST(SplashImage, FileMadeOutsideTheProgramGivesItsPixels)
{
    // A 2 x 2 24-bit BMP (top row red, green; bottom row blue, white) scrambled by the
    // formula outside the program, after the header H above.
    const QByteArray file = QByteArray::fromHex(
        "052a4f7499bee3082d52779cc1e60b30557a9fc4e90e33587da2c7ec7df1eb5ea5309b5ef87229cc3dcb"
        "72e984110eb730bf52dd86e37454c359ec59128213a023b22524d525f49fae3e1dec23a232bf3cb9e9"
        "99dd51a122566514835824eac60d98");
    QTemporaryDir dir;
    const PackedDibPtr dib = LoadSplashImage(WriteFile(dir, file));
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->header.biWidth, 2);
    EXPECT_EQ(dib->header.biHeight, 2);
    EXPECT_EQ(dib->header.biBitCount, 24);
    // Bottom-up rows of B, G, R samples, each padded to 8 bytes.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(DibBits(dib.get())), 16),
              QByteArray::fromHex("ff0000ffffff0000"
                                  "0000ff00ff000000"));
}

TEST(SplashImage, BadFilesShowNoSplash)
{
    QTemporaryDir dir;
    QByteArray wrongSize = Bmp(3, 2, 24);
    Put32(wrongSize, 2, 10);
    QByteArray reserved = Bmp(3, 2, 24);
    Put16(reserved, 6, 1);
    QByteArray hugeWidth = Bmp(3, 2, 24);
    Put32(hugeWidth, 18, 0x7FFFFFFF);
    QByteArray compressed = Bmp(3, 2, 24);
    Put32(compressed, 30, 1);
    QByteArray notBm = Bmp(3, 2, 24);
    notBm[0] = 'X';
    struct Case {
        const char* what;
        QString path;
    };
    const Case cases[] = {
        {"27 bytes", WriteSplash(dir, Bmp(3, 2, 24), 27)},
        {"8-bit palette image", WriteSplash(dir, Bmp(3, 2, 8))},
        {"file-size field wrong", WriteSplash(dir, wrongSize)},
        {"reserved word set", WriteSplash(dir, reserved)},
        {"pixels beyond the file", WriteSplash(dir, hugeWidth)},
        {"compressed", WriteSplash(dir, compressed)},
        {"no BM signature", WriteSplash(dir, notBm)},
        {"no file", dir.filePath("absent.dis")},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(LoadSplashImage(c.path)) << c.what;
    EXPECT_TRUE(LoadSplashImage(WriteSplash(dir, Bmp(3, 2, 16))));
}

TEST(SplashImage, ToolMakesFilesTheProgramReads)
{
    QTemporaryDir dir;
    QImage picture(5, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            picture.setPixelColor(x, y, QColor(40 * x, 100 * y, 7 * (x + y)));
    const QString png = dir.filePath("picture.png");
    ASSERT_TRUE(picture.save(png));
    const QString dis = dir.filePath("made.dis");
    QProcess tool;
    tool.start(QStringLiteral(SPLASHTOOL), {png, dis});
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    const PackedDibPtr dib = LoadSplashImage(dis);
    ASSERT_TRUE(dib);
    ASSERT_EQ(dib->header.biWidth, 5);
    ASSERT_EQ(dib->header.biHeight, 3);
    const int stride = 16; // 5 pixels x 3 bytes, padded
    const auto* bits = DibBits(dib.get());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint8_t* p = bits + (2 - y) * stride + 3 * x;
            EXPECT_EQ(QColor(p[2], p[1], p[0]), picture.pixelColor(x, y)) << x << "," << y;
        }
    // A picture that cannot be read makes no file.
    QProcess bad;
    bad.start(QStringLiteral(SPLASHTOOL), {dir.filePath("none.png"), dir.filePath("no.dis")});
    ASSERT_TRUE(bad.waitForFinished(30000));
    EXPECT_NE(bad.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("no.dis")));
}

TEST(SplashImage, BuildPutsASplashBesideEachEdition)
{
    for (const char* name : {"orbelund.dis", "stellune.dis"}) {
        const PackedDibPtr dib =
            LoadSplashImage(QStringLiteral(ORB_PROGRAM_DIR "/") + QLatin1String(name));
        ASSERT_TRUE(dib) << name;
        EXPECT_EQ(dib->header.biWidth, 480) << name;
        EXPECT_EQ(dib->header.biHeight, 300) << name;
        EXPECT_EQ(dib->header.biBitCount, 24) << name;
    }
}
