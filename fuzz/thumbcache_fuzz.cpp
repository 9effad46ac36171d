// Fuzz target: thumbnail cache files as the browser reads them.
#include "browser/ThumbnailCache.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f)
        return 0;
    // The path the file must name: its own first bytes, so matching files get past the check.
    std::u16string source;
    for (size_t i = 0; i + 1 < size && i < 518; i += 2) {
        const char16_t c = char16_t(data[i] | data[i + 1] << 8);
        if (c == 0)
            break;
        source += c;
    }
    auto item = InitBrowseItem(source);
    DecodeThumbnailCacheFile(f, int64_t(size), *item);
    std::fclose(f);
    return 0;
}
