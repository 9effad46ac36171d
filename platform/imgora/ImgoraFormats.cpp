// Format descriptions of the image-file library and the start and end of its option store.
#include "platform/imgora/ImgoraFormats.h"

#include <mutex>
#include <string>

namespace {

// Indexed by the format ids of Imgora_ExtFmt.
const ImgoraFmtInfo FormatInfo[] = {
    {u"BMP", u"Windows Bitmap", 0},
    {u"JPEG", u"JPEG Image", 0},
    {u"TFT", u"Image with Measurements", ImgoraFmtHoldsMeasurements},
    {u"PNG", u"Portable Network Graphics", 0},
    {u"TIFF", u"Tagged Image File", 0},
    {u"WebP", u"WebP Image", 0},
    {u"JPEG 2000", u"JPEG 2000 Image", 0},
    {u"PNM", u"Portable Any Map", 0},
};

struct OptionStore {
    std::mutex lock;
    bool open = false;
    uint64_t root = 0;
    std::u16string company;
    std::u16string product;
};

OptionStore& Store()
{
    static OptionStore store;
    return store;
}

} // namespace

const ImgoraFmtInfo* Imgora_GetFmtInfo(int32_t fmt)
{
    if (fmt < 0 || size_t(fmt) >= std::size(FormatInfo))
        return nullptr;
    return &FormatInfo[fmt];
}

void iopt_init(uint64_t registryRoot, const char16_t* company, const char16_t* product)
{
    OptionStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    s.root = registryRoot;
    s.company = company ? company : u"";
    s.product = product ? product : u"";
    s.open = true;
}

void iopt_fini()
{
    OptionStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    s.open = false;
    s.company.clear();
    s.product.clear();
}

bool iopt_initialised()
{
    OptionStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.open;
}
