// ".tft" JPEG variant: the JPEG data goes through a temporary file to the image-file library.
#include "platform/imgora/TftFile.h"

#include "image/ImageSaveInfo.h"
#include "platform/imgora/Imgora.h"
#include "platform/win/FileNameText.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

// Deletes the temporary file however the read ends.
struct TempFile {
    std::string path;
    ~TempFile()
    {
        if (!path.empty())
            ::unlink(path.c_str());
    }
};

} // namespace

PackedDibPtr ReadTftJpeg(std::FILE* file, uint32_t length, int flag)
{
    if (length == 0 || !file)
        return nullptr;
    TempFile temp;
    std::string pattern;
    try {
        pattern = (std::filesystem::temp_directory_path() / "tmptvXXXXXX.jpg").string();
    } catch (const std::exception&) {
        return nullptr;
    }
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0)
        return nullptr;
    temp.path = pattern;
    std::FILE* out = ::fdopen(fd, "wb");
    if (!out) {
        ::close(fd);
        return nullptr;
    }
    uint8_t piece[4096];
    uint32_t left = length;
    bool ok = true;
    while (left > 0) {
        const size_t want = left < sizeof piece ? left : sizeof piece;
        if (std::fread(piece, 1, want, file) != want || std::fwrite(piece, 1, want, out) != want) {
            ok = false;
            break;
        }
        left -= uint32_t(want);
    }
    if (std::fclose(out) != 0 || !ok)
        return nullptr;

    // The library's open-options record: zero but for the open flag.
    ImageSaveInfo options{};
    options.openFlag = uint8_t(flag);
    const std::u16string widePath = DecodeFileName(temp.path);
    PackedDib* decoded = Imgora_Open(widePath.c_str(), &options);
    if (!decoded)
        return nullptr;
    PackedDibPtr copy = CopyDib(decoded);
    Imgora_Free(decoded);
    return copy;
}
