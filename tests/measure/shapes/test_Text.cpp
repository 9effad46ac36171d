// Text boxes: records of the old and current layouts, the text length limits, the preview row,
// property edits and drawing on both roads.
#include "tests/measure/shapes/MeasureFixtures.h"
#include "tests/measure/shapes/RecordBytes.h"

#include "measure/layers/MeasureHost.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/props/PropertyRowList.h"
#include "measure/shapes/D2DRenderTarget.h"
#include "measure/shapes/GdiDeviceContext.h"
#include "measure/shapes/ShapeFactory.h"
#include "measure/shapes/ShapeGeometry.h"
#include "measure/shapes/ShapeRecord.h"
#include "measure/shapes/ShapeRecordIo.h"
#include "measure/shapes/Text.h"

#include <QImage>
#include <QPainter>

namespace {

// A LOGFONTW of the given height, weight and italic flag with an ASCII face name.
RecordBytes& Font(RecordBytes& b, int32_t height, int32_t weight, uint8_t italic,
                  const char16_t* face)
{
    // The order is LOGFONTW's own: five 32-bit values, eight single bytes and 32 face units, 20 +
    // 8 + 64 = 92 bytes. The fourth single byte is the character set, 1 being DEFAULT_CHARSET.
    b.i32(height).i32(0).i32(0).i32(0).i32(weight);
    b.u8(italic).u8(0).u8(0).u8(1).u8(0).u8(0).u8(0).u8(0);
    return b.utf16(face, 32);
}

class TextTest : public MeasureTest {
protected:
    void SetUp() override
    {
        MeasureTest::SetUp();
        InitMeasureDefaults();
    }
    std::unique_ptr<Shape> Read(RecordBytes b, int version)
    {
        // The record arrives by value, so sized() changes this copy and not the caller's. A
        // refused record comes back as a null pointer, which the tests check directly.
        b.sized();
        RecordReader r(b.data);
        return ReadShape(r, version, layer);
    }
    // A text record of the current layout with n as the stored count and these units.
    RecordBytes Current(uint32_t n, const std::u16string& units)
    {
        // The count n is stored as given and never compared with units, so a test can make the two
        // disagree. A terminator has to be part of units; none is added here.
        RecordBytes b = BaseRecord(7, 30, 40, 10, 20, 0, 2, 0x112233, 1, 0x445566, 0);
        Font(b, -16, 700, 1, u"Sans");
        b.u32(0x00AA00).u32(2).u32(n);
        for (char16_t c : units)
            b.raw(&c, 2);
        return b;
    }
    QImage Draw(Shape& s, bool screen)
    {
        QImage img(200, 120, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        if (screen) {
            D2DRenderTarget t(p);
            D2DSolidBrush brush;
            s.DrawD2D(t, brush, false);
        } else {
            GdiDeviceContext dc(p);
            s.DrawGdi(dc, false);
        }
        // The painter has to finish before the image is handed back. The target or device context
        // drawing through it has already gone out of scope with its branch.
        p.end();
        return img;
    }
    // The leftmost and rightmost columns holding pure black pixels (the text colour).
    static std::pair<int, int> InkColumns(const QImage& img)
    {
        // The starting values are crossed, so an image without ink returns lo > hi, which the
        // caller tests for. Any grey below 100 counts as ink, so dark antialiased edges are
        // included.
        int lo = img.width(), hi = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 100) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
        return {lo, hi};
    }
};

TEST_F(TextTest, CurrentRecordReadsEveryFieldAndWritesTheSameBytes)
{
    // The length 4 is passed explicitly: without it the string would stop at the NUL and lose the
    // terminator that the stored count includes.
    RecordBytes b = Current(4, std::u16string(u"A\nb\0", 4));
    b.sized();
    RecordReader r(b.data);
    std::unique_ptr<Shape> s = ReadShape(r, 19, layer);
    ASSERT_TRUE(s);
    auto* t = dynamic_cast<Text*>(s.get());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->text(), QStringLiteral("A\nb"));
    EXPECT_EQ(t->font().lfHeight, -16);
    EXPECT_EQ(t->font().lfWeight, 700);
    EXPECT_EQ(t->font().lfItalic, 1);
    EXPECT_EQ(QString::fromUtf16(t->font().lfFaceName), QStringLiteral("Sans"));
    EXPECT_EQ(t->textColor(), 0x00AA00u);
    EXPECT_EQ(t->textFormat(), 2u);
    EXPECT_EQ(r.remaining(), 0u);
    // 312 is the size with an empty text: 206 bytes of base record, 92 of font, 12 for colour,
    // format and count, and 2 for the terminator. Each character adds two bytes.
    EXPECT_EQ(t->GetSerializedSize(), 312u + 2 * 3);
    // The box keeps the corners as placed: bottom-right first.
    ShapeGeometry g;
    t->GetGeometry(g);
    EXPECT_EQ(g.type, ShapeGeometryType::TextBox);
    EXPECT_EQ(g.box.left, 30);
    EXPECT_EQ(g.box.top, 40);
    EXPECT_EQ(g.box.right, 10);
    EXPECT_EQ(g.box.bottom, 20);

    std::vector<uint8_t> out(t->GetSerializedSize());
    RecordWriter w(out);
    ASSERT_TRUE(t->Serialize(w, 0, 0));
    // Equal bytes also show that the corners are written back in their placed order and that the
    // count again includes the terminator.
    EXPECT_EQ(out, b.data);
}

TEST_F(TextTest, OldRecordsTakeTheFaceAndTextFromTheCodePage)
{
    RecordBytes b = OldBaseRecord(7, 0, 0, 50, 20);
    // The old font is the narrow form: the same 20 + 8 bytes, then a face of 32 single bytes, 60
    // in all instead of 92.
    b.i32(-12).i32(0).i32(0).i32(0).i32(400).zeros(8);
    const char face[32] = "Serif";
    b.raw(face, 32);
    // The count 6 is five characters and the NUL that ends the literal. The carriage return and
    // line feed count separately and both stay in the text.
    b.u32(0xFF).u32(1).u32(6).raw("Hi\r\nx", 6);
    std::unique_ptr<Shape> s = Read(b, 2);
    ASSERT_TRUE(s);
    const auto& t = static_cast<const Text&>(*s);
    EXPECT_EQ(QString::fromUtf16(t.font().lfFaceName), QStringLiteral("Serif"));
    EXPECT_EQ(t.font().lfHeight, -12);
    EXPECT_EQ(t.text(), QStringLiteral("Hi\r\nx"));
    EXPECT_EQ(t.textColor(), 0xFFu);
}

TEST_F(TextTest, StoredCountMustLieWithinTheReaderLimit)
{
    EXPECT_FALSE(Read(Current(0, u""), 19)) << "a count without the terminator";
    // All 8193 units are really present, so the refusal comes from the count being above 8192 and
    // not from a record that ends early.
    const std::u16string over(8193, u'x');
    EXPECT_FALSE(Read(Current(8193, over), 19));
    EXPECT_FALSE(Read(Current(10, u"short"), 19)) << "a count past the record's end";

    // The longest text accepted: 8191 characters and the terminator.
    std::u16string longest(8191, u'w');
    longest.push_back(0);
    std::unique_ptr<Shape> s = Read(Current(8192, longest), 19);
    ASSERT_TRUE(s);
    auto& t = static_cast<Text&>(*s);
    EXPECT_EQ(t.text().size(), 8191);
    std::vector<uint8_t> out(t.GetSerializedSize());
    RecordWriter w(out);
    ASSERT_TRUE(t.Serialize(w, 0, 0));
    RecordReader r(out);
    std::unique_ptr<Shape> again = ReadShape(r, 19, layer);
    ASSERT_TRUE(again);
    EXPECT_EQ(static_cast<Text&>(*again).text(), t.text());

    // A longer text set in code is cut, so what is written can be read back.
    t.SetText(QString(9000, u'z'));
    // 8191 characters and the terminator make 8192, the largest count the reader takes.
    EXPECT_EQ(t.text().size(), 8191);
}

TEST_F(TextTest, SizeOfTenCharactersAndThePreviewRow)
{
    Text t(RECT{0, 0, 10, 10});
    t.SetText(QStringLiteral("0123456789"));
    // Ten characters at two bytes each on top of the 312 bytes of an empty text: 312 + 20 = 332.
    EXPECT_EQ(t.GetSerializedSize(), 332u);
    struct Case {
        const char* text;
        const char* preview;
    };
    // Outer spaces do not show in the preview. Four characters still appear whole, the five of
    // "hello" shrink to the first letter and dots, and a blank text gives dots, so the row is not
    // left empty.
    const Case cases[] = {
        {"abcd", "abcd"}, {"  hello  ", "h..."}, {"", "..."}, {"   ", "..."}, {" ab ", "ab"}};
    for (const Case& c : cases)
        EXPECT_EQ(Text::PreviewText(QString::fromLatin1(c.text)), QString::fromLatin1(c.preview))
            << c.text;
}

TEST_F(TextTest, PropertyEditsCompareTheWholeFont)
{
    auto* t = static_cast<Text*>(layer->AddShape(CreateShapeForKind(MeasureKind::Text, {5, 5})));
    ASSERT_TRUE(t);
    StyleRow row;
    row.propertyId = PropFont;
    row.font = t->font();
    // Taken after the shape was added, so repaints caused by adding it do not count.
    const int before = repaints;
    // True means that the text box has this property, not that anything changed; the repaint count
    // tells the two apart.
    EXPECT_TRUE(t->ApplyProperty(row));
    EXPECT_EQ(repaints, before) << "an unchanged font repaints nothing";
    row.font.lfItalic = 1;
    EXPECT_TRUE(t->ApplyProperty(row));
    EXPECT_EQ(t->font().lfItalic, 1);
    EXPECT_GT(repaints, before);

    StyleRow frame;
    frame.propertyId = PropFrame;
    // A value other than 0 or 1 shows that the frame setting is reduced to a flag: 7 is stored as
    // 1.
    frame.value = 7;
    EXPECT_TRUE(t->ApplyProperty(frame));
    EXPECT_EQ(t->borderFlag(), 1);
    StyleRow other;
    other.propertyId = PropArrowStart;
    EXPECT_FALSE(t->ApplyProperty(other));

    PointRow p;
    p.x = 9;
    p.y = 9;
    // The box has two corners, numbered 0 and 1, so index 2 is refused. Index 1 is the right and
    // bottom corner.
    EXPECT_FALSE(t->ApplyPointProperty(2, p));
    EXPECT_TRUE(t->ApplyPointProperty(1, p));
    EXPECT_EQ(t->bounds().right, 9);
}

TEST_F(TextTest, NoLabelWhateverTheFlags)
{
    Text* t = static_cast<Text*>(layer->AddShape(std::make_unique<Text>(RECT{10, 10, 90, 40})));
    // With all 64 bits set, a missing label cannot be put down to a cleared flag.
    t->SetLabelFlagsField(~uint64_t(0));
    t->SetText(QStringLiteral("note"));
    POINT anchor{};
    EXPECT_EQ(t->GetLabelAnchor(anchor), 0);
    EXPECT_FALSE(t->HasMeasurement());
    QString v;
    EXPECT_FALSE(t->GetValueText(v));
}

TEST_F(TextTest, AlignmentAndInsetOnBothRoads)
{
    for (bool screen : {true, false}) {
        for (uint32_t format : {0u, 1u, 2u}) {
            // Corners placed bottom-right first; the box is drawn ordered.
            Text* t =
                static_cast<Text*>(layer->AddShape(std::make_unique<Text>(RECT{190, 100, 10, 10})));
            LOGFONTW lf{};
            lf.lfHeight = -14;
            lf.lfWeight = 400;
            const char16_t face[] = u"DejaVu Sans";
            std::copy(std::begin(face), std::end(face), lf.lfFaceName);
            t->SetFont(lf);
            // Without this a dark frame would count as ink, and InkColumns would measure the box
            // instead of the text.
            t->SetBorderFlag(0);
            StyleRow row;
            row.propertyId = PropTextAlign;
            row.value = int32_t(format);
            t->ApplyProperty(row);
            t->SetText(QStringLiteral("III"));
            const auto [lo, hi] = InkColumns(Draw(*t, screen));
            ASSERT_LE(lo, hi) << "no text drawn";
            const char* road = screen ? "screen" : "device";
            if (format == 0) {
                EXPECT_GE(lo, 12) << road << ": inset of at least 2 without a border";
                EXPECT_LE(lo, 16) << road;
            } else if (format == 1) {
                // The ordered box runs from 10 to 190, so its centre is (10 + 190) / 2 = 100. The
                // tolerance of 3 leaves room for the font's side bearings and rounding.
                EXPECT_NEAR((lo + hi) / 2.0, 100.0, 3.0) << road;
            } else {
                // The last ink must end 3 to 8 columns before the right edge at 190, which allows
                // for the inset and the space beside the letter.
                EXPECT_LE(hi, 187) << road;
                EXPECT_GE(hi, 182) << road;
            }
            layer->RemoveShape(t);
        }
    }
}

TEST_F(TextTest, DialogCancelledOrOkLeavesTheRightText)
{
    Text* t = static_cast<Text*>(layer->AddShape(std::make_unique<Text>(RECT{0, 0, 10, 10})));
    t->SetText(QStringLiteral("old"));
    MeasureHost().editText = [](QString& text) {
        // The callback changes its string and then reports a cancel. The old text survives only if
        // the dialog works on a copy and takes it over when the callback returns true.
        text = QStringLiteral("changed");
        return false;
    };
    EXPECT_FALSE(t->EditDialog());
    EXPECT_EQ(t->text(), QStringLiteral("old"));
    MeasureHost().editText = [](QString& text) {
        EXPECT_EQ(text, QStringLiteral("old")) << "the dialog opens on the current text";
        text = QStringLiteral("new\nline");
        return true;
    };
    EXPECT_TRUE(t->EditDialog());
    EXPECT_EQ(t->text(), QStringLiteral("new\nline"));
    // The host is shared by the whole program, so the callback is removed; otherwise a later test
    // that opens the dialog would run this one's lambda.
    MeasureHost().editText = nullptr;
}

} // namespace
