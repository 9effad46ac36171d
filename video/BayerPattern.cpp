// Bayer pattern names as files store them and the raw-frame codes the camera SDK converts.
#include "video/BayerPattern.h"

namespace {

bool IsPatternText(std::string_view t)
{
    return t == "RGGB" || t == "GRBG" || t == "GBRG" || t == "BGGR";
}

// Row-major 2x2 "ABCD" (rows AB, CD) with its rows exchanged.
std::string FlipRows(std::string_view t)
{
    return {t[2], t[3], t[0], t[1]};
}

// Row-major to column-major naming and back (the same exchange of B and C).
std::string Transpose(std::string_view t)
{
    return {t[0], t[2], t[1], t[3]};
}

} // namespace

bool IsBayerFourcc(uint32_t fourcc)
{
    return fourcc == FourccRggb || fourcc == FourccGrbg || fourcc == FourccGbrg ||
           fourcc == FourccBggr;
}

uint32_t SdkFourccForFilePattern(std::string_view text, int64_t height)
{
    if (!IsPatternText(text))
        return 0;
    const std::string bottomUp = height % 2 == 0 ? FlipRows(text) : std::string(text);
    const std::string code = Transpose(bottomUp);
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 |
           uint32_t(uint8_t(code[2])) << 16 | uint32_t(uint8_t(code[3])) << 24;
}

std::string FilePatternForSdkFourcc(uint32_t fourcc, int64_t height)
{
    if (!IsBayerFourcc(fourcc))
        return {};
    const std::string code{char(fourcc & 0xff), char(fourcc >> 8 & 0xff), char(fourcc >> 16 & 0xff),
                           char(fourcc >> 24)};
    const std::string bottomUp = Transpose(code);
    return height % 2 == 0 ? FlipRows(bottomUp) : bottomUp;
}
