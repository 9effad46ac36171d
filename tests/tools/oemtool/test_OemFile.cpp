// OEM file: deciphering with the public key, padding checks, document rules.
#include "app/OemConfig.h"
#include "tools/oemtool/OemCipher.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <random>

namespace {

// One key pair for the whole program: generation is the slow part.
class OemKey : public ::testing::Environment {
public:
    // The key functions return an error text, so an empty string means success. The public half is
    // read back from the private key file, and its size is checked before the bytes are copied
    // over the record.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        privateKey = (dir.path() + "/oem.pem").toStdString();
        ASSERT_EQ(GenerateOemKey(privateKey), "");
        std::vector<uint8_t> bytes;
        ASSERT_EQ(LoadPublicKeyRecord(privateKey, bytes), "");
        ASSERT_EQ(bytes.size(), sizeof(OemKeyRecord));
        std::memcpy(&record, bytes.data(), sizeof record);
    }
    // Removes the folder, with the key and all files written by the tests, when the environment
    // object is destroyed.
    QTemporaryDir dir;
    std::string privateKey;
    OemKeyRecord record{};
};
// GoogleTest takes ownership of the object and hands back the same pointer. SetUp runs when the
// tests are started, not here, so the key fields may be used in test bodies but not while statics
// are initialised.
OemKey* key = static_cast<OemKey*>(::testing::AddGlobalTestEnvironment(new OemKey));

QByteArray Encipher(const QByteArray& xml)
{
    std::vector<uint8_t> cipher;
    EXPECT_EQ(EncipherOem(key->privateKey, std::vector<uint8_t>(xml.begin(), xml.end()), cipher), "");
    return QByteArray(reinterpret_cast<const char*>(cipher.data()), qsizetype(cipher.size()));
}

// The counter gives every call its own name, so one case never overwrites the file of another. The
// QFile closes on return, which puts the bytes on disk before the caller reads them.
QString WriteTemp(const QByteArray& bytes)
{
    static int counter = 0;
    const QString path = key->dir.path() + QStringLiteral("/file%1.exml").arg(++counter);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// Takes the whole path of a real file: enciphered with the private key, stored, then read with the
// public record alone.
OemReadResult ReadDocument(const QByteArray& xml)
{
    return ReadOemFile(WriteTemp(Encipher(xml)), key->record);
}

} // namespace

// One document mixes valid entries with ones that have to be dropped or ignored, so it shows that
// a bad entry does not spoil its neighbours.
TEST(OemFile, FullDocumentRoundTrip)
{
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<orbelund version="2" varnest="TRUE" uvc="1" rtpoverrtsp="yes" rvupdate="http://example.invalid/u.xml">
  <oem app="Scopia" company="Acme Optics" ver="5.2" pelmora="camsdk" varnest="net.so.1"
       url="http://example.invalid" uistyle="aqua" uvcsam="1f" showcompanyonmainwindow="true"/>
  <title><t lang="en" val="610062006300"/><t lang="en" val="780079007a00"/><t lang="de" val="6400"/></title>
  <extra x64="tools/x.exe" title="Extra Tool"><t lang="fr" val="6600"/></extra>
  <extra x86="tools/y.exe"/>
  <camerapane><g e="histogram"/><g e="nonsense"/><g e="usm"/></camerapane>
  <uvc><c pidvid="0x1234" name="Cam A"/><c pidvid="0x5678"/></uvc>
  <unknown/>
</orbelund>)";
    const OemReadResult result = ReadDocument(xml);
    ASSERT_TRUE(result.config) << result.fatalMessage.toStdString();
    const OemConfig& c = *result.config;
    EXPECT_FALSE(c.astronomy);
    EXPECT_TRUE(c.varnest);
    EXPECT_TRUE(c.uvc);
    // The word "yes" does not count as true, unlike "TRUE" and "1" on the same element.
    EXPECT_FALSE(c.rtpOverRtsp);
    EXPECT_EQ(c.updateUrl, "http://example.invalid/u.xml");
    EXPECT_EQ(c.app, "Scopia");
    EXPECT_EQ(c.company, "Acme Optics");
    EXPECT_EQ(c.versionPrefix, "5.2");
    // A bare name gains the lib prefix and the .so ending, while the name below already contains
    // .so and is kept as it is.
    EXPECT_EQ(c.pelmoraLibrary, "libcamsdk.so");
    EXPECT_EQ(c.varnestLibrary, "net.so.1");
    EXPECT_EQ(c.display, "http://example.invalid");
    EXPECT_EQ(c.uiStyle, 5);
    EXPECT_EQ(c.uvcSam, 0x1fu);
    EXPECT_TRUE(c.showCompanyOnMainWindow);
    EXPECT_EQ(c.titles.at("en"), "abc"); // the first title of a language wins
    EXPECT_EQ(c.titles.at("de"), "d");
    ASSERT_EQ(c.extras.size(), 1u); // an entry without a title is dropped
    EXPECT_EQ(c.extras[0].titles.at("en"), "Extra Tool");
    EXPECT_EQ(c.extras[0].titles.at("fr"), "f");
    // Three groups are listed, but the unknown one adds nothing, so two codes remain.
    EXPECT_EQ(c.hiddenCameraGroups, (std::vector<int>{13, 26}));
    // The second entry has no name and is left out.
    ASSERT_EQ(c.uvcNames.size(), 1u);
    EXPECT_EQ(c.uvcNames[0].name, "Cam A");
}

TEST(OemFile, FatalMessages)
{
    struct Case {
        const char* what;
        QByteArray fileBytes;
        const char* message;
    };
    // The first three cases fail before there is any XML: no bytes, a length that is not a
    // multiple of 128, and two full blocks that do not decipher. The others are properly
    // enciphered, so they get as far as the document checks.
    const Case cases[] = {
        {"empty file", QByteArray(), "The exml file is corrupted."},
        {"129 bytes", QByteArray(129, 'x'), "The exml file is corrupted."},
        {"not cipher text", QByteArray(256, '\x7f'), "The exml file is corrupted."},
        {"other root", Encipher(R"(<config version="2"/>)"), "Bad syntax in the exml file."},
        {"no version", Encipher(R"(<orbelund/>)"), "Bad version of the exml file."},
        {"version 3", Encipher(R"(<orbelund version="3"/>)"), "Bad version of the exml file."},
        {"not XML", Encipher("<orbelund version="), "Failed to parse the exml file, loadXML error."},
    };
    for (const auto& c : cases) {
        const OemReadResult result = ReadOemFile(WriteTemp(c.fileBytes), key->record);
        EXPECT_FALSE(result.config) << c.what;
        EXPECT_EQ(result.fatalMessage, c.message) << c.what;
    }
    EXPECT_EQ(ReadOemFile(key->dir.path() + "/absent.exml", key->record).fatalMessage,
              "The exml file is missing.");
}

TEST(OemFile, EditionFlag)
{
    const std::pair<const char*, bool> cases[] = {
        {"TRUE", true}, {"true", true}, {"1", true}, {"yes", false}, {"01", false}, {"", false}};
    for (const auto& [text, astronomy] : cases) {
        const QByteArray xml = QByteArray(R"(<orbelund version="2" ascom=")") + text + R"("/>)";
        const OemReadResult result = ReadDocument(xml);
        ASSERT_TRUE(result.config) << text;
        EXPECT_EQ(result.config->astronomy, astronomy) << text;
    }
}

TEST(OemFile, HexTitlesAndNames)
{
    // Each character takes four hex digits, low byte first: 6100 is 0x0061, the letter a.
    EXPECT_EQ(DecodeHexUtf16("610062006300"), "abc");
    // Eleven digits do not divide into groups of four; the result is empty rather than the
    // characters that could be read.
    EXPECT_EQ(DecodeHexUtf16("61006200630"), "");
    EXPECT_EQ(DecodeHexUtf16("6100G200"), "");
    EXPECT_EQ(DecodeHexUtf16("ac20"), QString(QChar(0x20ac)));
    EXPECT_EQ(DecodeHexUtf16(""), "");
    EXPECT_EQ(OemLibraryFileName("pelmora"), "libpelmora.so");
    EXPECT_EQ(OemLibraryFileName("pelmora.so.2"), "pelmora.so.2");
    EXPECT_EQ(UiStyleCode("vs97"), 10);
    // Style names are matched with their case: "aqua" was accepted in the document above.
    EXPECT_FALSE(UiStyleCode("Aqua"));
}

TEST(OemCipher, PaddingNeedsEightFfBytes)
{
    // Builds a padded block by hand: 00 01, the FF bytes, a 00 separator, then the payload. The
    // total must be 128, so 2 + 7 + 1 leaves 118 for the payload and 2 + 8 + 1 leaves 117. It goes
    // through the bare private key operation, since the normal enciphering would write correct
    // padding.
    const auto block = [](int ffCount, size_t payload) {
        uint8_t encoded[128] = {0x00, 0x01};
        size_t i = 2;
        for (int k = 0; k < ffCount; ++k)
            encoded[i++] = 0xFF;
        encoded[i++] = 0x00;
        EXPECT_EQ(i + payload, 128u);
        for (; i < 128; ++i)
            encoded[i] = uint8_t('a' + i % 26);
        uint8_t cipher[128];
        EXPECT_EQ(RawPrivateBlock(key->privateKey, encoded, cipher), "");
        return std::vector<uint8_t>(cipher, cipher + 128);
    };
    std::vector<uint8_t> plain;
    const auto seven = block(7, 118);
    EXPECT_EQ(RsaPublicDecrypt(plain, seven.data(), 128, key->record), RsaErrorData);
    const auto eight = block(8, 117);
    EXPECT_EQ(RsaPublicDecrypt(plain, eight.data(), 128, key->record), 0);
    EXPECT_EQ(plain.size(), 117u);
    // A whole file with one bad block is refused.
    std::vector<uint8_t> file = eight;
    // The good block comes first, so its plain text must be discarded again once the second one
    // fails.
    file.insert(file.end(), seven.begin(), seven.end());
    std::vector<uint8_t> out;
    EXPECT_EQ(DecipherOemFile(file.data(), file.size(), reinterpret_cast<const uint8_t*>(&key->record),
                              sizeof(OemKeyRecord), out),
              -1);
    EXPECT_TRUE(out.empty());
}

TEST(OemCipher, RandomBlocksDecryptExactly)
{
    // Exercises the long division on many operands against OpenSSL's arithmetic.
    std::mt19937 random(1234);
    for (int round = 0; round < 100; ++round) {
        // Lengths run from 1 to 117, the most a 128-byte block holds beside its 11 bytes of
        // padding.
        std::vector<uint8_t> plain(1 + random() % 117);
        for (auto& b : plain)
            b = uint8_t(random());
        std::vector<uint8_t> cipher;
        ASSERT_EQ(EncipherOem(key->privateKey, plain, cipher), "");
        std::vector<uint8_t> out;
        ASSERT_EQ(RsaPublicDecrypt(out, cipher.data(), cipher.size(), key->record), 0) << round;
        ASSERT_EQ(out, plain) << round;
    }
}

TEST(OemCipher, BadArguments)
{
    std::vector<uint8_t> out;
    const uint8_t data[128] = {};
    const auto* rec = reinterpret_cast<const uint8_t*>(&key->record);
    EXPECT_EQ(DecipherOemFile(nullptr, 128, rec, sizeof(OemKeyRecord), out), -1);
    EXPECT_EQ(DecipherOemFile(data, 0, rec, sizeof(OemKeyRecord), out), -1);
    // The length has to be a whole number of 128-byte blocks.
    EXPECT_EQ(DecipherOemFile(data, 100, rec, sizeof(OemKeyRecord), out), -1);
    // A record length other than sizeof(OemKeyRecord) is refused.
    EXPECT_EQ(DecipherOemFile(data, 128, rec, 259, out), -1);
    // A block numerically not below the modulus.
    uint8_t high[128];
    std::memset(high, 0xFF, sizeof high);
    EXPECT_EQ(RsaPublicDecrypt(out, high, 128, key->record), RsaErrorData);
    // The buffer has only 128 bytes, so the length must be refused before the data is read; it
    // also has its own error code.
    EXPECT_EQ(RsaPublicDecrypt(out, high, 129, key->record), RsaErrorLength);
}
