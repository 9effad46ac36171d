// Fuzz target: the manual count's preset block (profile value and ".cmpst" files). The input
// is read as it stands and sealed (a known signature picked by the first byte, the digest of
// the rest), so mutations reach the counts and texts behind the digest check.
#include "count/CountPresets.h"
#include "count/ManualCountPresets.h"
#include "libsrc/md5/Md5.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> Sealed(const uint8_t* data, size_t size)
{
    static const uint8_t signatures[2][16] = {{0x64, 0x42, 0x41, 0xBF, 0x90, 0xBB, 0xBA, 0x43, 0xBC,
                                               0x33, 0xA1, 0x9A, 0x2B, 0x4B, 0x3D, 0x8F},
                                              {0x0E, 0xBE, 0xD7, 0xCB, 0x99, 0x96, 0x1E, 0x4A, 0x9F,
                                               0x58, 0xF5, 0xA1, 0x9C, 0x05, 0x98, 0x66}};
    const uint8_t* sig = signatures[size ? data[0] % 2 : 0];
    std::vector<uint8_t> out(sig, sig + 16);
    out.resize(32, 0);
    if (size > 1)
        out.insert(out.end(), data + 1, data + size);
    Md5Context ctx;
    Md5Init(&ctx);
    Md5Update(&ctx, out.data() + 32, uint32_t(out.size() - 32));
    Md5Final(out.data() + 16, &ctx);
    return out;
}

void Check(const uint8_t* data, size_t size)
{
    const std::vector<CountManualSaveV2> list = ReadCountManualPresets(data, size);
    // Nothing can be announced beyond what the block holds.
    if (list.size() > size / 8)
        __builtin_trap();
    size_t templates = 0;
    for (const CountManualSaveV2& p : list)
        templates += p.templates.size();
    if (templates > size / 8)
        __builtin_trap();
    // What was read is written and read again with the same shape.
    if (!list.empty()) {
        const std::vector<uint8_t> again = WriteCountManualPresets(list);
        const std::vector<CountManualSaveV2> back =
            ReadCountManualPresets(again.data(), again.size());
        if (back.size() != list.size())
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Check(data, size);
    const std::vector<uint8_t> sealed = Sealed(data, size);
    Check(sealed.data(), sealed.size());
    const std::vector<uint8_t> file(data, data + size);
    if (const auto blob = CountPresetFileBlob(CountManualExtension, file))
        Check(blob->data(), blob->size());
    return 0;
}
