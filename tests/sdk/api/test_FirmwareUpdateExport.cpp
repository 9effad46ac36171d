// Pelmora_Update end to end on an emulated camera: the file checked, the camera opened for the
// update alone, its model matched, the flash written and read back, the camera closed.
#include "CameraRig.h"

#include "TempDir.h"

#include "sdk/device/Md5.h"
#include "sdk/device/UpdateFile.h"
#include "sdk/device/UpdateScrambler.h"

#include <fstream>

using namespace pelmora;
using namespace pelmora::camera_test;

namespace {

// The update-file tool's side: digest, then the scrambled header and payload.
std::vector<uint8_t> UpdateFileBytes(const std::string& header, const std::vector<uint8_t>& image)
{
    // The body starts as a zero-filled header block, so the bytes after the header text stay zero.
    // The copy below has no length check: the text must fit in kUpdateHeaderBytes.
    std::vector<uint8_t> body(kUpdateHeaderBytes, 0);
    std::copy(header.begin(), header.end(), body.begin());
    body.insert(body.end(), image.begin(), image.end());
    // Scrambling comes before the digest, so the MD5 covers the scrambled bytes. The 16 digest
    // bytes go in front of them unscrambled.
    UpdateScramble(body.data(), body.size());
    Md5Context ctx;
    Md5Init(&ctx);
    Md5Update(&ctx, body.data(), static_cast<uint32_t>(body.size()));
    std::vector<uint8_t> file(16);
    Md5Final(file.data(), &ctx);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// Widens one char at a time, which is right for ASCII paths but would garble multi-byte UTF-8.
std::u16string Wide(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

void Progress(int32_t percent, void* ctx)
{
    static_cast<std::vector<int32_t>*>(ctx)->push_back(percent);
}

TEST(FirmwareUpdateExport, WritesTheImageOfTheMatchingModel)
{
    CameraRig rig("G");
    TempDir dir;
    // One byte more than 4096, and the same length as the last number of the FIRMWARE line below.
    std::vector<uint8_t> image(4097);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 13 + 5);
    const auto bytes = UpdateFileBytes("MODEL Zeplo-G\nFIRMWARE 1.2.3.4 0 4097\n", image);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before Pelmora_Update reads it.
    std::ofstream(dir.file("g.upd"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const std::u16string id = rig.IdOf(0);
    std::vector<int32_t> progress;
    ASSERT_EQ(Pelmora_Update(id.c_str(), Wide(dir.file("g.upd")).c_str(), Progress, &progress),
              HrOk);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    const std::vector<uint8_t> flash = rig.Camera(0).FlashContents(0);
    // Guards the reads below: the image takes offsets 0 to 4096, and offset 4097 must still read
    // as blank flash.
    ASSERT_GE(flash.size(), 8192u);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
    EXPECT_EQ(flash[4097], 0xFF);
    // The camera is free again.
    Camera h(Pelmora_Open(id.c_str()));
    EXPECT_NE(h.get(), nullptr);
}

TEST(FirmwareUpdateExport, RefusesForeignModelsAndBadFiles)
{
    // The file below is well formed but names Zeplo-G, so the first refusal comes from the model
    // and not from a damaged file.
    CameraRig rig("A");
    TempDir dir;
    const std::vector<uint8_t> image(100, 7);
    const auto bytes = UpdateFileBytes("MODEL Zeplo-G\nFIRMWARE 1.2.3.4 0 100\n", image);
    std::ofstream(dir.file("g.upd"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const std::u16string id = rig.IdOf(0);
    EXPECT_EQ(Pelmora_Update(id.c_str(), Wide(dir.file("g.upd")).c_str(), nullptr, nullptr),
              HrInvalidArg);
    EXPECT_EQ(Pelmora_Update(id.c_str(), Wide(dir.file("missing.upd")).c_str(), nullptr, nullptr),
              HrInvalidArg);
    // Nine bytes, less than the 16-byte digest alone.
    dir.write("short.upd", "too short");
    EXPECT_EQ(Pelmora_Update(id.c_str(), Wide(dir.file("short.upd")).c_str(), nullptr, nullptr),
              HrInvalidArg);
    EXPECT_EQ(Pelmora_Update(nullptr, u"x", nullptr, nullptr), HrPointer);
    Camera h(Pelmora_Open(id.c_str()));
    EXPECT_NE(h.get(), nullptr) << "the camera was closed after the refusal";
}

} // namespace
