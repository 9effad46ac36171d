// Tests of update-file checks and the header text parser.
#include "sdk/device/UpdateFile.h"
#include "sdk/device/UpdateScrambler.h"

#include "UpdateFileBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace pelmora;
using pelmora::testing_support::BuildUpdateFile;
using pelmora::testing_support::Pattern;

// MODEL, FIRMWARE and FPGA lines count as sections, and two of the three are enough; each pairing
// has an accepted case here. Space and colon both separate tokens, and version, offset and length
// are the last three tokens of a four- or six-token line.
TEST(UpdateHeader, ParsesLinesAndCountsSections) {
    struct Case {
        const char* text;
        // Size of the header block plus the payload, which bounds offset and length: 1000 + 976 +
        // 1024 = 3000 just fits in 3000, and 977 does not. 4294966272 + 1024 is exactly 2^32,
        // which would wrap to 0 in 32 bits and seem to fit.
        uint32_t bodyLength;
        bool ok;
    };
    const Case cases[] = {
        {"MODEL Zeplo-A\nFIRMWARE 1.2.3.4 0 100\n", 2000, true},
        // Key, colon, space: an empty token makes five, which stops the parse.
        {"MODEL Zeplo-A\nFIRMWARE: 1.2.3.4 0 100\n", 2000, false},
        {"MODEL Zeplo-A\nFIRMWARE:1.2.3.4 0 100\n", 2000, true},
        {"FIRMWARE x y 1.2.3.4 0 100\nFPGA a b 1.2 100 10\n", 2000, true}, // six-token forms
        {"MODEL Zeplo-A\n", 2000, false},                                  // one section
        {"MODEL Zeplo-A", 2000, false},                                    // one line
        {"model a\nfirmware 1.2.3.4 0 1\n", 2000, true},                   // keys ignore case
        {"FOO bar\nMODEL A\nFPGA 1.2 0 1\n", 2000, true},                  // other keys ignored
        {"FIRMWARE 1.2.3.4 0 1\nMODEL\nFPGA 1.2 0 1\n", 2000, false},      // MODEL alone stops
        {"FIRMWARE 1.2.3.4 0 1\nMPFSPI\nMODEL A\n", 2000, false},          // so does MPFSPI alone
        {"MODEL A\nFIRMWARE 1.2.3 0 1\n", 2000, false},                    // short version
        {"MODEL A\nFPGA 1 0 1\n", 2000, false},
        {"MODEL A\nFIRMWARE 1.2.3.4 0x10 1\n", 2000, false}, // not decimal
        {"MODEL A\nFIRMWARE 1.2.3.4 -1 1\n", 2000, false},
        {"MODEL A\nFIRMWARE 1.2.3.4 10 \n", 2000, true}, // empty length is 0
        // Offset + length + 1024 must fit in the body, computed without wrapping.
        {"MODEL A\nFIRMWARE 1.2.3.4 1000 976\n", 3000, true},
        {"MODEL A\nFIRMWARE 1.2.3.4 1000 977\n", 3000, false},
        {"MODEL A\nFIRMWARE 1.2.3.4 4294967295 4294967295\n", 3000, false},
        {"MODEL A\nFIRMWARE 1.2.3.4 1 4294967296\n", 3000, false},
        {"MODEL A\nFIRMWARE 1.2.3.4 4294966272 0\n", 3000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        UpdateHeader h;
        EXPECT_EQ(ParseUpdateHeader(h, c.text, c.bodyLength), c.ok);
    }
}

// Both sections fit in the 9000 bytes: the firmware needs 16 + 4097 + 1024 = 5137, the FPGA 5000 +
// 300 + 1024 = 6324.
TEST(UpdateHeader, FieldsOfAFullHeader) {
    UpdateHeader h;
    ASSERT_TRUE(ParseUpdateHeader(
        h, "MODEL Zeplo-A Zeplo-B\r\nMPFSPI:1\nFIRMWARE 4.11.2.7 16 4097\nFPGA 3.9 5000 300\n",
        9000));
    ASSERT_EQ(h.models.size(), 2u);
    EXPECT_EQ(h.models[0], "Zeplo-A");
    EXPECT_EQ(h.models[1], "Zeplo-B\r"); // a carriage return is an ordinary character
    EXPECT_TRUE(h.fpgaThroughJtag);
    EXPECT_EQ(h.firmwareVersion[0], 4u);
    EXPECT_EQ(h.firmwareVersion[3], 7u);
    EXPECT_EQ(h.firmwareOffset, 16u);
    EXPECT_EQ(h.firmwareLength, 4097u);
    EXPECT_EQ(h.fpgaVersion[1], 9u);
    EXPECT_EQ(h.fpgaOffset, 5000u);
    EXPECT_EQ(h.fpgaLength, 300u);

    // The space after the colon does not make the header invalid here: the parse succeeds and the
    // flag just stays off.
    UpdateHeader spaced;
    ASSERT_TRUE(ParseUpdateHeader(spaced, "MPFSPI: 1\nMODEL A\nFPGA 1.2 0 1\n", 2000));
    EXPECT_FALSE(spaced.fpgaThroughJtag); // token 2 is the empty one
}

// Model names are compared with case, unlike the header keys, and may be followed by (USB2.0) or
// (USB3.0) but not by (USB1.1).
TEST(UpdateHeader, ModelNameMatchesListedNamesAndLinkSuffixes) {
    UpdateHeader h;
    h.models = {"Zeplo-A", "Zeplo-G"};
    struct Case {
        const char* name;
        bool ok;
    };
    const Case cases[] = {{"Zeplo-A", true},  {"Zeplo-A(USB2.0)", true},  {"Zeplo-G(USB3.0)", true},
                          {"Zeplo-B", false}, {"Zeplo-A(USB1.1)", false}, {"zeplo-a", false}};
    for (const Case& c : cases)
        EXPECT_EQ(UpdateMatchesModel(h, c.name), c.ok) << c.name;
}

TEST(UpdateFile, ChecksDigestSizeAndHeader) {
    const std::string header = "MODEL Zeplo-A\nFIRMWARE 1.0.0.1 0 100\n";
    // The built file has 1140 bytes: 16 of digest, 1024 of header block and 100 of payload,
    // exactly the length the header asks for.
    const std::vector<uint8_t> good = BuildUpdateFile(header, Pattern(100, 3));

    const auto parsed = ParseUpdateFile(good);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->header.firmwareLength, 100u);
    const auto image = parsed->FirmwareImage();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), Pattern(100, 3).begin()));

    // Wrong digest, changed body, cut file, too short a file, header with one section.
    std::vector<uint8_t> badDigest = good;
    badDigest[3] ^= 1;
    std::vector<uint8_t> badBody = good;
    // Byte 1100 lies in the payload, which begins at 16 + 1024 = 1040, so the header text stays
    // valid and the digest has to catch the change.
    badBody[1100] ^= 0x80;
    std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    const std::vector<uint8_t> tooShort = BuildUpdateFile(header, {});
    const std::vector<uint8_t> oneSection = BuildUpdateFile("MODEL Zeplo-A\n", Pattern(100, 3));
    // The payload is one byte shorter than the header asks for: 0 + 100 + 1024 = 1124 against a
    // body of 1123.
    const std::vector<uint8_t> pastEnd = BuildUpdateFile(header, Pattern(99, 3));
    const std::vector<const std::vector<uint8_t>*> bad = {&badDigest, &badBody,    &cut,
                                                          &tooShort,  &oneSection, &pastEnd};
    for (const auto* f : bad)
        EXPECT_FALSE(ParseUpdateFile(*f).has_value()) << f->size();

    // The smallest accepted file: 1041 bytes.
    const std::vector<uint8_t> minimal =
        BuildUpdateFile("MODEL A\nFIRMWARE 1.0.0.1 0 1\n", Pattern(1, 0));
    EXPECT_EQ(minimal.size(), 1041u);
    EXPECT_TRUE(ParseUpdateFile(minimal).has_value());
}

TEST(UpdateFile, HeaderWithoutNulStaysInsideItsBlock) {
    // 1024 header bytes with no NUL; the text must not run into the payload.
    std::string header = "MODEL A\nFIRMWARE 1.0.0.1 0 4\n";
    // The filler leaves no zero byte to end the text. It forms a last line with an unknown key,
    // which the parser ignores.
    header.resize(kUpdateHeaderBytes, '#');
    const auto parsed = ParseUpdateFile(BuildUpdateFile(header, {'M', 'O', 'D', 'E'}));
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed->header.models.size(), 1u);
}

TEST(UpdateFile, ScramblerIsPositionKeyedAndItsOwnInverse) {
    std::vector<uint8_t> zeros(600, 0);
    UpdateScramble(zeros.data(), zeros.size());
    std::vector<uint8_t> tail(zeros.begin() + 300, zeros.end());
    std::vector<uint8_t> again(600, 0);
    UpdateScramble(again.data(), again.size());
    EXPECT_EQ(zeros, again);
    // The input was the same in both halves, so a difference can only come from the position; a
    // pattern whose period divides 300 would fail here.
    EXPECT_NE(std::vector<uint8_t>(zeros.begin(), zeros.begin() + 300), tail);
    UpdateScramble(again.data(), again.size());
    EXPECT_EQ(again, std::vector<uint8_t>(600, 0));
}

TEST(UpdateFile, ReadsFromDisk) {
    const auto dir = std::filesystem::temp_directory_path() / "pel_update_test";
    std::filesystem::create_directories(dir);
    const auto path = dir / "fw.bin";
    const std::vector<uint8_t> file =
        BuildUpdateFile("MODEL Zeplo-A\nFIRMWARE 1.0.0.1 0 10\n", Pattern(10, 1));
    {
        // The stream has its own block so that its destructor flushes and closes the file before
        // ReadUpdateFile opens it. Binary mode keeps newline bytes from being translated on
        // Windows.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()),
                  static_cast<std::streamsize>(file.size()));
    }
    EXPECT_TRUE(ReadUpdateFile(path.string()).has_value());
    EXPECT_FALSE(ReadUpdateFile((dir / "missing.bin").string()).has_value());
    // The checks above are EXPECT, which lets the test go on, so the folder is removed even when
    // one of them fails.
    std::filesystem::remove_all(dir);
}
