// Splash side file: unscrambling and the checks on the BMP inside.
#include "app/SplashImage.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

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

QString WriteSplashAs(const QTemporaryDir& dir, const QString& name, const QByteArray& bmp, int truncateTo);

QString WriteSplash(const QTemporaryDir& dir, const QByteArray& bmp, int truncateTo = -1)
{
    static int counter = 0;
    return WriteSplashAs(dir, QStringLiteral("s%1.dis").arg(++counter), bmp, truncateTo);
}

QString WriteSplashAs(const QTemporaryDir& dir, const QString& name, const QByteArray& bmp, int truncateTo)
{
    uint8_t header[SplashHeaderBytes];
    for (int i = 0; i < SplashHeaderBytes; ++i)
        header[i] = uint8_t(i * 37 + 5);
    QByteArray file(reinterpret_cast<const char*>(header), SplashHeaderBytes);
    file += ScrambleSplashPayload(bmp, header);
    if (truncateTo >= 0)
        file.truncate(truncateTo);
    const QString path = dir.filePath(name);
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file);
    return path;
}

} // namespace

TEST(SplashImage, GoodFileGivesInfoHeaderAndPixels)
{
    QTemporaryDir dir;
    const QByteArray bmp = Bmp(3, 2, 24);
    const PackedDibPtr dib = LoadSplashImage(WriteSplash(dir, bmp));
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->header.biWidth, 3);
    EXPECT_EQ(dib->header.biBitCount, 24);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(DibBits(dib.get())), 24), bmp.mid(54, 24));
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
        {"no file", dir.filePath("absent.dis")},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(LoadSplashImage(c.path)) << c.what;
}
