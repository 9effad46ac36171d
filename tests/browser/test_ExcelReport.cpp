// Excel reports filled from a hand-made .xlsx template, read back with Qt's own XML reader.
#include "ReportFixtures.h"
#include "ReportTestData.h"
#include "browser/reports/ExcelReport.h"
#include "tests/CommaLocaleProcess.h"
#include "tests/WorkbookNumbers.h"

#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <random>

namespace {

// ReadSheet parses with namespace processing on, so elements are found by namespace URI and local
// name, whatever prefix the written file uses.
const char* kS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* kXdr = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";

// kRelsNs is a whole attribute to be placed inside an opening tag; kRelBase is only the front of a
// type URI, which Rel completes with a short name such as "worksheet".
const char* kRelsNs = "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"";
const char* kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The target is relative to the folder of the part that owns the relationships, which is why the
// sheet's drawing is written "../drawings/drawing1.xml". Nothing is escaped, so the arguments must
// already be valid attribute text.
std::string Rel(const char* id, const char* type, const char* target)
{
    return std::string("<Relationship Id=\"") + id + "\" Type=\"" + kRelBase + type +
           "\" Target=\"" + target + "\"/>";
}

// Builds a cell that points into the shared string table by zero-based index. S("A2", 1, "1") is
// cell A2 with format 1 showing entry 1, {{MT}}; without a style the s attribute is left out
// altogether.
std::string S(const char* ref, int index, const char* style = nullptr)
{
    return std::string("<c r=\"") + ref + "\"" +
           (style ? std::string(" s=\"") + style + "\"" : "") + " t=\"s\"><v>" +
           std::to_string(index) + "</v></c>";
}

// Returns the package as part name to contents, ready for WriteZipFixture. activeTab is
// zero-based, so 1 makes the sheet "Two" the active one. The tests name cells by fixed references,
// so moving a cell here changes what they must expect.
std::map<std::string, std::string> Template(int activeTab = 0)
{
    std::map<std::string, std::string> parts;
    // There is deliberately no entry for png: the first test checks that filling the picture slot
    // adds one.
    parts["[Content_Types].xml"] =
        "<?xml version=\"1.0\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/></Types>";
    parts["_rels/.rels"] = std::string("<?xml version=\"1.0\"?><Relationships ") + kRelsNs + ">" +
                           Rel("rId1", "officeDocument", "xl/workbook.xml") + "</Relationships>";
    parts["xl/workbook.xml"] =
        "<?xml version=\"1.0\"?><workbook "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<bookViews><workbookView activeTab=\"" +
        std::to_string(activeTab) +
        "\"/></bookViews><sheets><sheet name=\"One\" sheetId=\"1\" r:id=\"rId1\"/>"
        "<sheet name=\"Two\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>";
    parts["xl/_rels/workbook.xml.rels"] =
        std::string("<?xml version=\"1.0\"?><Relationships ") + kRelsNs + ">" +
        Rel("rId1", "worksheet", "worksheets/sheet1.xml") +
        Rel("rId2", "worksheet", "worksheets/sheet2.xml") +
        Rel("rId3", "sharedStrings", "sharedStrings.xml") +
        Rel("rId4", "calcChain", "calcChain.xml") + "</Relationships>";
    // The chain names B6, the only formula cell. Its reference no longer fits once rows are
    // inserted above it, and the first test expects the whole part to go.
    parts["xl/calcChain.xml"] = "<?xml version=\"1.0\"?><calcChain "
                                "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                                "main\"><c r=\"B6\" i=\"1\"/></calcChain>";
    // The order matters, because the S calls below refer to these entries by position. Entry 2
    // splits {{YYYY}} over a bold and a plain run, so it is found only by a search that looks at
    // the joined text of the runs.
    parts["xl/sharedStrings.xml"] =
        "<?xml version=\"1.0\"?><sst "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<si><t>{{MH}}</t></si>"                                            // 0
        "<si><t>{{MT}}</t></si>"                                            // 1
        "<si><r><rPr><b/></rPr><t>Year {{YY</t></r><r><t>YY}}</t></r></si>" // 2
        "<si><t>{{MT.1.1.2}}</t></si>"                                      // 3
        "<si><t>Total {{lu}}</t></si>"                                      // 4
        "<si><t>{{YYYY}}</t></si>"                                          // 5
        "<si><t>{{MT.1.1.3}}</t></si>"                                      // 6
        "</sst>";
    // The head leaves the worksheet and sheetData elements open; each sheet appends its rows and
    // closes both itself.
    const std::string sheetHead =
        "<?xml version=\"1.0\"?><worksheet "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<dimension ref=\"A1:AA129\"/><sheetData>";
    // AA3 and A129 hold table markers one column and one row outside the searched area of A to Z
    // and 1 to 128. B2 is an empty cell with its own format, to be passed on to the filled rows.
    // The formula in B6 holds B2 both as a reference and inside quotes, so a plain text
    // replacement would spoil the quoted one.
    parts["xl/worksheets/sheet1.xml"] =
        sheetHead + "<row r=\"1\">" + S("A1", 0) +
        "</row><row r=\"2\" s=\"3\" customFormat=\"1\">" + S("A2", 1, "1") +
        "<c r=\"B2\" s=\"2\"/></row><row r=\"3\">" + S("AA3", 1) + "</row><row r=\"5\">" +
        S("A5", 2) + S("B5", 3) + S("C5", 6) + "</row><row r=\"6\">" + S("A6", 4) +
        "<c r=\"B6\"><f>SUM(B2:B3)+\"B2\"</f><v>0</v></c></row><row r=\"129\">" + S("A129", 1) +
        "</row></sheetData><mergeCells count=\"1\"><mergeCell ref=\"D5:E6\"/>"
        "</mergeCells><drawing r:id=\"rId1\"/></worksheet>";
    // Relationship ids count per owning part: this rId1 is the one the drawing element of sheet1
    // refers to, and is unrelated to rId1 of the workbook.
    parts["xl/worksheets/_rels/sheet1.xml.rels"] =
        std::string("<?xml version=\"1.0\"?><Relationships ") + kRelsNs + ">" +
        Rel("rId1", "drawing", "../drawings/drawing1.xml") + "</Relationships>";
    parts["xl/worksheets/sheet2.xml"] =
        sheetHead + "<row r=\"1\">" + S("A1", 5) + S("B1", 1) + "</row></sheetData></worksheet>";
    // The slot is marked by {{IP}} in the picture's title. Anchor columns and rows count from
    // zero, so 5 and 3 mean cell F4. At 12700 units to the point, the extent of 2540000 x 1270000
    // is a box of 200 x 100 pt.
    parts["xl/drawings/drawing1.xml"] =
        "<?xml version=\"1.0\"?><xdr:wsDr "
        "xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<xdr:twoCellAnchor editAs=\"oneCell\"><xdr:from><xdr:col>5</xdr:col><xdr:colOff>0"
        "</xdr:colOff><xdr:row>3</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to>"
        "<xdr:col>9</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>10</xdr:row><xdr:rowOff>0"
        "</xdr:rowOff></xdr:to><xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"2\" name=\"P\" "
        "title=\"{{IP}}\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"rId1\"/>"
        "<a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr><a:xfrm><a:off x=\"0\" "
        "y=\"0\"/><a:ext cx=\"2540000\" cy=\"1270000\"/></a:xfrm><a:prstGeom prst=\"rect\">"
        "<a:avLst/></a:prstGeom></xdr:spPr></xdr:pic><xdr:clientData/></xdr:twoCellAnchor>"
        "</xdr:wsDr>";
    parts["xl/drawings/_rels/drawing1.xml.rels"] =
        std::string("<?xml version=\"1.0\"?><Relationships ") + kRelsNs + ">" +
        Rel("rId1", "image", "../media/image1.png") + "</Relationships>";
    parts["xl/media/image1.png"] = "not read";
    return parts;
}

// A parsed sheet together with the shared strings its cells point to. The document is mutable
// because QDomDocument's element search is not a const method, while the tests hold the sheet as
// const.
struct SheetCells {
    mutable QDomDocument doc;
    QStringList sharedStrings;

    // Scans the cells in document order and returns the first with this reference, or a null
    // element if there is none. Attributes of a null element read as empty, so callers may ask for
    // a format without checking first.
    QDomElement Cell(const QString& ref) const
    {
        const QDomNodeList cells = doc.elementsByTagNameNS(kS, "c");
        for (int i = 0; i < cells.size(); ++i)
            if (cells.at(i).toElement().attribute("r") == ref)
                return cells.at(i).toElement();
        return {};
    }
    // "n:<value>" for numbers, "s:<text>" for texts, "f:<formula>", "" for none.
    QString Value(const QString& ref) const
    {
        const QDomElement c = Cell(ref);
        if (c.isNull())
            return {};
        // The formula is looked for before the type and the value, since a formula cell can also
        // carry a cached result, as B6 of the template does with its 0.
        if (!c.firstChildElement("f", kS).isNull())
            return "f:" + c.firstChildElement("f", kS).text();
        const QString t = c.attribute("t");
        if (t == "inlineStr")
            return "s:" + c.firstChildElement("is", kS).text();
        // QStringList::value gives an empty string for an index outside the table, so a bad index
        // shows up as "s:" in a failed comparison instead of ending the test run.
        if (t == "s")
            return "s:" + sharedStrings.value(c.firstChildElement("v", kS).text().toInt());
        // A formatted cell without a value reads the same as a missing cell. A test that must tell
        // them apart has to look at the attributes through Cell as well.
        if (c.firstChildElement("v", kS).isNull())
            return {};
        return "n:" + c.firstChildElement("v", kS).text();
    }
};

// Loads one sheet and the shared strings of the same file. A sheet that does not parse is recorded
// as a failure but does not stop the test, because a fatal assertion cannot be used in a function
// that returns a value.
SheetCells ReadSheet(const QString& path, const std::string& part)
{
    SheetCells s;
    EXPECT_TRUE(s.doc.setContent(ReadZipPart(path, part), true));
    QDomDocument sst;
    sst.setContent(ReadZipPart(path, "xl/sharedStrings.xml"), true);
    // text() joins all runs of an entry, so a string with mixed formats becomes one plain text.
    // The list keeps the file's order, as the cells index into it.
    for (QDomElement si = sst.documentElement().firstChildElement("si", kS); !si.isNull();
         si = si.nextSiblingElement("si", kS))
        s.sharedStrings << si.text();
    return s;
}

} // namespace

TEST(ExcelReport, FillsHeadersRowsInlinePlaceholdersAndPicturesOfTheFirstSheet)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("t.xlsx");
    const QString out = dir.filePath("r.xlsx");
    ASSERT_TRUE(WriteZipFixture(in, Template()));
    ReportData data = MakeReportData();
    // The second table's rows follow the first's, so this is the fourth row of the filled block
    // and its first value belongs in A5.
    data.tables[1].rows[1][0].clear(); // an empty value leaves an empty, formatted cell
    QString error;
    ASSERT_TRUE(CreateExcelReport(in, out, data, kReportTime, &error)) << error.toStdString();
    const SheetCells s = ReadSheet(out, "xl/worksheets/sheet1.xml");

    // {{MH}} in A1: the header texts of the report columns.
    EXPECT_EQ(s.Value("A1"), "s:#");
    EXPECT_EQ(s.Value("B1"), "s:Length");
    EXPECT_EQ(s.Value("C1"), "s:Area");
    // {{MT}} in A2 with four rows: three rows inserted; plain numbers are numbers, everything
    // that a spreadsheet would take for a formula is text, and no value is expanded.
    const struct {
        const char* ref;
        const char* value;
    } rows[] = {
        {"A2", "n:1"},        {"B2", "s:=1+1"}, {"C2", "n:-5"},   {"A3", "n:2"},
        {"B3", "s:@SUM(A1)"}, {"C3", "s:+1"},   {"A4", "n:1"},    {"B4", "s:{{MT}}"},
        {"C4", "s:007"},      {"A5", ""},    {"B5", "n:12.5"}, {"C5", "s:{{YYYY}}"},
    };
    // A negative number such as -5 stays a number, while +1 and 007 must be text: as numbers they
    // would lose the sign and the leading zeros. The values {{MT}} and {{YYYY}} come from the data
    // and must survive as they are.
    for (const auto& r : rows)
        EXPECT_EQ(s.Value(r.ref), QString::fromUtf8(r.value)) << r.ref;
    // A5 has no value, so its format is what shows that the cell was written and not just left
    // out.
    for (const char* ref : {"A2", "A3", "A4", "A5"})
        EXPECT_EQ(s.Cell(ref).attribute("s"), "1") << ref; // the marker row's formats
    for (const char* ref : {"B2", "B3", "B4"})
        EXPECT_EQ(s.Cell(ref).attribute("s"), "2") << ref;

    // The rows below moved down by three, their formula, merged cells and picture with them;
    // the inline placeholders were replaced there, split runs and all, values stored as text.
    EXPECT_EQ(s.Value("A8"), "s:Year 2026");
    EXPECT_FALSE(s.Cell("A8").elementsByTagNameNS(kS, "b").isEmpty()); // the run's format stays
    EXPECT_EQ(s.Value("B8"), "s:=1+1");
    EXPECT_EQ(s.Value("C8"), "n:-5");
    EXPECT_EQ(s.Value("A9"), QString::fromUtf8("s:Total µm"));
    // Both ends of the range move by the three inserted rows, 2 to 5 and 3 to 6, although row 2 is
    // the marker row itself. The B2 in quotes is text and stays.
    EXPECT_EQ(s.Value("B9"), "f:SUM(B5:B6)+\"B2\"");
    // D5:E6 plus three rows.
    EXPECT_EQ(s.doc.elementsByTagNameNS(kS, "mergeCell").at(0).toElement().attribute("ref"),
              "D8:E9");
    // Beyond row 128 and column Z nothing is searched.
    EXPECT_EQ(s.Value("A132"), "s:{{MT}}");
    EXPECT_EQ(s.Value("AA6"), "s:{{MT}}");

    // The sheet that is not active keeps its placeholders.
    EXPECT_EQ(ReadSheet(out, "xl/worksheets/sheet2.xml").Value("A1"), "s:{{YYYY}}");

    // The calculation chain went; the workbook recalculates when opened.
    EXPECT_EQ(ZipPartSizes(out).count("xl/calcChain.xml"), 0u);
    // The relationship and the content type entry have to go along with the part; otherwise the
    // package would still refer to something it no longer contains.
    EXPECT_FALSE(ReadZipPart(out, "xl/_rels/workbook.xml.rels").contains("calcChain"));
    EXPECT_FALSE(ReadZipPart(out, "[Content_Types].xml").contains("calcChain"));
    // The cached 0 in the formula cell was not computed from the new values, so the spreadsheet
    // program is told to recalculate on loading.
    EXPECT_TRUE(ReadZipPart(out, "xl/workbook.xml").contains("fullCalcOnLoad=\"1\""));

    // {{IP}}: the first image (400 x 400 px) in the 200 x 100 pt box is 100 x 100 pt, anchored
    // at its old top-left cell, moved down with its row.
    QDomDocument drawing;
    ASSERT_TRUE(drawing.setContent(ReadZipPart(out, "xl/drawings/drawing1.xml"), true));
    const QDomElement anchor = drawing.documentElement().firstChildElement();
    EXPECT_EQ(anchor.localName(), "oneCellAnchor");
    // Row 3 plus three inserted rows, still counted from zero, so the picture now starts in the
    // seventh row.
    EXPECT_EQ(anchor.firstChildElement("from", kXdr).firstChildElement("row", kXdr).text(), "6");
    // The height of 100 pt is the tighter limit for a square picture, so the width shrinks from
    // 2540000 to 1270000 and the proportions are kept.
    EXPECT_EQ(anchor.firstChildElement("ext", kXdr).attribute("cx"), "1270000");
    EXPECT_EQ(anchor.firstChildElement("ext", kXdr).attribute("cy"), "1270000");
    const QString rels = QString::fromUtf8(ReadZipPart(out, "xl/drawings/_rels/drawing1.xml.rels"));
    EXPECT_TRUE(rels.contains("reportimage1.png"));
    QImage inserted;
    ASSERT_TRUE(inserted.loadFromData(ReadZipPart(out, "xl/media/reportimage1.png")));
    // Only the size on the sheet was fitted to the box; the embedded picture keeps all its pixels.
    EXPECT_EQ(inserted.size(), QSize(400, 400));
    EXPECT_TRUE(ReadZipPart(out, "[Content_Types].xml").contains("Extension=\"png\""));
}

// With the second sheet active, the two kinds of placeholder part ways: {{YYYY}} is replaced on
// the active sheet, while {{MT}} is filled on the first sheet.
TEST(ExcelReport, InlinePlaceholdersFollowTheActiveSheetTablesTheFirst)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("t.xlsx");
    const QString out = dir.filePath("r.xlsx");
    ASSERT_TRUE(WriteZipFixture(in, Template(1)));
    QString error;
    ASSERT_TRUE(CreateExcelReport(in, out, MakeReportData(), kReportTime, &error));
    const SheetCells two = ReadSheet(out, "xl/worksheets/sheet2.xml");
    // The placeholder is the whole cell here, so the year is stored as a number; within a longer
    // text, as in "Year 2026", the result is a string.
    EXPECT_EQ(two.Value("A1"), "n:2026");
    EXPECT_EQ(two.Value("B1"), "s:{{MT}}"); // table forms only on the first sheet
    const SheetCells one = ReadSheet(out, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(one.Value("B2"), "s:=1+1");
    // The row still moved down by three for the table, from A5 to A8, but its placeholder was left
    // alone because this sheet is not active.
    EXPECT_EQ(one.Value("A8"), "s:Year {{YYYY}}");
}

// Tables that exist but hold no rows: header, table and single-value markers all stay, and no row
// is inserted, so the year is found at A5 and not at A8. {{YYYY}} needs no table and is still
// replaced.
TEST(ExcelReport, WithoutRowsTableMarkersStay)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("t.xlsx");
    const QString out = dir.filePath("r.xlsx");
    ASSERT_TRUE(WriteZipFixture(in, Template()));
    ReportData data = MakeReportData();
    for (ReportTable& t : data.tables)
        t.rows.clear();
    QString error;
    ASSERT_TRUE(CreateExcelReport(in, out, data, kReportTime, &error));
    const SheetCells s = ReadSheet(out, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(s.Value("A1"), "s:{{MH}}");
    EXPECT_EQ(s.Value("A2"), "s:{{MT}}");
    EXPECT_EQ(s.Value("A5"), "s:Year 2026");
    EXPECT_EQ(s.Value("B5"), "s:{{MT.1.1.2}}");
}

namespace {

// The parts of the workbook template the program ships, as they are kept in the sources.
std::map<std::string, std::string> ShippedWorkbookParts()
{
    std::map<std::string, std::string> parts;
    const QDir root(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/mso/Orbelund.xlsx.d"));
    // Hidden files must be included because the package's root relationships are in "_rels/.rels",
    // whose name starts with a dot.
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            parts[root.relativeFilePath(path).toStdString()] = f.readAll().toStdString();
    }
    return parts;
}

} // namespace

// The shipped workbook with all 26 built-in columns shown and a user column after a hidden
// position: every value stands under its own caption, the user column past Z included, and
// the empty cells between keep their places (read back cell by cell by reference).
TEST(ExcelReport, TheShippedWorkbookPutsEveryValueUnderItsCaption)
{
    const std::map<std::string, std::string> parts = ShippedWorkbookParts();
    ASSERT_TRUE(parts.count("xl/worksheets/sheet1.xml")) << "ORB_SOURCE_DIR names the sources";
    QTemporaryDir dir;
    const QString in = dir.filePath("t.xlsx");
    const QString out = dir.filePath("r.xlsx");
    ASSERT_TRUE(WriteZipFixture(in, parts));
    ReportData d;
    // Columns 0 to 25 fill the letters A to Z exactly, so whatever is shown next lands in AA.
    for (int k = 0; k < 26; ++k) {
        d.columns.isReportColumn[size_t(k)] = true;
        d.columns.header[size_t(k)] = QStringLiteral("C%1").arg(k);
    }
    // Column 26 gets a header but is not marked as a report column. A column's place on the sheet
    // is its rank among those shown, so 27 moves up to AA, and the "x" given for 26 below must
    // appear nowhere.
    d.columns.header[26] = QStringLiteral("Hidden");
    d.columns.isReportColumn[27] = true;
    d.columns.header[27] = QStringLiteral("Twice");
    ReportTable t;
    // Each pair is a column index and its value. The indices left out become the gaps checked
    // below: the second row has nothing for 3 and 4, so D27 and E27 must be empty without pulling
    // 223.61 out of F27.
    t.rows = {MakeReportRow({{0, "1"},
                             {1, "C1"},
                             {3, "120.00"},
                             {5, "376.99"},
                             {16, "60.00"},
                             {25, "Circle"},
                             {26, "x"},
                             {27, "240.00"}}),
              MakeReportRow({{0, "2"}, {1, "L1"}, {5, "223.61"}, {6, "153.43"}, {25, "Line"}})};
    d.tables = {t};
    QString error;
    ASSERT_TRUE(CreateExcelReport(in, out, d, kReportTime, &error)) << error.toStdString();
    const SheetCells s = ReadSheet(out, "xl/worksheets/sheet1.xml");
    // {{MH}} in A25, {{MT}} in A26: one row inserted for the two rows.
    const struct {
        const char* ref;
        const char* value;
    } cells[] = {
        {"A25", "s:C0"},    {"Q25", "s:C16"},    {"Z25", "s:C25"},    {"AA25", "s:Twice"},
        {"AB25", ""},       {"A26", "n:1"},      {"D26", "n:120.00"}, {"F26", "n:376.99"},
        {"G26", ""},        {"Q26", "n:60.00"},  {"Z26", "s:Circle"}, {"AA26", "n:240.00"},
        {"A27", "n:2"},     {"D27", ""},         {"E27", ""},         {"F27", "n:223.61"},
        {"G27", "n:153.43"}, {"Z27", "s:Line"},  {"AA27", ""},
    };
    // Index 16 is Q, counting A as 0. AB25 being empty shows that the hidden column took no place
    // after AA.
    for (const auto& c : cells)
        EXPECT_EQ(s.Value(c.ref), QString::fromUtf8(c.value)) << c.ref;
    // Within each row the cells stand in column order, as readers that go by position expect.
    const QDomNodeList rows = s.doc.elementsByTagNameNS(kS, "row");
    for (int i = 0; i < rows.size(); ++i) {
        // Starts afresh for each row. The comparison below is strict, so two cells with the same
        // reference in one row fail as well.
        int last = -1;
        const QDomNodeList rowCells = rows.at(i).toElement().elementsByTagNameNS(kS, "c");
        for (int j = 0; j < rowCells.size(); ++j) {
            const QString ref = rowCells.at(j).toElement().attribute("r");
            int column = 0;
            // Reads the letters as a number in base 26 with A as 1 and skips the row digits: Z is
            // 26 and AA is 1 * 26 + 1 = 27.
            for (QChar ch : ref)
                if (ch.isLetter())
                    column = column * 26 + (ch.unicode() - u'A' + 1);
            EXPECT_GT(column, last) << ref.toStdString();
            last = column;
        }
    }
}

// A stop asked as the pictures are begun ends the report before a large picture is encoded,
// and leaves nothing behind.
TEST(ExcelReport, AStopAsThePicturesBeginEndsAtOnce)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("t.xlsx");
    const QString out = dir.filePath("r.xlsx");
    ASSERT_TRUE(WriteZipFixture(in, Template()));
    ReportData data = MakeReportData();
    QImage large(6000, 4000, QImage::Format_RGB32);
    // Random pixels hardly compress, which makes encoding this picture slow enough for a late stop
    // to be noticed. The fixed seed gives the same picture on every run.
    std::mt19937 random(9);
    for (int y = 0; y < large.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(large.scanLine(y));
        for (int x = 0; x < large.width(); ++x)
            row[x] = random();
    }
    data.images[0] = large; // the {{IP}} slot's
    using Clock = std::chrono::steady_clock;
    // The default time point stands for "not asked yet". Both callbacks share it: the first report
    // of 30 percent or more sets it, later ones leave it, and from then on cancelled answers true.
    Clock::time_point asked{};
    ReportProgress progress;
    progress.percent = [&](int p) {
        if (p >= 30 && asked == Clock::time_point{})
            asked = Clock::now();
    };
    progress.cancelled = [&] { return asked != Clock::time_point{}; };
    QString error;
    // Starts with a different reason from the expected one, so the check below proves that the
    // call set it.
    ReportFailure failure = ReportFailure::Template;
    EXPECT_FALSE(CreateExcelReport(in, out, data, kReportTime, &error, &failure, &progress));
    const double latency = std::chrono::duration<double>(Clock::now() - asked).count();
    EXPECT_EQ(failure, ReportFailure::Cancelled);
    // If 30 percent were never reported, asked would still be the clock's zero point and the
    // difference would normally be far above the limit, so a stop that was never asked for does
    // not pass unnoticed.
    EXPECT_LT(latency, 0.5);
    EXPECT_FALSE(QFile::exists(out));
    // Neither the report itself nor a partly written file beside it may remain.
    EXPECT_FALSE(QFile::exists(out + ".part"));
}

// A German session as the program runs it: the report's numbers are numbers with a point, as a
// spreadsheet program reads them.
TEST(ExcelReport, UnderACommaLocaleTheReportReadsBackWithPoints)
{
    // Declared first and therefore destroyed last, so the report is both written and read back
    // while this object exists.
    const CommaLocaleProcess german;
    ASSERT_TRUE(german.active()) << "de_DE.UTF-8 is not generated";
    QTemporaryDir dir;
    const QString in = dir.filePath("t.xlsx");
    const QString out = dir.filePath("r.xlsx");
    ASSERT_TRUE(WriteZipFixture(in, Template()));
    QString error;
    ASSERT_TRUE(CreateExcelReport(in, out, MakeReportData(), kReportTime, &error))
        << error.toStdString();
    const WorkbookNumberCheck check = CheckWorkbookNumbers(out);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(check.faults.empty()) << check.faults.front();
    // Without a lower limit, a report holding no number cells at all would pass the check above.
    EXPECT_GE(check.cells, 4);
    // A number formatted by the comma locale would read 12,5 here.
    EXPECT_EQ(ReadSheet(out, "xl/worksheets/sheet1.xml").Value("B5"), "n:12.5");
}
