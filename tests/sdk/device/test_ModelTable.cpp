// Tests of the camera model table: every row, the lookups and the registration rules.
#include "sdk/device/ModelTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace pelmora;

namespace {

// A null pointer becomes an empty string, so names are compared by content and gtest never has to
// print through a null pointer. The price is that a null name and an empty one count as equal.
std::u16string Name(const char16_t* s) {
    return s ? std::u16string(s) : std::u16string();
}

// Flags hold the final value stored in the table, with any bits that registration added. The three
// ids stand in the order of the row's productIds slots, where 0 marks an unused slot.
struct ExpectedRow {
    const char16_t* name;
    const char* modelId;
    uint16_t ids[3];
    uint64_t flags;
    uint32_t maxSpeed;
    uint32_t count;
    // Lists just the resolutions in use; the remaining slots of the record must read 0 x 0.
    std::vector<ModelResolution> res;
    float pixel;
    uint32_t fan;
    uint32_t bitDepth;
};

// The order is the table's row order, because the tests match entry i with row i. Each USB2.0 twin
// directly follows its model and differs in flags only by 0x40 being replaced with 0x100, as in
// 0x81004041 and 0x81004101. The vector is built on the first call and shared afterwards.
const std::vector<ExpectedRow>& Expected() {
    static const std::vector<ExpectedRow> rows = {
        {u"Zeplo-A",
         "MODELA",
         {0x4000, 0, 0},
         0x81004041,
         2,
         2,
         {{3072, 2048}, {1536, 1024}},
         2.4f,
         0,
         14},
        {u"Zeplo-A(USB2.0)",
         "MODELA",
         {0x4001, 0, 0},
         0x81004101,
         2,
         2,
         {{3072, 2048}, {1536, 1024}},
         2.4f,
         0,
         14},
        {u"Zeplo-B",
         "MODELB",
         {0x4002, 0, 0},
         0x81002041,
         2,
         2,
         {{4000, 3000}, {2048, 1080}},
         1.85f,
         0,
         12},
        {u"Zeplo-B(USB2.0)",
         "MODELB",
         {0x4003, 0, 0},
         0x81002101,
         2,
         2,
         {{4000, 3000}, {2048, 1080}},
         1.85f,
         0,
         12},
        {u"Zeplo-C",
         "MODELC",
         {0x1122, 0, 0},
         0x42081842041,
         2,
         3,
         {{5440, 3648}, {2736, 1824}, {1824, 1216}},
         2.4f,
         0,
         12},
        {u"Zeplo-C(USB2.0)",
         "MODELC",
         {0x1123, 0, 0},
         0x42081842101,
         2,
         3,
         {{5440, 3648}, {2736, 1824}, {1824, 1216}},
         2.4f,
         0,
         12},
        {u"Zeplo-D",
         "MODELD",
         {0x3510, 0, 0x3511},
         0x81000061,
         6,
         3,
         {{2560, 1922}, {1280, 960}, {640, 480}},
         2.2f,
         0,
         8},
        {u"Zeplo-D(USB2.0)",
         "MODELD",
         {0x4510, 0, 0x4511},
         0x81000121,
         6,
         3,
         {{2560, 1922}, {1280, 960}, {640, 480}},
         2.2f,
         0,
         8},
        {u"Zeplo-D",
         "MODELE",
         {0x1399, 0, 0},
         0x81000069,
         2,
         3,
         {{2592, 1944}, {1296, 972}, {648, 486}},
         2.2f,
         0,
         8},
        {u"Zeplo-D(USB2.0)",
         "MODELE",
         {0x139A, 0, 0},
         0x81000129,
         2,
         3,
         {{2592, 1944}, {1296, 972}, {648, 486}},
         2.2f,
         0,
         8},
        {u"Zeplo-F",
         "MODELF",
         {0x3018, 0, 0},
         0x2081000461,
         3,
         3,
         {{4912, 3684}, {2456, 1842}, {1228, 922}},
         1.25f,
         0,
         8},
        {u"Zeplo-F(USB2.0)",
         "MODELF",
         {0x4018, 0, 0},
         0x2081000521,
         3,
         3,
         {{4912, 3684}, {2456, 1842}, {1228, 922}},
         1.25f,
         0,
         8},
        {u"Zeplo-G",
         "MODELG",
         {0x12F6, 0, 0},
         0x872F24C9,
         4,
         2,
         {{3840, 2160}, {1920, 1080}},
         2.9f,
         1,
         12},
        {u"Zeplo-G(USB2.0)",
         "MODELG",
         {0x12F7, 0, 0},
         0x872F2589,
         4,
         2,
         {{3840, 2160}, {1920, 1080}},
         2.9f,
         1,
         12},
    };
    return rows;
}

} // namespace

// Walks the shared table next to Expected() and compares field by field. A new model needs an
// entry at the matching position there, and the literal 14 changed both here and in the closing
// loop.
TEST(ModelTable, EveryRowHoldsItsModelInOrder) {
    const ModelTable& t = Models();
    ASSERT_EQ(t.UsedRows(), 14);
    for (size_t i = 0; i < Expected().size(); ++i) {
        SCOPED_TRACE(i);
        const ExpectedRow& e = Expected()[i];
        const ModelTableRow& row = t.Row(static_cast<int>(i));
        // Fatal, unlike the value checks below, because the record is dereferenced on the next
        // line.
        ASSERT_NE(row.model, nullptr);
        const ModelRecord& m = *row.model;
        EXPECT_EQ(Name(m.name), Name(e.name));
        EXPECT_STREQ(row.modelId, e.modelId);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(row.productIds[k], e.ids[k]);
        EXPECT_EQ(m.flags, e.flags);
        EXPECT_EQ(m.maxSpeed, e.maxSpeed);
        EXPECT_EQ(m.previewCount, e.count);
        EXPECT_EQ(m.stillCount, e.count);
        EXPECT_EQ(m.maxFanSpeed, e.fan);
        EXPECT_EQ(m.ioCount, 0u);
        EXPECT_FLOAT_EQ(m.pixelSizeX, e.pixel);
        EXPECT_FLOAT_EQ(m.pixelSizeY, e.pixel);
        // The depth is not stored in the record but computed from its flags: 0x81004041 gives 14,
        // 0x81002041 gives 12 and 0x81000061 gives 8.
        EXPECT_EQ(ModelMaxBitDepth(m.flags), e.bitDepth);
        EXPECT_EQ(m.padding, 0u);
        for (int r = 0; r < kModelResolutionSlots; ++r) {
            // Model A lists two resolutions, so from r = 2 on the expected value is 0 x 0. This
            // catches leftovers in slots beyond previewCount.
            const ModelResolution want =
                r < static_cast<int>(e.res.size()) ? e.res[r] : ModelResolution{0, 0};
            EXPECT_EQ(m.resolutions[r].width, want.width) << "resolution " << r;
            EXPECT_EQ(m.resolutions[r].height, want.height) << "resolution " << r;
        }
        // The legacy record is a faithful narrowing of the same row.
        ASSERT_NE(row.legacyModel, nullptr);
        const LegacyModelRecord& l = *row.legacyModel;
        // Compares the pointers and not the text, so both records must share one name string.
        EXPECT_EQ(l.name, m.name);
        // The legacy flags have 32 bits and lose the upper part: 0x42081842041 of Zeplo-C becomes
        // 0x81842041.
        EXPECT_EQ(l.flags, static_cast<uint32_t>(m.flags));
        EXPECT_EQ(l.maxSpeed, m.maxSpeed);
        EXPECT_EQ(l.previewCount, m.previewCount);
        EXPECT_EQ(l.stillCount, m.stillCount);
        // A byte comparison over the size of the legacy array, which relies on both records laying
        // out their resolutions alike.
        EXPECT_EQ(std::memcmp(l.resolutions, m.resolutions, sizeof(l.resolutions)), 0);
    }
    // Rows fill from index 0 without gaps, so everything behind the last model must be empty.
    for (int i = 14; i < kModelTableSize; ++i)
        ASSERT_EQ(t.Row(i).model, nullptr) << i;
}

TEST(ModelTable, GetModelByVendorAndProductId) {
    const ModelTable& t = Models();
    struct Case {
        uint16_t vid, pid;
        int row; // -1: no record
    };
    // Ids in the first and third slot lead to the same record, as 0x3510 and 0x3511 both give row
    // 6. A known product id under another vendor finds nothing.
    const Case cases[] = {
        {0x0547, 0x4000, 0},  {0x0547, 0x4001, 1},  {0x0547, 0x3510, 6},  {0x0547, 0x3511, 6},
        {0x0547, 0x4511, 7},  {0x0547, 0x139A, 9},  {0x0547, 0x12F7, 13}, {0x0547, 0, -1},
        {0x1234, 0x4000, -1}, {0x0547, 0x9999, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.vid << ":" << c.pid);
        const ModelRecord* m = t.GetModel(c.vid, c.pid);
        if (c.row < 0)
            EXPECT_EQ(m, nullptr);
        else
            EXPECT_EQ(m, t.Row(c.row).model);
    }
    // Unused id slots hold 0, so a plain comparison would wrongly return the first row here.
    EXPECT_EQ(t.FindByProductId(0), nullptr);
    EXPECT_EQ(Name(t.GetModel(0x0547, 0x4001)->name), u"Zeplo-A(USB2.0)");
}

// The lookup goes by the address of the record, not by its contents, so it works only with
// pointers the table itself handed out.
TEST(ModelTable, LegacyRecordIsFoundByItsModelPointer) {
    const ModelTable& t = Models();
    const ModelRecord* g = t.GetModel(kCameraVendorId, 0x12F6);
    const LegacyModelRecord* l = t.LegacyFor(g);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->flags, 0x872F24C9u);
    EXPECT_EQ(l->maxSpeed, 4u);
    EXPECT_EQ(l->previewCount, 2u);
    EXPECT_EQ(l->stillCount, 2u);
    EXPECT_EQ(l->resolutions[1].width, 1920u);
    // A record no row holds (a network camera's) has no legacy twin.
    ModelRecord foreign{};
    EXPECT_EQ(t.LegacyFor(&foreign), nullptr);
    EXPECT_EQ(t.LegacyFor(nullptr), nullptr);
    // Pointers stay the same across calls: callers keep and compare them.
    EXPECT_EQ(&Models(), &t);
    EXPECT_EQ(t.GetModel(kCameraVendorId, 0x12F6), g);
}

// Registers raw flags and checks what is stored. For a twin, 0x40 is replaced by 0x100; other bits
// bring a companion with them, whether or not the row is a twin.
TEST(ModelTable, RegistrationDerivesBitsAndMovesTheLinkBit) {
    struct Case {
        uint64_t in;
        bool twin;
        uint64_t out;
    };
    // Traced by bit: 0x2000000 adds 0x1000000, 0x800000000 adds 0x4000000, and 0x2 as well as 0x4
    // add 0x1000000000.
    const Case cases[] = {
        {0x40, false, 0x40},
        {0x40, true, 0x100},
        {0x1, true, 0x1}, // a twin without the USB 3 bit keeps its flags
        {0x2000000, false, 0x3000000},
        {0x800000000, false, 0x804000000},
        {0x2, false, 0x1000000002},
        {0x4, true, 0x1000000004},
    };
    // A table of its own, so the shared one from Models() keeps its 14 rows. The cases pile up in
    // it under the same name and product id, which Register accepts.
    auto table = std::make_unique<ModelTable>();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.in << (c.twin ? " twin" : ""));
        ModelRowValues values{};
        values.name = u"X";
        values.flags = c.in;
        values.productIds[0] = 0x100;
        values.productIds[1] = 0x200; // the middle id is always stored as 0
        const int index = table->Register(values, c.twin);
        // A refused row comes back as -1, which must not be used as an index below.
        ASSERT_GE(index, 0);
        EXPECT_EQ(table->Row(index).model->flags, c.out);
        EXPECT_EQ(table->Row(index).productIds[1], 0);
        // The legacy flags are cut from the derived value, not from the input: 0x1000000002 leaves
        // 0x2.
        EXPECT_EQ(table->Row(index).legacyModel->flags, static_cast<uint32_t>(c.out));
    }
}

// Register returns the index of the row it filled, counting up from 0, and -1 once no row is left.
// All rows here are identical, so the refusal can only come from the lack of space.
TEST(ModelTable, FullTableRefusesAnotherRow) {
    auto table = std::make_unique<ModelTable>();
    ModelRowValues values{};
    values.name = u"X";
    for (int i = 0; i < kModelTableSize; ++i)
        ASSERT_EQ(table->Register(values, false), i);
    EXPECT_EQ(table->Register(values, false), -1);
}
