// Tests of the flat-field and dark-field files: layout, checks on import, safe replacement.
#include "sdk/pipeline/FieldCorrectionFile.h"

#include "sdk/pipeline/FieldCorrection.h"

#include "PipelineCamera.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace pel;
using pelmora::HrFail;
using pelmora::HrFalse;
using pelmora::HrInvalidArg;
using pelmora::HrOk;
using pelmora::HrPending;
using pelmora::HrUnexpected;
using pipeline_test::Camera;
namespace fs = std::filesystem;

namespace {

// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND).
constexpr pelmora::HRESULT kNotFound = static_cast<pelmora::HRESULT>(0x80070002u);

// A private temporary folder for one test, removed with all its contents when the test ends, so
// tests can count directory entries without seeing each other's files.
class Folder {
public:
    Folder()
    {
        // mkdtemp replaces the X characters in place, so it needs a writable string and not a
        // literal; afterwards tmpl holds the real name. On failure it returns null and the path
        // stays empty.
        std::string tmpl = (fs::temp_directory_path() / "pelfield-XXXXXX").string();
        path_ = mkdtemp(tmpl.data()) ? tmpl : std::string();
    }
    ~Folder()
    {
        // The overload with an error code reports a failed removal in ec instead of throwing a
        // filesystem_error, which would end the program if it left a destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    fs::path operator/(const char* name) const { return path_ / name; }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Widens a path for the import and export calls, which take UTF-16. Where a test writes
// Wide(...).c_str() as an argument, the temporary string lives until the whole call has finished.
std::u16string Wide(const fs::path& p)
{
    const std::string s = p.string();
    return std::u16string(s.begin(), s.end()); // temporary folders have ASCII names
}

// Reads a file byte for byte; the stream-buffer iterator skips no whitespace. A file that cannot
// be opened gives an empty vector.
std::vector<uint8_t> Bytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A pipeline holding a flat-field and a dark-field result for w x h.
template <typename S> std::unique_ptr<PL<S>> WithResults(Camera& cam, int32_t w, int32_t h)
{
    auto pl = cam.New<S>();
    // Each colour is even over the frame, so although the three levels differ all gains come out
    // as 4096. The dark field is a flat 3, which makes its bytes easy to recognise in a file.
    const auto flat = pipeline_test::Mosaic<S>(w, h, 100, 120, 80);
    // A capture has to be asked for before its frame is handed in. No count is set, so one frame
    // completes each of the two results.
    PL_FieldOnce(pl.get(), FieldKind::Flat);
    PL_CaptureFlatFieldBayer(pl.get(), flat.data(), w, h, 1);
    std::vector<S> dark(static_cast<std::size_t>(w) * h, 3);
    PL_FieldOnce(pl.get(), FieldKind::Dark);
    PL_AccumulateDarkField(pl.get(), dark.data(), w, h, 1);
    return pl;
}

TEST(FieldFiles, LayoutAndSizes)
{
    Folder dir;
    Camera cam(640, 480);
    auto pl = WithResults<uint8_t>(cam, 640, 480);
    EXPECT_EQ(PL_DfcExport(pl.get(), Wide(dir / "a.dfc").c_str(), 640, 480), HrOk);
    EXPECT_EQ(PL_FfcExport(pl.get(), Wide(dir / "a.ffc").c_str(), 640, 480), HrOk);
    const auto dfc = Bytes(dir / "a.dfc");
    const auto ffc = Bytes(dir / "a.ffc");
    // The header takes 25 bytes: a 16-byte signature, width and height of 4 bytes each, and 1 byte
    // for the bit depth. The dark field adds one byte per 8-bit pixel, the flat field a 4-byte
    // gain.
    EXPECT_EQ(dfc.size(), 25u + 640 * 480);
    EXPECT_EQ(ffc.size(), 25u + 4 * 640 * 480);
    // The signatures are spelled out here, so the test fails if the writer ever changes them and
    // files already saved would stop loading.
    const uint8_t flatSig[16] = {0x16, 0x97, 0x9B, 0x49, 0x41, 0xA2, 0xE8, 0x4E,
                                 0xB1, 0x9F, 0x9F, 0xB4, 0xE9, 0x0F, 0xE5, 0x17};
    const uint8_t darkSig[16] = {0x6C, 0x6A, 0x0A, 0xF6, 0x15, 0x51, 0xA8, 0x4E,
                                 0x9D, 0xB0, 0x30, 0x1F, 0x74, 0xBE, 0xBE, 0x7F};
    EXPECT_EQ(std::memcmp(ffc.data(), flatSig, 16), 0);
    EXPECT_EQ(std::memcmp(dfc.data(), darkSig, 16), 0);
    // Sizes are stored low byte first: 0x80 + 2 x 256 = 640 and 0xE0 + 1 x 256 = 480.
    const uint8_t header[9] = {0x80, 0x02, 0, 0, 0xE0, 0x01, 0, 0, 8}; // 640, 480, 8 bits
    EXPECT_EQ(std::memcmp(dfc.data() + 16, header, 9), 0);
    EXPECT_EQ(dfc[25], 3);
    // The gains begin at offset 25, which is not a multiple of 4, so the value is copied out
    // rather than read through a uint32_t pointer.
    uint32_t gain;
    std::memcpy(&gain, ffc.data() + 25, 4);
    EXPECT_EQ(gain, 4096u);
    int entries = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        EXPECT_TRUE(e.path().extension() == ".dfc" || e.path().extension() == ".ffc");
        ++entries;
    }
    EXPECT_EQ(entries, 2) << "no temporary file is left behind";
}

TEST(FieldFiles, ExportNeedsAResultOfThatSize)
{
    Folder dir;
    Camera cam(16, 16);
    auto pl = cam.New<uint8_t>();
    // Without a result the export must fail before it creates anything at the target path.
    EXPECT_EQ(PL_FfcExport(pl.get(), Wide(dir / "x.ffc").c_str(), 16, 16), HrUnexpected);
    EXPECT_FALSE(fs::exists(dir / "x.ffc"));
    auto full = WithResults<uint8_t>(cam, 16, 16);
    // A result exists, but for 16 x 16; the size passed in has to agree with it.
    EXPECT_EQ(PL_FfcExport(full.get(), Wide(dir / "x.ffc").c_str(), 8, 8), HrUnexpected);
    EXPECT_EQ(PL_FfcExport<uint8_t>(nullptr, Wide(dir / "x.ffc").c_str(), 16, 16), HrUnexpected);
}

TEST(FieldFiles, ExportWaitsForTheCaptureAskedFor)
{
    // A capture of two frames on top of a present result: until its last frame the export says
    // it is pending, and neither the old result nor a half sum is written.
    Folder dir;
    Camera cam(16, 16);
    auto pl = WithResults<uint8_t>(cam, 16, 16);
    const auto ffc = Wide(dir / "f.ffc");
    const auto dfc = Wide(dir / "d.dfc");
    const auto flat = pipeline_test::Mosaic<uint8_t>(16, 16, 100, 120, 80);
    const std::vector<uint8_t> dark(16 * 16, 3);
    // Setting the count leaves the present results in place and starts nothing; the PL_FieldOnce
    // calls below start the captures.
    ASSERT_EQ(PL_SetFieldStatus(pl.get(), FieldKind::Flat, int32_t(0xFF000002u)), HrOk);
    ASSERT_EQ(PL_SetFieldStatus(pl.get(), FieldKind::Dark, int32_t(0xFF000002u)), HrOk);
    ASSERT_EQ(PL_FieldOnce(pl.get(), FieldKind::Flat), HrOk);
    ASSERT_EQ(PL_FieldOnce(pl.get(), FieldKind::Dark), HrOk);
    // Each turn exports first and feeds a frame afterwards, so the export is tried with none and
    // then with one of the two frames taken. The second frame completes both captures, and the
    // same calls succeed after the loop.
    for (int frame = 0; frame < 2; ++frame) {
        EXPECT_EQ(PL_FfcExport(pl.get(), ffc.c_str(), 16, 16), HrPending) << frame;
        EXPECT_EQ(PL_DfcExport(pl.get(), dfc.c_str(), 16, 16), HrPending) << frame;
        EXPECT_FALSE(fs::exists(dir / "f.ffc") || fs::exists(dir / "d.dfc")) << frame;
        PL_CaptureFlatFieldBayer(pl.get(), flat.data(), 16, 16, 1);
        PL_AccumulateDarkField(pl.get(), dark.data(), 16, 16, 1);
    }
    EXPECT_EQ(PL_FfcExport(pl.get(), ffc.c_str(), 16, 16), HrOk);
    EXPECT_EQ(PL_DfcExport(pl.get(), dfc.c_str(), 16, 16), HrOk);
}

TEST(FieldFiles, ImportChecksEverything)
{
    Folder dir;
    Camera cam(16, 16);
    auto pl = WithResults<uint8_t>(cam, 16, 16);
    const auto ffc = Wide(dir / "f.ffc");
    const auto dfc = Wide(dir / "d.dfc");
    ASSERT_EQ(PL_FfcExport(pl.get(), ffc.c_str(), 16, 16), HrOk);
    ASSERT_EQ(PL_DfcExport(pl.get(), dfc.c_str(), 16, 16), HrOk);

    int events = 0;
    pl->callbacks.context = &events;
    pl->callbacks.onFfcEvent = [](void* c) { ++*static_cast<int*>(c); };
    // The file holds the very table already in use, so there is nothing to load: the answer is
    // HrFalse and no event is raised.
    EXPECT_EQ(PL_FfcImport(pl.get(), ffc.c_str(), 16, 16), HrFalse);
    EXPECT_EQ(events, 0);
    PL_SetFieldStatus(pl.get(), FieldKind::Flat, -1);
    // The clear just before raises an event of its own, so the counter is reset to count the
    // import alone.
    events = 0;
    EXPECT_EQ(PL_FfcImport(pl.get(), ffc.c_str(), 16, 16), HrOk);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(pl->ffcReady, 1);
    EXPECT_EQ(pl->ffcEnabled, 0) << "import never switches the correction on";

    EXPECT_EQ(PL_FfcImport(pl.get(), ffc.c_str(), 16, 8), HrInvalidArg) << "other frame size";
    EXPECT_EQ(PL_DfcImport(pl.get(), ffc.c_str(), 16, 16), HrFail) << "flat file as dark";
    EXPECT_EQ(PL_FfcImport(pl.get(), Wide(dir / "none").c_str(), 16, 16), kNotFound);
    // A missing folder gives the same code as a missing file.
    EXPECT_EQ(PL_DfcImport(pl.get(), Wide(dir / "no-folder/none").c_str(), 16, 16), kNotFound);
    Camera deep(16, 16);
    deep.Deep12();
    auto pl16 = WithResults<uint16_t>(deep, 16, 16);
    // The two failure codes differ in meaning. HrInvalidArg is for a sound file made for another
    // size or bit depth, HrFail for one that is damaged or of the wrong kind.
    EXPECT_EQ(PL_DfcImport(pl16.get(), dfc.c_str(), 16, 16), HrInvalidArg) << "8-bit file";
    const auto dfc16 = Wide(dir / "d16.dfc");
    ASSERT_EQ(PL_DfcExport(pl16.get(), dfc16.c_str(), 16, 16), HrOk);
    // Deep samples take two bytes each, so the file has 25 + 512 = 537 bytes.
    EXPECT_EQ(Bytes(dir / "d16.dfc").size(), 25u + 2 * 16 * 16);
    EXPECT_EQ(PL_DfcImport(pl.get(), dfc16.c_str(), 16, 16), HrInvalidArg) << "12-bit file";

    pl->pixelFormatIndex = 12;
    // The file does not exist, yet the answer is not the not-found code: the pixel format is
    // refused before the file is looked for.
    EXPECT_EQ(PL_FfcImport(pl.get(), Wide(dir / "none").c_str(), 16, 16), HrUnexpected);
}

TEST(FieldFiles, ShortFileLeavesThePreviousTable)
{
    Folder dir;
    Camera cam(16, 16);
    auto pl = WithResults<uint8_t>(cam, 16, 16);
    const auto before = pl->dfcFrame;
    const auto path = dir / "short.dfc";
    ASSERT_EQ(PL_DfcExport(pl.get(), Wide(path).c_str(), 16, 16), HrOk);
    auto bytes = Bytes(path);
    // The payload is changed from 3 to 77 so that even a partly loaded table would differ from the
    // saved copy. The header stays valid, and only the missing last byte gives the file away.
    std::fill(bytes.begin() + 25, bytes.end(), 77);
    bytes.resize(bytes.size() - 1);
    // The stream is a temporary, destroyed at the end of this statement, so the bytes are flushed
    // and the file closed before the import opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(PL_DfcImport(pl.get(), Wide(path).c_str(), 16, 16), HrFail);
    EXPECT_EQ(pl->dfcFrame, before);
    EXPECT_EQ(pl->dfcReady, 1);
}

// Bytes that are no correction file at all (as random as a disk gone bad) are damaged, not a
// file made for another frame; the table in use stays.
TEST(FieldFiles, RandomBytesAreDamaged)
{
    Folder dir;
    Camera cam(16, 16);
    auto pl = WithResults<uint8_t>(cam, 16, 16);
    const auto before = pl->dfcFrame;
    const auto path = dir / "random.dfc";
    // Exactly the length of an 8-bit 16 x 16 dark file, 281 bytes, so the size alone cannot reject
    // it.
    std::vector<uint8_t> bytes(25 + 16 * 16);
    // The start value must not be zero, because xorshift maps zero to zero and every byte would be
    // the same.
    uint32_t x = 2463534242u; // xorshift: the same bytes every run
    for (uint8_t& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = uint8_t(x);
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(PL_DfcImport(pl.get(), Wide(path).c_str(), 16, 16), HrFail);
    EXPECT_EQ(PL_FfcImport(pl.get(), Wide(path).c_str(), 16, 16), HrFail);
    EXPECT_EQ(pl->dfcFrame, before);
}

TEST(FieldFiles, ThreePlanesForRgbFormats)
{
    Folder dir;
    Camera cam(4, 2);
    auto pl = cam.New<uint8_t>();
    // Chosen before the capture and the export, because this format makes the file hold three
    // planes instead of one.
    pl->pixelFormatIndex = 5;
    std::vector<uint8_t> rgb(Stride8(4, 3) * 2, 30);
    PL_FieldOnce(pl.get(), FieldKind::Dark);
    PL_AccumulateDarkFieldRgb(pl.get(), rgb.data(), 4, 2);
    const auto path = dir / "rgb.dfc";
    ASSERT_EQ(PL_DfcExport(pl.get(), Wide(path).c_str(), 4, 2), HrOk);
    // Each plane holds 4 x 2 = 8 bytes without row padding, whatever stride the captured frame
    // had.
    EXPECT_EQ(Bytes(path).size(), 25u + 3 * 8);
    // Clearing first makes the import really load the file; with the same table still present it
    // would answer HrFalse.
    PL_SetFieldStatus(pl.get(), FieldKind::Dark, -1);
    EXPECT_EQ(PL_DfcImport(pl.get(), Wide(path).c_str(), 4, 2), HrOk);
    EXPECT_EQ(pl->dfcFrameB, std::vector<uint8_t>(8, 30));
}

TEST(FieldFiles, FailedWriteLeavesTheOldFileAndNoTemporary)
{
    Folder dir;
    Camera cam(8, 8);
    auto pl = WithResults<uint8_t>(cam, 8, 8);
    // The target is a folder: the finished temporary file cannot take its place.
    fs::create_directory(dir / "busy.ffc");
    EXPECT_EQ(PL_FfcExport(pl.get(), Wide(dir / "busy.ffc").c_str(), 8, 8), HrFail);
    EXPECT_TRUE(fs::is_directory(dir / "busy.ffc"));
    // Only the folder named busy.ffc may remain, so a temporary file left after the failed
    // replacement would make the count 2.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
    // A target whose parent folder does not exist is reported as a bad argument, unlike the
    // replacement that failed above.
    EXPECT_EQ(PL_FfcExport(pl.get(), Wide(dir / "no/such/folder.ffc").c_str(), 8, 8), HrInvalidArg);
}

} // namespace
