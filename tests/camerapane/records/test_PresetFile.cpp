// Preset files: hand-made images of the current and older layouts, checked with zlib's CRC-32.
#include "camerapane/records/PresetFile.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>

namespace {

using Bytes = std::vector<uint8_t>;

// Builds preset files byte by byte and compares them with what the reader and the writer make of
// them. A file is a 16-byte signature, a zero-padded UTF-16 model name, whole records and a CRC-32
// over everything before it. The signature decides both the size of the name field, 128 bytes now
// and 64 in the older layouts, and the record size; older records are converted to the current 480
// bytes. A refused file must leave the caller's list as it was, while an accepted one replaces it.
const Bytes CurrentSig = {0xf3, 0xea, 0x1c, 0x26, 0x57, 0x0d, 0x15, 0x4e,
                          0xab, 0xa1, 0x83, 0x8b, 0x13, 0x71, 0x9c, 0xd1};

// Lowest byte first whatever the host's byte order, as the file format wants it.
void AppendU32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

uint32_t ZlibCrc(const Bytes& b)
{
    return uint32_t(crc32(0L, b.data(), uInt(b.size())));
}

// Signature, model name in a field of fieldBytes, the records, CRC-32 of all that.
Bytes MakeFile(const Bytes& signature, std::u16string_view model, size_t fieldBytes,
               const std::vector<Bytes>& records)
{
    Bytes b = signature;
    // The zero fill supplies the name's terminator and padding, so the model must be shorter than
    // fieldBytes / 2 characters; a longer one would write past the field.
    Bytes field(fieldBytes, 0);
    for (size_t i = 0; i < model.size(); ++i) {
        field[2 * i] = uint8_t(model[i]);
        field[2 * i + 1] = uint8_t(model[i] >> 8);
    }
    b.insert(b.end(), field.begin(), field.end());
    for (const Bytes& r : records)
        b.insert(b.end(), r.begin(), r.end());
    // The CRC is taken before it is appended and so does not cover itself.
    AppendU32(b, ZlibCrc(b));
    return b;
}

// Steps of 7 modulo 250 give values 1 to 250 that repeat only after 250 bytes. Seed 3 starts 4,
// 11, 18. A byte copied from a wrong offset nearby therefore has a different value.
Bytes Pattern(size_t size, uint8_t seed)
{
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = uint8_t(1 + (i * 7 + seed) % 250); // never zero, so copied bytes are told apart
    return b;
}

// The first three fields of a GUID are stored lowest byte first and the last eight bytes in the
// order written. The list d must hold eight bytes to make the 16 of a signature.
Bytes GuidBytes(uint32_t a, uint16_t b, uint16_t c, std::initializer_list<uint8_t> d)
{
    Bytes g;
    AppendU32(g, a);
    g.push_back(uint8_t(b));
    g.push_back(uint8_t(b >> 8));
    g.push_back(uint8_t(c));
    g.push_back(uint8_t(c >> 8));
    g.insert(g.end(), d);
    return g;
}

uint32_t U32At(const PresetRecord& r, size_t at)
{
    uint32_t v;
    // Copied because a byte offset into the record need not suit a uint32_t pointer. The value
    // comes out in host order, so the expected numbers assume a little-endian machine.
    std::memcpy(&v, r.bytes.data() + at, 4);
    return v;
}

int Parse(const Bytes& file, std::u16string_view model, std::vector<PresetRecord>& list)
{
    return ParsePresetFile(std::span(file.data(), file.size()), model, list);
}

} // namespace

TEST(PresetFile, CrcIsTheStandardOne)
{
    const Bytes check = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // The published check value of CRC-32 for the text 123456789.
    EXPECT_EQ(PresetCrc32(std::span(check.data(), check.size())), 0xCBF43926u);
}

TEST(PresetFile, CurrentLayoutReadsRecordsUnchanged)
{
    const Bytes a = Pattern(480, 3), b = Pattern(480, 9);
    const Bytes file = MakeFile(CurrentSig, u"Zeplo-A", 128, {a, b});
    // The frame is 16 + 128 + 4 = 148 bytes, and two records of 480 add 960.
    ASSERT_EQ(file.size(), 148u + 960u);
    std::vector<PresetRecord> list;
    ASSERT_EQ(Parse(file, u"Zeplo-A", list), 0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), list[0].bytes.begin()));
    EXPECT_TRUE(std::equal(b.begin(), b.end(), list[1].bytes.begin()));
}

TEST(PresetFile, WriterProducesTheCurrentLayout)
{
    PresetRecord r;
    const Bytes a = Pattern(480, 5);
    std::copy(a.begin(), a.end(), r.bytes.begin());
    const std::vector<uint8_t> image = BuildPresetFile(u"Zeplo-A", {r});
    // Comparing whole images also covers the padding after the name and the trailing CRC.
    EXPECT_EQ(image, MakeFile(CurrentSig, u"Zeplo-A", 128, {a}));
    // An empty list is a 148-byte file.
    EXPECT_EQ(BuildPresetFile(u"Zeplo-A", {}), MakeFile(CurrentSig, u"Zeplo-A", 128, {}));
}

TEST(PresetFile, EmptyFilesOfBothFrames)
{
    // The list starts with records in it, so the test shows that a valid file without records
    // empties it.
    std::vector<PresetRecord> list(3);
    EXPECT_EQ(Parse(MakeFile(CurrentSig, u"M", 128, {}), u"M", list), 0);
    EXPECT_TRUE(list.empty());
    const Bytes old =
        GuidBytes(0x475E4FBF, 0x291B, 0x451C, {0x8A, 0xF3, 0xBC, 0x4F, 0x26, 0xAD, 0xAF, 0xA8});
    list.resize(2);
    const Bytes file = MakeFile(old, u"M", 64, {});
    // The older frame is 16 + 64 + 4 = 84 bytes.
    ASSERT_EQ(file.size(), 84u);
    EXPECT_EQ(Parse(file, u"M", list), 0);
    EXPECT_TRUE(list.empty());
}

TEST(PresetFile, DamagedFilesAreRefusedAndLeaveTheList)
{
    const Bytes good = MakeFile(CurrentSig, u"Zeplo-A", 128, {Pattern(480, 1)});
    struct Case {
        const char* what;
        Bytes file;
        int expected;
    };
    std::vector<Case> cases;
    // Lengths around both frames: 84 would be a complete empty file of an older layout, but this
    // signature asks for 148, so even 147 is too short.
    for (size_t len : {size_t(0), size_t(83), size_t(84), size_t(100), size_t(147)}) {
        Bytes b = good;
        b.resize(len);
        cases.push_back({"short", b, PresetError::FileFormat});
    }
    {
        Bytes b = good;
        // Records begin at 16 + 128 = 144, so this flips a bit in byte 17 of the first record and
        // the stored CRC no longer matches.
        b[144 + 17] ^= 1;
        cases.push_back({"record byte", b, PresetError::FileFormat});
    }
    {
        Bytes b = good;
        b.back() ^= 0x80;
        cases.push_back({"trailer", b, PresetError::FileFormat});
    }
    {
        Bytes b = good;
        b[3] ^= 1;
        cases.push_back({"signature", b, PresetError::FileFormat});
    }
    {
        Bytes b = good;
        // Placed before the four CRC bytes, the extra zero makes the body 481 bytes, which is not
        // a multiple of 480.
        b.insert(b.end() - 4, 0);
        cases.push_back({"not whole records", b, PresetError::FileFormat});
    }
    {
        // A model name without a terminator in its first 64 characters.
        Bytes b = good;
        // Only the low byte of each UTF-16 unit is written. The high bytes are already zero, so
        // all 64 units of the field become the letter A and none is left as a terminator.
        for (size_t i = 16; i < 144; i += 2)
            b[i] = 'A';
        cases.push_back({"unterminated model", b, PresetError::FileFormat});
    }
    {
        // Another model is reported even though the records are damaged as well.
        Bytes b = MakeFile(CurrentSig, u"Other", 128, {Pattern(480, 1)});
        // Byte 200 lies in the first record, so the CRC is wrong too. Getting OtherProduct shows
        // that the model is compared before the CRC is checked.
        b[200] ^= 1;
        cases.push_back({"other model first", b, PresetError::OtherProduct});
    }
    for (const Case& c : cases) {
        // Two records, one of them named, show up both a cleared list and one that was partly
        // overwritten.
        std::vector<PresetRecord> list(2);
        list[0].setName(u"kept");
        EXPECT_EQ(Parse(c.file, u"Zeplo-A", list), c.expected) << c.what << " " << c.file.size();
        ASSERT_EQ(list.size(), 2u) << c.what;
        EXPECT_EQ(list[0].name(), u"kept") << c.what;
    }
}

TEST(PresetFile, ModelComparison)
{
    // The suffixes are ranked: if the names differ in the USB part as well as after the @,
    // OtherUsb is reported. A USB part on one side only also counts as a difference. If the names
    // still differ without their suffixes, the result is OtherProduct.
    struct Case {
        std::u16string file, camera;
        int expected;
    } cases[] = {
        {u"Zeplo-A", u"Zeplo-A", 0},
        {u"Zeplo-A@WBRGB", u"Zeplo-A", PresetError::OtherMode},
        {u"Zeplo-A", u"Zeplo-A@WBRGB", PresetError::OtherMode},
        {u"Zeplo-A(USB2.0)", u"Zeplo-A(USB3.0)", PresetError::OtherUsb},
        {u"Zeplo-A(USB2.0)@WBRGB", u"Zeplo-A(USB3.0)", PresetError::OtherUsb},
        {u"Zeplo-A(USB3.0)", u"Zeplo-A", PresetError::OtherUsb},
        {u"Zeplo-A", u"Zeplo-B", PresetError::OtherProduct},
        {u"@WBRGB", u"", PresetError::OtherProduct}, // only a suffix: nothing is removed
        {u"(USB2.0)", u"(USB3.0)", PresetError::OtherProduct},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComparePresetModel(c.file, c.camera), c.expected)
            << QString::fromStdU16String(c.file).toStdString() << " / "
            << QString::fromStdU16String(c.camera).toStdString();
    }
    // The reader reports the model before anything else.
    std::vector<PresetRecord> list;
    EXPECT_EQ(Parse(MakeFile(CurrentSig, u"Zeplo-A@WBRGB", 128, {}), u"Zeplo-A", list),
              PresetError::OtherMode);
}

// Each older layout: signature, record size, and spot checks of the converted record, written
// as (target byte, source byte) pairs and fixed values read off the conversion table.
TEST(PresetFile, OlderLayoutsAreConverted)
{
    struct Copy {
        size_t to, from;
    };
    // The zero list names target bytes that the older layout has no source for, mostly at the
    // edges of such gaps, where a copy one byte too long would show.
    struct Case {
        Bytes signature;
        size_t size;
        std::vector<Copy> copied;
        std::vector<size_t> zero;
        bool policyDefaults; // T[400] = 1, T[408..411] = 5
        bool allDefaults;    // and T[421] = 1, T[436..439] = 350000, T[440..443] = 500
    };
    // Fields keep their order but move as the record grew. In the 376-byte layout, source bytes
    // 368 to 370 land at 416 to 418, a shift of 48, and the gap in between is filled with zeros
    // and defaults. Sizes 400, 456 and 464 occur twice, so the reader cannot tell the layouts
    // apart by record size and has to go by the signature.
    const std::vector<Case> cases = {
        {GuidBytes(0x46DF005E, 0x5A10, 0x496D, {0xA8, 0xDB, 0x3D, 0x6E, 0xDC, 0x00, 0x74, 0x2D}),
         376,
         {{0, 0}, {367, 367}, {416, 368}, {418, 370}},
         {368, 419, 424},
         true,
         true},
        {GuidBytes(0xB510FC6A, 0xD235, 0x45E2, {0x85, 0xE4, 0xE5, 0xE5, 0xEB, 0x39, 0x7F, 0x15}),
         384,
         {{375, 375}, {416, 376}, {418, 378}},
         {376, 419},
         true,
         true},
        {GuidBytes(0xF3EA2626, 0x2CA5, 0x4100, {0x88, 0xB4, 0x05, 0x33, 0x9A, 0xCA, 0x7D, 0x57}),
         392,
         {{375, 375}, {416, 376}, {420, 380}, {424, 384}, {427, 387}},
         {376, 422, 428},
         true,
         true},
        {GuidBytes(0xDAA4FF31, 0xF63F, 0x4BD8, {0x80, 0x3F, 0x0A, 0xDD, 0xB3, 0x09, 0x14, 0x16}),
         400,
         {{416, 376}, {420, 380}, {424, 384}, {435, 395}},
         {422, 423},
         true,
         true},
        {GuidBytes(0x33A78603, 0x4F01, 0x4753, {0x8C, 0xFF, 0x79, 0x82, 0xB7, 0x93, 0xB1, 0xAF}),
         400,
         {{416, 376}, {422, 382}, {423, 383}, {435, 395}},
         {},
         true,
         true},
        {GuidBytes(0x7B7DF5C5, 0xD0F3, 0x4E55, {0xBB, 0x74, 0xB8, 0xAD, 0x97, 0xEE, 0xB2, 0x88}),
         416,
         {{391, 391}, {416, 392}, {420, 396}, {422, 398}, {424, 400}, {435, 411}},
         {392, 399},
         true,
         true},
        {GuidBytes(0xAE84A8CD, 0x517A, 0x4012, {0x85, 0x12, 0x80, 0xE7, 0xCA, 0xA4, 0x32, 0x25}),
         432,
         {{399, 399}, {416, 400}, {423, 407}, {424, 408}, {443, 427}},
         {444},
         true,
         false},
        {GuidBytes(0x958DEC2A, 0x2D7C, 0x4D85, {0xB4, 0xB5, 0xB7, 0x01, 0xCB, 0xC1, 0x45, 0x5D}),
         440,
         {{407, 407}, {416, 408}, {424, 416}, {443, 435}},
         {444},
         true,
         false},
        {GuidBytes(0xFFADEB38, 0x63A4, 0x4D38, {0x89, 0x14, 0x1D, 0xBD, 0x46, 0x9D, 0x32, 0xCB}),
         448,
         {{443, 443}, {401, 401}},
         {444, 447},
         true,
         false},
        {GuidBytes(0xE921124D, 0xDB59, 0x4BF4, {0x80, 0x73, 0x3B, 0x83, 0x45, 0xAF, 0x01, 0x56}),
         456,
         {{443, 443}, {449, 449}},
         {444, 448, 450},
         true,
         false},
        {GuidBytes(0x475E4FBF, 0x291B, 0x451C, {0x8A, 0xF3, 0xBC, 0x4F, 0x26, 0xAD, 0xAF, 0xA8}),
         456,
         {{400, 400}, {408, 408}, {455, 455}},
         {456, 479},
         false,
         false},
        {GuidBytes(0xC64206B8, 0x1DE1, 0x4B4E, {0x9A, 0x24, 0x28, 0xD5, 0xF7, 0x35, 0xC0, 0x4B}),
         464,
         {{400, 400}, {463, 463}},
         {464},
         false,
         false},
        {GuidBytes(0xE62EB917, 0x504C, 0x4A6F, {0xB9, 0x23, 0xC1, 0x22, 0x6C, 0xCD, 0x06, 0x58}),
         464,
         {{0, 0}, {463, 463}},
         {464, 479},
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // With seeds 11 and 40 the two records differ at every offset, so reading the second one
        // with a wrong stride, or the first one twice, fails.
        const Bytes s0 = Pattern(c.size, 11), s1 = Pattern(c.size, 40);
        const Bytes file = MakeFile(c.signature, u"Zeplo-A", 64, {s0, s1});
        ASSERT_EQ(file.size(), 84 + 2 * c.size);
        std::vector<PresetRecord> list;
        ASSERT_EQ(Parse(file, u"Zeplo-A", list), 0);
        ASSERT_EQ(list.size(), 2u);
        for (int k = 0; k < 2; ++k) {
            const Bytes& s = k ? s1 : s0;
            const PresetRecord& t = list[k];
            for (const Copy& cp : c.copied)
                EXPECT_EQ(t.bytes[cp.to], s[cp.from]) << "T[" << cp.to << "]";
            for (size_t z : c.zero)
                EXPECT_EQ(t.bytes[z], 0) << "T[" << z << "]";
            // These fields came later than most older layouts, so the converter has to fill in
            // working values instead of leaving zeros. The layouts with the flag off carry their
            // own bytes here, as their copy pairs for 400 and 408 show.
            if (c.policyDefaults) {
                EXPECT_EQ(t.bytes[400], 1);
                EXPECT_EQ(U32At(t, 408), 5u);
            }
            if (c.allDefaults) {
                EXPECT_EQ(t.bytes[421], 1);
                EXPECT_EQ(U32At(t, 436), 350000u);
                EXPECT_EQ(U32At(t, 440), 500u);
            }
        }
        // A record size that does not divide the body is refused.
        Bytes odd = file;
        // Takes off the old CRC, so that the extra byte on the next line goes into the records.
        odd.resize(odd.size() - 4);
        odd.insert(odd.end() - 1, 0);
        Bytes crc;
        // The CRC is computed anew over the longer body. It matches, which leaves the length of 2
        // * size + 1 as the reason for the refusal.
        AppendU32(crc, ZlibCrc(odd));
        odd.insert(odd.end(), crc.begin(), crc.end());
        EXPECT_EQ(Parse(odd, u"Zeplo-A", list), PresetError::FileFormat);
    }
}

TEST(PresetFile, FilesOnDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("a.pgt");
    PresetRecord r;
    r.setName(u"Night");
    ASSERT_EQ(WritePresetFile(path, u"Zeplo-A", {r}), 0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray disk = f.readAll();
    EXPECT_EQ(disk.size(), 148 + 480);
    std::vector<PresetRecord> list;
    EXPECT_EQ(ReadPresetFile(path, u"Zeplo-A", list), 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name(), u"Night");
    EXPECT_EQ(ReadPresetFile(dir.filePath("missing.pgt"), u"Zeplo-A", list), PresetError::OpenFile);
    // The writer does not create missing folders; it reports the failed open.
    EXPECT_EQ(WritePresetFile(dir.filePath("no/such/folder/a.pgt"), u"Zeplo-A", {r}),
              PresetError::OpenFile);
    QFile empty(dir.filePath("empty.pgt"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    // Closing leaves a file of zero bytes on disk. It can be opened, so the reader must report its
    // format, not a failed open.
    empty.close();
    EXPECT_EQ(ReadPresetFile(empty.fileName(), u"Zeplo-A", list), PresetError::FileFormat);
}

TEST(PresetFile, RecordNameIsCutAt127Characters)
{
    PresetRecord r;
    r.setName(std::u16string(200, u'x'));
    // The name field is 256 bytes, or 128 UTF-16 units. 127 characters fill bytes 0 to 253, and
    // the last unit at 254 and 255 is kept for the terminator.
    EXPECT_EQ(r.name().size(), 127u);
    EXPECT_EQ(r.bytes[254], 0);
    EXPECT_EQ(r.bytes[255], 0);
    EXPECT_STREQ(PresetErrorMessageKey(-6), "ids_errmsgproduct");
    EXPECT_STREQ(PresetErrorMessageKey(-1), "ids_errgeneric");
    // A code without a message of its own falls back to the generic text, the same as -1.
    EXPECT_STREQ(PresetErrorMessageKey(-99), "ids_errgeneric");
}
