// Fuzz target: the preset and plan records a user can import or a profile can hold: counting
// preset lists and their files, sequencer plans, the observation target file and camera preset
// files. The first byte picks the reader. Where a reader checks a digest or CRC before it
// parses, the target puts the right one in, so mutations reach the parser behind the check.
#include "app/TargetFile.h"
#include "camerapane/records/PresetFile.h"
#include "count/CountPresets.h"
#include "count/CountRecords.h"
#include "fuzz/FuzzFile.h"
#include "libsrc/md5/Md5.h"
#include "video/SequencerPlan.h"

#include <QString>
#include <QStringList>

#include <zlib.h>

#include <cstring>
#include <span>
#include <vector>

namespace {

std::vector<uint8_t> Md5Of(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> digest(16);
    Md5Context ctx;
    Md5Init(&ctx);
    Md5Update(&ctx, data, uint32_t(size));
    Md5Final(digest.data(), &ctx);
    return digest;
}

// A counting preset blob: the digest of the text, then the text.
void CountPresetLists(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> blob = Md5Of(data, size);
    blob.insert(blob.end(), data, data + size);
    ReadCountAutoPresets(blob.data(), blob.size());
    ReadCountColorCubePresets(blob.data(), blob.size());
    ReadCountHistogramPresets(blob.data(), blob.size());
}

// A counting preset file as it is imported: its extension tag, then a blob.
void CountPresetFile(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> file(data, data + size);
    for (const char* extension : {".capst", ".ccpst", ".chpst"}) {
        const auto blob = CountPresetFileBlob(QString::fromLatin1(extension), file);
        if (blob && blob->size() >= 16)
            CountPresetLists(blob->data() + 16, blob->size() - 16);
    }
}

// The input is the record from its plan count on; signature and digest are put in front.
void SequencerPlans(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> blob = WriteSequencerBlob({});
    blob.resize(32);
    blob.insert(blob.end(), data, data + size);
    const std::vector<uint8_t> digest = Md5Of(blob.data() + 32, blob.size() - 32);
    std::memcpy(blob.data() + 16, digest.data(), 16);
    ReadSequencerBlob(blob.data(), blob.size());
    SequencerPlan plan;
    CurrentPlanFromProfileValue(blob.data(), blob.size(), plan);
}

void TargetList(const uint8_t* data, size_t size)
{
    QStringList list;
    ReadTargetFile(QString::fromStdU16String(WriteFuzzInput(data, size)), list);
}

// A camera preset file whose last four bytes are made its CRC, read for the model its own
// header names (an empty model when the input has none) and for another one.
void CameraPresets(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> file(data, data + size);
    if (file.size() >= 4) {
        const uint32_t crc = uint32_t(crc32(0, file.data(), uInt(file.size() - 4)));
        for (int i = 0; i < 4; ++i)
            file[file.size() - 4 + size_t(i)] = uint8_t(crc >> (8 * i));
    }
    std::vector<PresetRecord> list;
    ParsePresetFile(file, u"", list);
    ParsePresetFile(file, u"Model(USB3.0)", list);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t* body = data + 1;
    const size_t length = size - 1;
    switch (data[0] % 5) {
    case 0:
        CountPresetLists(body, length);
        CountPresetFile(body, length);
        break;
    case 1:
        SequencerPlans(body, length);
        break;
    case 2:
        TargetList(body, length);
        break;
    case 3:
        CameraPresets(body, length);
        break;
    default:
        CountPresetFile(body, length);
        break;
    }
    return 0;
}
