// Reads the splash side file and checks the BMP inside it.
#include "app/SplashImage.h"
#include "platform/win/FileByName.h"

#include <QFile>

#include <cstring>

namespace {

// Puts the value together low byte first, so neither the host's byte order nor the alignment of p
// matters: the bytes 36 00 give 0x0036. The caller makes sure that both bytes are there.
uint16_t U16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t U32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

PackedDibPtr LoadSplashImage(const QString& path)
{
    QFile file;
    if (!OpenFileByName(file, path, QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < qsizetype(SplashHeaderBytes))
        return nullptr;
    uint8_t header[SplashHeaderBytes];
    std::memcpy(header, bytes.constData(), SplashHeaderBytes);
    QByteArray bmp = bytes.mid(SplashHeaderBytes);
    ScrambleSplashPayload(reinterpret_cast<uint8_t*>(bmp.data()), size_t(bmp.size()), header);

    // File header (14) and info header (40) must be there before any field is read.
    const qsizetype length = bmp.size();
    if (length < 54)
        return nullptr;
    const auto* p = reinterpret_cast<const uint8_t*>(bmp.constData());
    // A cut-off payload shows up here: besides the signature and the two zero words at 6 and 8,
    // the length stored in the file must equal the bytes really read.
    if (p[0] != 'B' || p[1] != 'M' || U16(p + 6) != 0 || U16(p + 8) != 0 ||
        U32(p + 2) != uint32_t(length))
        return nullptr;
    BitmapInfoHeader info;
    std::memcpy(&info, p + 14, sizeof info);
    // Below 16 bits a colour table would stand before the pixels, and the size worked out below
    // has no room for one.
    if (info.biSize != 40 || info.biBitCount < 16 || info.biCompression != BI_RGB ||
        info.biWidth <= 0 || info.biHeight <= 0 || info.biPlanes != 1)
        return nullptr;
    // A 24-bit picture of 100 by 50 has rows of 300 bytes, so 40 + 15000 = 15040 bytes must follow
    // the file header.
    const int64_t needed = 40 + DibStride(info.biWidth, info.biBitCount) * int64_t(info.biHeight);
    if (needed > length - 14)
        return nullptr;

    PackedDibPtr dib(static_cast<PackedDib*>(std::malloc(size_t(needed))));
    if (!dib)
        return nullptr;
    std::memcpy(dib.get(), p + 14, size_t(needed));
    return dib;
}
