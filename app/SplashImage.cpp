// Reads the splash side file and checks the BMP inside it.
#include "app/SplashImage.h"

#include <QFile>

#include <cstring>

namespace {

// Fixed key table shared with the tool that makes splash files.
constexpr uint8_t SplashTable[64] = {
    0x3a, 0x91, 0x5c, 0xe7, 0x08, 0x6d, 0xb2, 0x4f, 0xc3, 0x17, 0x9e, 0x25, 0x70, 0xd8, 0x41, 0xaa,
    0x1f, 0x86, 0x5b, 0xe0, 0x33, 0x9c, 0x07, 0x6e, 0xf1, 0x28, 0x94, 0x4d, 0xba, 0x12, 0x7f, 0xc6,
    0x59, 0xa3, 0x0e, 0x75, 0xd2, 0x3b, 0x88, 0x61, 0xec, 0x16, 0xbf, 0x44, 0x2d, 0x97, 0x50, 0xf9,
    0x0a, 0x63, 0xcd, 0x34, 0x8b, 0xe2, 0x19, 0x76, 0xa0, 0x4b, 0xd5, 0x2e, 0x81, 0x6a, 0xf3, 0x3c,
};

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

} // namespace

QByteArray ScrambleSplashPayload(const QByteArray& payload, const uint8_t header[SplashHeaderBytes])
{
    QByteArray out(payload.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < payload.size(); ++i) {
        const auto key = uint8_t(SplashTable[i % 64] + header[i % 28] + (i / 256) + i);
        out[i] = char(key ^ uint8_t(payload[i]));
    }
    return out;
}

PackedDibPtr LoadSplashImage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < SplashHeaderBytes)
        return nullptr;
    uint8_t header[SplashHeaderBytes];
    std::memcpy(header, bytes.constData(), SplashHeaderBytes);
    const QByteArray bmp = ScrambleSplashPayload(bytes.mid(SplashHeaderBytes), header);

    // File header (14) and info header (40) must be there before any field is read.
    const qsizetype length = bmp.size();
    if (length < 54)
        return nullptr;
    const auto* p = reinterpret_cast<const uint8_t*>(bmp.constData());
    if (p[0] != 'B' || p[1] != 'M' || U16(p + 6) != 0 || U16(p + 8) != 0 ||
        U32(p + 2) != uint32_t(length))
        return nullptr;
    BitmapInfoHeader info;
    std::memcpy(&info, p + 14, sizeof info);
    if (info.biSize != 40 || info.biBitCount < 16 || info.biCompression != BI_RGB ||
        info.biWidth <= 0 || info.biHeight <= 0 || info.biPlanes != 1)
        return nullptr;
    const int64_t needed = 40 + DibStride(info.biWidth, info.biBitCount) * int64_t(info.biHeight);
    if (needed > length - 14)
        return nullptr;

    PackedDibPtr dib(static_cast<PackedDib*>(std::malloc(size_t(needed))));
    if (!dib)
        return nullptr;
    std::memcpy(dib.get(), p + 14, size_t(needed));
    return dib;
}
