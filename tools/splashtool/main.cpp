// splashtool: makes the program's splash side file (".dis") from a picture.
//
//   splashtool <picture.svg|.png|...> <out.dis>
//
// The picture becomes a 24-bit bottom-up BMP, which is scrambled with a 28-byte header
// derived from the picture itself, so the same picture always gives the same file.
#include "app/SplashScramble.h"
#include "platform/i18n/NumberText.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstring>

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

QImage LoadPicture(const QString& path)
{
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        QSvgRenderer svg(path);
        if (!svg.isValid())
            return {};
        QImage image(svg.defaultSize(), QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        svg.render(&painter);
        return image;
    }
    return QImage(path);
}

// A complete 24-bit BMP file of the picture (rows bottom-up, padded to 4 bytes).
QByteArray Bmp24(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const int w = rgb.width();
    const int h = rgb.height();
    const int stride = ((w * 24 + 31) / 32) * 4;
    QByteArray b(54 + qsizetype(stride) * h, '\0');
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, uint32_t(b.size()));
    Put32(b, 10, 54);
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(w));
    Put32(b, 22, uint32_t(h));
    Put16(b, 26, 1);
    Put16(b, 28, 24);
    for (int y = 0; y < h; ++y) {
        const uchar* src = rgb.constScanLine(y);
        char* dst = b.data() + 54 + qsizetype(stride) * (h - 1 - y);
        for (int x = 0; x < w; ++x) {
            dst[3 * x] = char(src[3 * x + 2]);
            dst[3 * x + 1] = char(src[3 * x + 1]);
            dst[3 * x + 2] = char(src[3 * x]);
        }
    }
    return b;
}

// 28 key bytes from the picture: FNV-1a of the BMP seeds a xorshift generator.
void MakeHeader(const QByteArray& bmp, uint8_t header[SplashHeaderBytes])
{
    uint32_t state = 2166136261u;
    for (char c : bmp)
        state = (state ^ uint8_t(c)) * 16777619u;
    if (state == 0)
        state = 1;
    for (size_t i = 0; i < SplashHeaderBytes; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        header[i] = uint8_t(state >> 24);
    }
}

bool WriteFileReplacing(const QString& path, const QByteArray& bytes)
{
    const QString temp = path + QStringLiteral(".tmp");
    QFile out(temp);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = out.write(bytes) == bytes.size() && out.flush();
    out.close();
    if (!written) {
        QFile::remove(temp);
        return false;
    }
    QFile::remove(path);
    return QFile::rename(temp, path);
}

} // namespace

int main(int argc, char* argv[])
{
    // Text in an SVG picture needs the font database; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    KeepCNumericLocale();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: splashtool <picture> <out.dis>\n");
        return 2;
    }
    const QImage picture = LoadPicture(args[1]);
    if (picture.isNull()) {
        std::fprintf(stderr, "splashtool: cannot read the picture %s\n", qPrintable(args[1]));
        return 1;
    }
    QByteArray payload = Bmp24(picture);
    uint8_t header[SplashHeaderBytes];
    MakeHeader(payload, header);
    ScrambleSplashPayload(reinterpret_cast<uint8_t*>(payload.data()), size_t(payload.size()),
                          header);
    QByteArray file(reinterpret_cast<const char*>(header), SplashHeaderBytes);
    file += payload;
    if (!WriteFileReplacing(args[2], file)) {
        std::fprintf(stderr, "splashtool: cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
