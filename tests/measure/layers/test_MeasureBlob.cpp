// The measurement blob: bytes checked against the layout and Qt's MD5, versions, damage.
#include "measure/layers/Layer.h"
#include "measure/layers/MeasureBlob.h"
#include "measure/layers/MeasureController.h"
#include "measure/layers/MeasureHost.h"
#include "measure/layers/MeasurementTypes.h"
#include "measure/shapes/Point.h"

#include <QCryptographicHash>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Collects the texts sent to the host's message box and answers each with IdYes. The installed
// callback holds this object's address, so the object has to stay in place while it lives; the
// destructor takes the callback out again by setting it to null, without bringing back an earlier
// one.
struct Messages {
    std::vector<QString> seen;
    Messages()
    {
        MeasureHost().messageBox = [this](const QString& text, uint32_t) {
            seen.push_back(text);
            return MeasureBox::IdYes;
        };
    }
    ~Messages() { MeasureHost().messageBox = nullptr; }
};

// Overwrites sizeof(T) bytes in place through memcpy, so the offset needs no alignment. The vector
// does not grow: at + sizeof(T) must lie within it. Callers name T, because the width of T decides
// how many bytes of the blob change.
template <class T> void Put(std::vector<uint8_t>& b, size_t at, T v)
{
    std::memcpy(b.data() + at, &v, sizeof v);
}
template <class T> T Get(const std::vector<uint8_t>& b, size_t at)
{
    T v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

// The digest written by hand: MD5 over the size field and everything after offset 36.
void Seal(std::vector<uint8_t>& b)
{
    // Bytes 0 to 31, the GUID and the digest slot, stay out of the sum. Sealing twice therefore
    // gives the same bytes, and a changed GUID leaves the digest valid.
    QCryptographicHash h(QCryptographicHash::Md5);
    h.addData(QByteArrayView(reinterpret_cast<const char*>(b.data()) + 32, 4));
    // The blob needs at least 36 bytes here, since the unsigned subtraction would wrap for a
    // shorter one.
    h.addData(
        QByteArrayView(reinterpret_cast<const char*>(b.data()) + 36, qsizetype(b.size() - 36)));
    const QByteArray d = h.result();
    std::memcpy(b.data() + 16, d.data(), 16);
}

// {10A469D3-3742-4739-956A-0E2D8A5553BA} (version 4) and
// {2EA102E1-6BCF-4FAE-90A7-7208805EADE6} (version 5) in stored byte order.
const uint8_t kGuidV4[16] = {0xD3, 0x69, 0xA4, 0x10, 0x42, 0x37, 0x39, 0x47,
                             0x95, 0x6A, 0x0E, 0x2D, 0x8A, 0x55, 0x53, 0xBA};
const uint8_t kGuidV5[16] = {0xE1, 0x02, 0xA1, 0x2E, 0xCF, 0x6B, 0xAE, 0x4F,
                             0x90, 0xA7, 0x72, 0x08, 0x80, 0x5E, 0xAD, 0xE6};
// The GUID that WriteBlob puts in front of a new blob; the two older ones above serve only for
// blobs built by hand.
const uint8_t kGuidV19[16] = {0xFF, 0x30, 0x10, 0x43, 0x46, 0x68, 0xCE, 0x48,
                              0x83, 0xDE, 0xC4, 0x20, 0xF6, 0x66, 0x19, 0x88};

// With no layers the blob is the bare header: 16 bytes GUID, 16 digest, 4 size, three 4-byte
// integers and an 8-byte double, 56 in all.
TEST(MeasureBlob, EmptyControllerWritesTheFixedHeader)
{
    MeasureController c(WindowHandle{}, nullptr);
    c.SetResolution(2000.5);
    c.SetStoredValue(17);
    const std::vector<uint8_t> b = WriteBlob(c);
    ASSERT_EQ(b.size(), 56u);
    EXPECT_EQ(std::memcmp(b.data(), kGuidV19, 16), 0);
    EXPECT_EQ(Get<uint32_t>(b, 32), 56u);
    EXPECT_EQ(Get<int32_t>(b, 36), 0);
    // Without layers there is no current one, which is stored as -1 and not as 0, the index of a
    // first layer.
    EXPECT_EQ(Get<int32_t>(b, 40), -1);
    EXPECT_EQ(Get<int32_t>(b, 44), 17);
    EXPECT_EQ(Get<double>(b, 48), 2000.5);
    // Seal touches only bytes 16 to 31, so comparing the whole vectors compares just the digest.
    std::vector<uint8_t> sealed = b;
    Seal(sealed);
    EXPECT_EQ(sealed, b) << "digest differs from MD5 over size field and body";

    MeasureController back(WindowHandle{}, nullptr);
    ASSERT_TRUE(back.ReadBlob(b));
    EXPECT_EQ(back.resolution(), 2000.5);
    EXPECT_TRUE(back.layers().empty());
    EXPECT_EQ(back.storedValue(), 17);
}

// Both blobs go into one controller, the older first. Version 4 ends before offset 48 and has no
// resolution to give, so the 99.0 set beforehand must survive; version 5 then replaces it with
// 1234.0.
TEST(MeasureBlob, VersionFourKeepsResolutionVersionFiveSetsIt)
{
    // 48-byte blobs without, 56-byte with the resolution field, no layers.
    std::vector<uint8_t> v4(48, 0);
    std::memcpy(v4.data(), kGuidV4, 16);
    // The size field equals the length of the vector and is covered by the digest, so it has to be
    // written before Seal.
    Put<uint32_t>(v4, 32, 48);
    Put<int32_t>(v4, 40, -1);
    Seal(v4);
    std::vector<uint8_t> v5(56, 0);
    std::memcpy(v5.data(), kGuidV5, 16);
    Put<uint32_t>(v5, 32, 56);
    Put<int32_t>(v5, 40, -1);
    Put<double>(v5, 48, 1234.0);
    Seal(v5);

    MeasureController c(WindowHandle{}, nullptr);
    c.SetResolution(99.0);
    ASSERT_TRUE(c.ReadBlob(v4));
    EXPECT_EQ(c.resolution(), 99.0);
    ASSERT_TRUE(c.ReadBlob(v5));
    EXPECT_EQ(c.resolution(), 1234.0);
}

TEST(MeasureBlob, LayersShapesAndGroupsComeBackUnchanged)
{
    static const std::string key = "7d1f0c2e-1111-4a4a-9b9b-000000000042";
    MeasurementTypeCatalogue().push_back(
        std::make_unique<MeasurementType>(MeasurementType{key, QStringLiteral("Pair"), {2, 2}}));
    MeasureController c(WindowHandle{}, nullptr);
    c.SetResolution(500);
    CLayer* a = c.AddLayer(QStringLiteral("Zellen"));
    std::vector<Shape*> s;
    // Gives the points (0,5), (10,6) and (20,7), all different, so a mixed-up order shows when
    // they are read back.
    for (int i = 0; i < 3; ++i)
        s.push_back(a->AddShape(std::make_unique<Point>(POINT{10 * i, 5 + i})));
    s[1]->SetStoredName(QStringLiteral("Kern"));
    ShapeGroup g;
    // The members are listed against the shape order, third before first, so a reader that sorted
    // them would be noticed.
    g.members = {s[2], s[0]};
    g.name = QStringLiteral("paar");
    // The group points at the string inside the catalogue entry and does not own it. The entry is
    // held by a unique_ptr, so its address stays the same when the catalogue grows.
    g.catalogueKey = &MeasurementTypeCatalogue().back()->guid;
    a->groups().push_back(g);
    CLayer* b = c.AddLayer(QStringLiteral("hidden"));
    b->AddShape(std::make_unique<Point>(POINT{-7, 300}));
    // Set by hand, so the expected index does not depend on which layer AddLayer leaves current.
    c.SetCurrentLayer(0);
    b->SetVisible(false);

    const std::vector<uint8_t> blob = WriteBlob(c);
    // The size calculation and the writer have to agree byte for byte; a field added to one of
    // them alone fails here.
    ASSERT_EQ(blob.size(), c.GetBlobSize());
    MeasureController r(WindowHandle{}, nullptr);
    ASSERT_TRUE(r.ReadBlob(blob));
    ASSERT_EQ(r.layers().size(), 2u);
    EXPECT_EQ(r.currentLayerIndex(), 0);
    const CLayer& ra = *r.layers()[0];
    EXPECT_EQ(ra.name(), QStringLiteral("Zellen"));
    ASSERT_EQ(ra.shapes().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The cast shows that the reader built a Point again and not just some shape.
        const auto* p = dynamic_cast<const Point*>(ra.shapes()[size_t(i)].get());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->position().x, 10 * i);
        EXPECT_EQ(p->position().y, 5 + i);
        EXPECT_TRUE(p->isFinished());
    }
    EXPECT_EQ(ra.shapes()[1]->storedName(), QStringLiteral("Kern"));
    ASSERT_EQ(ra.groups().size(), 1u);
    // The expected pointers are those of the loaded layer: a member is stored as a position among
    // the layer's shapes and turned into the new object on reading.
    EXPECT_EQ(ra.groups()[0].members,
              (std::vector<Shape*>{ra.shapes()[2].get(), ra.shapes()[0].get()}));
    EXPECT_EQ(ra.groups()[0].name, QStringLiteral("paar"));
    EXPECT_EQ(ra.groups()[0].catalogueKey, &MeasurementTypeCatalogue().back()->guid);
    EXPECT_FALSE(r.layers()[1]->IsVisible());
    EXPECT_EQ(r.resolution(), 500);
    // This also covers what is not compared one by one above, such as the point (-7, 300) in the
    // hidden layer.
    EXPECT_EQ(WriteBlob(r), blob) << "a second save gives the same bytes";
    // Clearing frees the string that the groups of c and r point to, so from here on the test
    // works from the blob bytes alone.
    MeasurementTypeCatalogue().clear();
    // A key no longer in the catalogue loads as a plain group.
    MeasureController plain(WindowHandle{}, nullptr);
    ASSERT_TRUE(plain.ReadBlob(blob));
    EXPECT_EQ(plain.layers()[0]->groups()[0].catalogueKey, nullptr);
}

// The GUID lies outside the digest, so a changed one is told by comparison and has its own
// message. Size and body lie inside it, and damage there is reported as bad data.
TEST(MeasureBlob, DamageIsRefusedWithTheRightMessage)
{
    MeasureController c(WindowHandle{}, nullptr);
    c.AddLayer()->AddShape(std::make_unique<Point>(POINT{1, 2}));
    const std::vector<uint8_t> good = WriteBlob(c);
    struct Case {
        size_t offset;
        const char* message;
    };
    // A byte of the GUID, of the size, of the body and of the unused tail.
    for (const Case& k : {Case{3, "ids_errorfile"}, Case{33, "ids_errordata"},
                          Case{60, "ids_errordata"}, Case{good.size() - 1, "ids_errordata"}}) {
        // Made anew in each round, so the count of one message belongs to this case alone.
        Messages m;
        std::vector<uint8_t> bad = good;
        // XOR with a value other than zero is sure to change the byte. The blob is not sealed
        // again, so the old digest stands against the new bytes.
        bad[k.offset] ^= 0x5A;
        MeasureController r(WindowHandle{}, nullptr);
        // A layer already present shows that a refused blob leaves the controller's content alone:
        // the checks must come before the old layers are dropped.
        r.AddLayer(QStringLiteral("keep"));
        EXPECT_FALSE(r.ReadBlob(bad)) << k.offset;
        ASSERT_EQ(m.seen.size(), 1u) << k.offset;
        EXPECT_EQ(m.seen[0], QString::fromLatin1(k.message)) << k.offset;
        ASSERT_EQ(r.layers().size(), 1u) << "nothing changed";
        EXPECT_EQ(r.layers()[0]->name(), QStringLiteral("keep"));
    }
}

TEST(MeasureBlob, CurrentIndexOutOfRangeLoadsWithoutCurrentLayer)
{
    MeasureController c(WindowHandle{}, nullptr);
    c.AddLayer();
    std::vector<uint8_t> b = WriteBlob(c);
    // With one layer the only valid index is 0. An index of 5 does not make the blob unreadable;
    // it is taken as no current layer.
    Put<int32_t>(b, 40, 5);
    // Without a new digest the blob would be refused as damaged before the index mattered.
    Seal(b);
    MeasureController r(WindowHandle{}, nullptr);
    ASSERT_TRUE(r.ReadBlob(b));
    EXPECT_EQ(r.layers().size(), 1u);
    EXPECT_EQ(r.currentLayerIndex(), -1);
    EXPECT_EQ(r.currentLayer(), nullptr);
}

TEST(MeasureBlob, UnresolvedGroupEndsOnlyThatLayersGroups)
{
    MeasureController c(WindowHandle{}, nullptr);
    CLayer* a = c.AddLayer();
    Shape* p = a->AddShape(std::make_unique<Point>(POINT{1, 1}));
    a->groups().push_back(ShapeGroup{nullptr, true, {p}, QStringLiteral("g1"), {}, {}});
    a->groups().push_back(ShapeGroup{nullptr, true, {p}, QStringLiteral("g2"), {}, {}});
    c.AddLayer(QStringLiteral("second"))->AddShape(std::make_unique<Point>(POINT{4, 4}));
    std::vector<uint8_t> b = WriteBlob(c);
    // Layer 0: 8 + 128 bytes, one 210-byte point record, group count, then the first group's
    // member position.
    const size_t firstMember = 56 + 136 + 210 + 4 + 4;
    // Makes sure that offset 410 really holds the position of p, which is 0. If the layout
    // changes, the test stops here and does not overwrite some other field.
    ASSERT_EQ(Get<int32_t>(b, firstMember), 0);
    // The layer has one shape, so position 9 leads to none.
    Put<int32_t>(b, firstMember, 9);
    Seal(b);
    Messages m;
    MeasureController r(WindowHandle{}, nullptr);
    ASSERT_TRUE(r.ReadBlob(b));
    // The message appears although ReadBlob returns true: a group that cannot be resolved costs
    // the groups of its layer, not the load.
    EXPECT_EQ(m.seen, std::vector<QString>{QStringLiteral("ids_errorfile")});
    ASSERT_EQ(r.layers().size(), 2u);
    EXPECT_TRUE(r.layers()[0]->groups().empty()) << "the second group is not read either";
    EXPECT_EQ(r.layers()[0]->shapes().size(), 1u);
    EXPECT_EQ(r.layers()[1]->name(), QStringLiteral("second"));
    EXPECT_EQ(r.layers()[1]->shapes().size(), 1u);
}

TEST(MeasureBlob, StreamRefusesSizesBeyondTheFile)
{
    MeasureController c(WindowHandle{}, nullptr);
    c.AddLayer()->AddShape(std::make_unique<Point>(POINT{3, 3}));
    const std::vector<uint8_t> b = WriteBlob(c);
    // 20 bytes end inside the digest, before the size field at 32. One byte less than the whole
    // leaves a size field that promises more than the file holds. The full length must load.
    for (size_t cut : {size_t(20), b.size() - 1, b.size()}) {
        Messages m;
        QTemporaryFile f;
        ASSERT_TRUE(f.open());
        // Some image bytes before the blob, as behind the pixels of a saved image.
        f.write("pixels");
        f.write(reinterpret_cast<const char*>(b.data()), qsizetype(cut));
        // The file is opened a second time by name below, so bytes still in Qt's buffer would be
        // missing there.
        f.flush();
        std::FILE* file = std::fopen(f.fileName().toLocal8Bit().constData(), "rb");
        ASSERT_NE(file, nullptr);
        // Skips the six bytes of "pixels"; the reader starts at the current position of the stream
        // and not at the start of the file.
        std::fseek(file, 6, SEEK_SET);
        MeasureController r(WindowHandle{}, nullptr);
        const bool ok = r.ReadBlobFromStream(file);
        std::fclose(file);
        EXPECT_EQ(ok, cut == b.size()) << cut;
        EXPECT_EQ(r.CountShapes(), cut == b.size() ? 1 : 0);
        if (cut != b.size()) {
            EXPECT_EQ(m.seen, std::vector<QString>{QStringLiteral("ids_errordata")});
        }
    }
}

} // namespace
