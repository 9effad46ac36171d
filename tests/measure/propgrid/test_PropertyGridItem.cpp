// Grid properties: list values by index, refused type changes, label texts, arrow samples and
// the segment selector's options.
#include "measure/propgrid/PropertyGridItem.h"
#include "measure/propgrid/PropertyList.h"
#include "measure/propgrid/SegmentSelector.h"
#include "measure/shapes/ArrowDrawing.h"
#include "measure/table/MeasureExports.h"
#include "tests/measure/propgrid/FakeShapes.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Checks grid properties on their own, without a grid on screen: how a value is accepted, how
// ticked options become a label, and which options arrow and segment rows offer. The segment tests
// use hand-made shapes with known lengths. The last test formats such lengths once and follows the
// same texts to the file and the workbook, with the clipboard export beside them.
TEST(PropertyGridItem, ListTakesAnOptionIndexAndRefusesOthers)
{
    PropertyGridItem combo(PropertyEditorKind::Combo, QStringLiteral("pos"), QString(), 0);
    combo.AddOption(QStringLiteral("Default"));
    combo.AddOption(QStringLiteral("Start"));
    combo.AddOption(QStringLiteral("Start")); // added once only
    EXPECT_EQ(combo.options().size(), 2);
    EXPECT_TRUE(combo.SetValue(1));
    EXPECT_EQ(combo.value().toString(), QStringLiteral("Start"));
    EXPECT_EQ(combo.GetOptionIndex(), 1);
    EXPECT_FALSE(combo.SetValue(5)) << "an index without option stays an int and is refused";
    EXPECT_EQ(combo.value().toString(), QStringLiteral("Start"));

    // A text row has no options an index could pick from, so a whole number is a change of type
    // and the old text stays.
    PropertyGridItem text(PropertyEditorKind::Plain, QStringLiteral("t"), QStringLiteral("abc"), 0);
    EXPECT_FALSE(text.SetValue(7));
    EXPECT_EQ(text.value().toString(), QStringLiteral("abc"));
}

TEST(PropertyGridItem, LabelTextJoinsTickedOptionsInOrder)
{
    PropertyGridItem label(PropertyEditorKind::Label, QStringLiteral("l"), QString(), 0);
    for (const char* o : {"A", "B", "C"})
        label.AddOption(QString::fromLatin1(o));
    EXPECT_EQ(label.FormatProperty(QStringLiteral("None")), QStringLiteral("None"));
    // Ticked in the order 2, 0, yet the text reads "A; C": the options' order decides, not the
    // order of ticking.
    label.SetSelected(2, true);
    label.SetSelected(0, true);
    label.SetSelected(7, true); // no such option: skipped
    EXPECT_EQ(label.FormatProperty(QStringLiteral("None")), QStringLiteral("A; C"));
}

TEST(PropertyGridItem, ArrowSetsChooseTheirSamples)
{
    struct Case {
        int32_t set, value, sample;
        qsizetype options;
    };
    // The same value means different arrows in different sets: 0 is no arrow in set 0 but the open
    // arrow in set 1. The last number is how many options the set offers.
    for (const Case& c :
         {Case{0, 0, ArrowNone, 6}, Case{0, 5, ArrowFilledBar, 6}, Case{1, 0, ArrowOpen, 2},
          Case{1, 1, ArrowFilled, 2}, Case{2, 2, ArrowFilled, 3}}) {
        PropertyGridItem arrow(PropertyEditorKind::LineArrow, QStringLiteral("a"), c.value, 0);
        arrow.SetArrowSet(c.set);
        EXPECT_EQ(PropertyGridItem::ArrowSample(c.set, c.value), c.sample) << c.set << c.value;
        EXPECT_EQ(arrow.options().size(), c.options) << c.set;
    }
}

TEST(PropertyGridItem, SegmentSelectorOptions)
{
    struct Case {
        std::vector<double> lengths;
        std::vector<QString> values; // expected value options, then the export entries
        bool more;
    };
    // Lengths 1 to 12, of which only the first ten, "1.00" to "10.00", are expected as options;
    // "..." stands for the rest. The other cases show that equal lengths share one option.
    std::vector<double> twelve;
    std::vector<QString> tenTexts;
    for (int i = 0; i < 12; ++i) {
        twelve.push_back(i + 1);
        if (i < 10)
            tenTexts.push_back(QString::asprintf("%.2f", double(i + 1)));
    }
    const Case cases[] = {
        {twelve, tenTexts, true},
        {{2.5, 2.5, 2.5}, {QStringLiteral("2.50")}, false},
        {{4, 4, 4, 4}, {QStringLiteral("4.00")}, false},
    };
    for (const Case& c : cases) {
        SegmentShape shape(c.lengths);
        ResultRow row{ResultSegmentLengths, &shape, QStringLiteral("seg"), QString()};
        PropertyGridItem p(PropertyEditorKind::Segment, QStringLiteral("seg"), QString(), 0);
        FillSegmentOptions(p, row);
        const QStringList& o = p.options();
        // Three export entries follow the values: 10 + 1 + 3 = 14 options for the twelve lengths,
        // 1 + 0 + 3 = 4 for the equal ones.
        ASSERT_EQ(size_t(o.size()), c.values.size() + (c.more ? 1 : 0) + 3);
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(o[qsizetype(i)], c.values[i]);
        if (c.more) {
            EXPECT_EQ(o[10], QStringLiteral("..."));
        }
        EXPECT_EQ(o.back(), QStringLiteral("ids_expseglen2"));
        EXPECT_EQ(p.value().toString(), o.front()) << "the first option is shown";
        EXPECT_FALSE(p.allowEdit());
    }
}

namespace {
// Gives no value for its second segment, as a shape does for a segment it cannot measure.
class GappedSegments : public SegmentShape {
public:
    using SegmentShape::SegmentShape;
    // The segment count stays that of the base, so callers still ask for segment 1 and must cope
    // with the false; `v` is then left untouched.
    bool GetSegmentLength(int32_t i, double& v) const override
    {
        return i != 1 && SegmentShape::GetSegmentLength(i, v);
    }
};

// Has unzip print one entry to its standard output, so the tool must be on the path. If it cannot
// run or the entry is missing, the result is empty.
QByteArray ZipEntry(const QString& zip, const QString& entry)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, entry});
    p.waitForFinished();
    return p.readAllStandardOutput();
}
} // namespace

TEST(SegmentExports, ValuesTheShapeGivesGoToClipboardFileAndWorkbook)
{
    const GappedSegments shape({50, 7, 12.25});
    const std::vector<QString> texts = SegmentValueTexts(shape, false);
    // The gap keeps its place as an empty text, so the position still tells the segment. Joining
    // leaves it out, which gives two values from three texts.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(JoinSegmentValues(texts), QStringLiteral("50.00,12.25"));
    EXPECT_TRUE(JoinSegmentValues({QString(), QString()}).isEmpty());

    ExportSegmentValues(shape, false, 0, nullptr);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("50.00,12.25"));

    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("s.csv"));
    ASSERT_TRUE(WriteSegmentValuesFile(csv, JoinSegmentValues(texts)));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("50.00,12.25")) << "the values alone, no line end";

    // One value a row in column A; the missing one leaves row 2 empty; numbers stay numbers.
    const QString book = dir.filePath(QStringLiteral("s.xlsx"));
    ASSERT_TRUE(WriteValueColumnWorkbook(book, texts, nullptr));
    const QByteArray sheet = ZipEntry(book, QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(sheet.contains("<c r=\"A1\"><v>50</v></c>")) << sheet.constData();
    // An empty sheet would pass this check too; the checks for A1 and A3 around it prove that the
    // sheet was really read.
    EXPECT_FALSE(sheet.contains("r=\"A2\""));
    EXPECT_TRUE(sheet.contains("<c r=\"A3\"><v>12.25</v></c>"));
    EXPECT_FALSE(sheet.contains("r=\"B"));
}
