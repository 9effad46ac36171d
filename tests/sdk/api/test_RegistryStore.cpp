// Tests of the SDK's registry stand-in: typed values, awkward names, file names of keys.
#include "sdk/api/RegistryStore.h"

#include "TempDir.h"

#include <gtest/gtest.h>

using namespace pelmora;

namespace {

// Exercises RegistryKey against files in a temporary directory. The first test writes values
// through one key object and reads them back through a second one opened on the same directory,
// the next feeds hand-written lines to the reader, and the last checks how a key path becomes a
// single file name.
TEST(RegistryStore, TypedValuesRoundTrip)
{
    TempDir dir;
    auto key = RegistryKey::Open(dir.path(), "Software\\Pelmora\\capi\\Cam", true);
    ASSERT_TRUE(key.has_value());
    const uint8_t bin[] = {0, 1, 0xFE, 0xFF};
    // '=' and the newline are also what the key file uses to split names from values and to end
    // lines, so both must survive storage as data.
    const uint8_t text[] = {'a', '=', 'b', '\n', '%'};
    const uint8_t q[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(key->Set("blob", RegType::Binary, bin));
    ASSERT_TRUE(key->Set("name=with\nnewline", RegType::String, text));
    ASSERT_TRUE(key->Set("big", RegType::Qword, q));
    // Above INT32_MAX, so a signed conversion on the way would show.
    ASSERT_TRUE(key->SetDword("Level", 0xFFFFFFFE));
    ASSERT_TRUE(key->Set("empty", RegType::Binary, {}));

    auto again = RegistryKey::Open(dir.path(), "SOFTWARE\\pelmora\\CAPI\\cam", false);
    ASSERT_TRUE(again.has_value()); // key names ignore case
    EXPECT_EQ(again->Query("BLOB")->data, std::vector<uint8_t>(bin, bin + 4));
    EXPECT_EQ(again->QueryString("name=with\nnewline"), std::string("a=b\n%"));
    EXPECT_EQ(again->Query("big")->data, std::vector<uint8_t>(q, q + 8));
    EXPECT_EQ(again->QueryDword("level"), 0xFFFFFFFEu);
    EXPECT_FALSE(again->QueryDword("big").has_value()); // a QWORD is not a DWORD
    EXPECT_TRUE(again->Query("empty")->data.empty());
    EXPECT_FALSE(again->Query("missing").has_value());
    // With false as the last argument, a key that was never created gives an empty result.
    EXPECT_FALSE(RegistryKey::Open(dir.path(), "Software\\Other", false).has_value());
}

TEST(RegistryStore, DamagedLinesAreSkipped)
{
    TempDir dir;
    // 0000000a reads as 10; xyz is not hex, abc has an odd digit count, and nine digits overflow
    // 32 bits.
    dir.write("k.key", "good=dword:0000000a\nbad=dword:xyz\nodd=hex:abc\nnoequals\n#c=dword:1\n"
                       "long=dword:123456789\n");
    const RegistryKey key = RegistryKey::AtFile(dir.file("k.key"));
    EXPECT_EQ(key.QueryDword("good"), 10u);
    EXPECT_FALSE(key.Query("bad").has_value());
    EXPECT_FALSE(key.Query("odd").has_value());
    EXPECT_FALSE(key.Query("#c").has_value());
    EXPECT_FALSE(key.Query("long").has_value());
    EXPECT_FALSE(RegistryKey::AtFile(dir.file("absent.key")).QueryDword("good").has_value());
}

TEST(RegistryStore, KeyFileNames)
{
    EXPECT_EQ(RegistryKeyFileName("Software\\A b"), "software%5Ca%20b");
    // Left as it is, this name would mean the parent directory.
    EXPECT_EQ(RegistryKeyFileName(".."), "%2E%2E");
    EXPECT_EQ(RegistryKeyFileName("x/y"), "x%2Fy");
}

} // namespace
