// Word reports filled from a hand-made .docx template, read back with Qt's own XML reader.
#include "ReportFixtures.h"
#include "ReportTestData.h"
#include "browser/reports/WordReport.h"
#include "tests/ChildPeakMemory.h"
#include "tests/RealTimeSlack.h"

#include <QBuffer>
#include <QDomDocument>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace {

// Lookups go by this namespace rather than by the "w:" prefix, so the checks hold whatever prefix
// the written report uses for it.
const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Builds one table cell whose single run is italic, which lets a test count the italic marks after
// filling and see that the format was kept. The text goes in unescaped, so it must not hold
// characters such as < or &. An empty text still yields a run with an empty text element.
std::string Cell(const char* text, int width)
{
    return "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(width) +
           "\" w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:rPr><w:i/></w:rPr><w:t>" + text +
           "</w:t></w:r></w:p></w:tc>";
}

// Builds a paragraph with an inline picture whose description carries the marker. The box is
// 2540000 x 1270000 EMU; at 12700 EMU to the point that is 200 x 100 pt. Every picture made here
// embeds the same rId5, so a report that replaces one must leave that relationship alone for the
// others. The extension list inside the blip is there so a test can see it go.
std::string Picture(const char* mark, int id)
{
    return "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"2540000\" cy=\"1270000\"/>"
           "<wp:docPr id=\"" +
           std::to_string(id) + "\" name=\"P\" descr=\"" + mark +
           "\"/><a:graphic><a:graphicData "
           "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
           "<pic:nvPicPr><pic:cNvPr id=\"0\" name=\"x\"/><pic:cNvPicPr/></pic:nvPicPr>"
           "<pic:blipFill><a:blip r:embed=\"rId5\"><a:extLst><a:ext uri=\"{x}\"/></a:extLst>"
           "</a:blip><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm>"
           "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"2540000\" cy=\"1270000\"/></a:xfrm>"
           "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
           "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
}

// Returns the template as a map from part name to content, not yet zipped, so a test can change,
// enlarge or erase single parts before it calls WriteZipFixture. The positions in the document
// matter: the tests pick paragraphs, tables, grid columns and pictures by index.
std::map<std::string, std::string> WordTemplate()
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(2, 2, QImage::Format_RGB32).save(&buffer, "PNG");
    std::map<std::string, std::string> parts;
    // The png default covers any picture with that extension, so one added to the package needs no
    // entry of its own. The footer has no override and falls under the plain xml default.
    parts["[Content_Types].xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    parts["_rels/.rels"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"word/document.xml\"/></Relationships>";
    // Nothing in the document body refers to rId7; the footer is tied to the document by this
    // relationship alone.
    parts["word/_rels/document.xml.rels"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId5\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
        "Target=\"media/image1.png\"/>"
        "<Relationship Id=\"rId7\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\" "
        "Target=\"footer1.xml\"/></Relationships>";
    // The conversion copies by length, so the zero bytes inside the PNG survive.
    parts["word/media/image1.png"] = png.toStdString();
    const std::string ns =
        " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
        " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
        " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
        " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
        " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    // Day and month share one run and the year has its own, so the footer covers two placeholders
    // within one text element as well as one standing alone.
    parts["word/footer1.xml"] = "<?xml version=\"1.0\"?><w:ftr" + ns +
                                "><w:p><w:r><w:t>{{D}}.{{m}}.</w:t></w:r>"
                                "<w:r><w:t>{{YYYY}}</w:t></w:r></w:p></w:ftr>";
    // {{YYYY}} starts in the first, bold run and ends in the second; {{lu}} starts with the last
    // brace of the second run and ends in the third. The cell with "keep" lies in the row that
    // {{MT.2}} fills, and the three-column table data overwrites it. {{MT.1.-1.3}} asks for a
    // single value: table 1, last row, third column.
    parts["word/document.xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document" + ns +
        "><w:body>"
        // A placeholder split over runs of different formats.
        "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Year {{YY</w:t></w:r><w:r><w:t>YY}}, unit "
        "{</w:t></w:r><w:r><w:t>{lu}}</w:t></w:r></w:p>"
        // A one-column table with {{MT}}: split into three, rows added above.
        "<w:tbl><w:tblGrid><w:gridCol w:w=\"9000\"/></w:tblGrid><w:tr>" +
        Cell("{{MT}}", 9000) +
        "</w:tr></w:tbl><w:p/>"
        // Headers, the rows of table 2, a table that does not exist, a marker with a space.
        "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/>"
        "<w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr>" +
        Cell("{{MH}}", 2000) + Cell("", 2000) + Cell("", 2000) + "</w:tr><w:tr>" +
        Cell("{{MT.2}}", 2000) + Cell("", 2000) + Cell("keep", 2000) + "</w:tr><w:tr>" +
        Cell("{{MT.3}}", 2000) + Cell("{{MH}} ", 2000) + Cell("{{MT.1.-1.3}}", 2000) +
        "</w:tr></w:tbl>" + Picture("{{IP2}}", 1) + Picture("{{IP3}}", 2) +
        "<w:sectPr/></w:body></w:document>";
    return parts;
}

// Parses with namespace processing switched on; without it the lookups by namespace in TextOf and
// Tables would find nothing. Malformed bytes fail the test but do not end it, so the caller goes
// on with whatever document it gets.
QDomDocument Parse(const QByteArray& bytes)
{
    QDomDocument doc;
    EXPECT_TRUE(doc.setContent(bytes, true));
    return doc;
}

// Joins every text element below the given one in document order with nothing in between, so text
// split over several runs compares as one string. Paragraph borders leave no trace in the result
// either.
QString TextOf(const QDomElement& e)
{
    QString text;
    const QDomNodeList ts = e.elementsByTagNameNS(kW, "t");
    for (int i = 0; i < ts.size(); ++i)
        text += ts.at(i).toElement().text();
    return text;
}

// Tables -> rows -> cell texts.
std::vector<std::vector<std::vector<QString>>> Tables(QDomDocument doc)
{
    std::vector<std::vector<std::vector<QString>>> tables;
    // This search goes through all levels, while rows and cells below are taken from direct
    // children only. A table nested in a cell would therefore get an entry of its own, and its
    // rows would not mix with the outer table's.
    const QDomNodeList tbls = doc.elementsByTagNameNS(kW, "tbl");
    for (int i = 0; i < tbls.size(); ++i) {
        // The reference is used only until the next table is appended, since growing the vector
        // may move its elements. The same holds for the cells of a row.
        auto& rows = tables.emplace_back();
        for (QDomElement tr = tbls.at(i).firstChildElement("tr", kW); !tr.isNull();
             tr = tr.nextSiblingElement("tr", kW)) {
            auto& cells = rows.emplace_back();
            for (QDomElement tc = tr.firstChildElement("tc", kW); !tc.isNull();
                 tc = tc.nextSiblingElement("tc", kW))
                cells.push_back(TextOf(tc));
        }
    }
    return tables;
}

using Rows = std::vector<std::vector<QString>>;

} // namespace

// Runs the unchanged template through one successful report and checks each kind of placeholder in
// the result. The expected values follow from MakeReportData and kReportTime, so a change to
// either must be carried over here.
TEST(WordReport, FillsTextTablesPicturesAndFootersOfTheTemplate)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("t.docx");
    const QString out = dir.filePath("r.docx");
    ASSERT_TRUE(WriteZipFixture(in, WordTemplate()));
    // Read before the report is made, to have something to compare the template with afterwards.
    const QByteArray templateBefore = ReadZipPart(in, "word/document.xml");
    QString error;
    ASSERT_TRUE(CreateWordReport(in, out, MakeReportData(), kReportTime, &error))
        << error.toStdString();
    EXPECT_EQ(ReadZipPart(in, "word/document.xml"), templateBefore); // the template is untouched
    EXPECT_FALSE(QFile::exists(out + ".part"));

    QDomDocument doc = Parse(ReadZipPart(out, "word/document.xml"));
    const QDomElement first = doc.elementsByTagNameNS(kW, "p").at(0).toElement();
    EXPECT_EQ(TextOf(first), QStringLiteral("Year 2026, unit µm"));
    // The value went into the bold run where the placeholder started.
    EXPECT_EQ(first.elementsByTagNameNS(kW, "t").at(0).toElement().text(),
              QStringLiteral("Year 2026"));

    const auto tables = Tables(doc);
    // An assertion that ends the test, because the checks below index both tables.
    ASSERT_EQ(tables.size(), 2u);
    // {{MT}}: all four rows, three report columns; values that look like placeholders stay.
    EXPECT_EQ(tables[0], (Rows{{"1", "=1+1", "-5"},
                               {"2", "@SUM(A1)", "+1"},
                               {"1", "{{MT}}", "007"},
                               {"2", "12.5", "{{YYYY}}"}}));
    // The list spans the whole document: entries 0 to 2 belong to the first table and 3 to 5 to
    // the second. The single 9000 column is shared out evenly among three, 3000 each.
    const QDomNodeList grid = doc.elementsByTagNameNS(kW, "gridCol");
    ASSERT_EQ(grid.size(), 3 + 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(grid.at(i).toElement().attributeNS(kW, "w"), QStringLiteral("3000"));
    // The written cells keep the marker's run format (italic).
    const QDomElement tbl0 = doc.elementsByTagNameNS(kW, "tbl").at(0).toElement();
    // Four rows of three cells make twelve italic runs, so the added rows and columns must carry
    // the format too, not just the cell that held the marker.
    EXPECT_EQ(tbl0.elementsByTagNameNS(kW, "i").size(), 4 * 3);

    // The one {{MT.2}} row has become two, and the row below it moved down intact. In that last
    // row {{MT.3}} stays because there is no third table, "{{MH}} " stays because the trailing
    // space keeps it from being a marker, and {{MT.1.-1.3}} became "+1", the third value in the
    // last row of table 1.
    EXPECT_EQ(tables[1], (Rows{{"#", "Length", "Area"},
                               {"1", "{{MT}}", "007"},
                               {"2", "12.5", "{{YYYY}}"},
                               {"{{MT.3}}", "{{MH}} ", "+1"}}));

    // {{IP2}} gets the second image (300 x 100 px) in its 200 x 100 pt box: 200 x 66.67 pt;
    // {{IP3}} has no image and stays.
    const QDomNodeList extents =
        doc.elementsByTagNameNS("http://schemas.openxmlformats.org/drawingml/2006/"
                                "wordprocessingDrawing",
                                "extent");
    ASSERT_EQ(extents.size(), 2);
    // The width limits the fit: 300 px go into 2540000 EMU, so the height is 2540000 x 100 / 300 =
    // 846666.67, rounded to 846667.
    EXPECT_EQ(extents.at(0).toElement().attribute("cx"), QStringLiteral("2540000"));
    EXPECT_EQ(extents.at(0).toElement().attribute("cy"), QStringLiteral("846667"));
    const QDomNodeList blips =
        doc.elementsByTagNameNS("http://schemas.openxmlformats.org/drawingml/2006/main", "blip");
    // Both pictures started out with rId5. The filled one needs a new id, since pointing rId5 at
    // another file would change the {{IP3}} picture as well.
    const QString newId = blips.at(0).toElement().attributeNS(
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships", "embed");
    EXPECT_NE(newId, QStringLiteral("rId5"));
    EXPECT_TRUE(blips.at(0).firstChildElement().isNull()); // the old picture's extensions went
    EXPECT_EQ(blips.at(1).toElement().attributeNS(
                  "http://schemas.openxmlformats.org/officeDocument/2006/relationships", "embed"),
              QStringLiteral("rId5"));
    const QString rels = QString::fromUtf8(ReadZipPart(out, "word/_rels/document.xml.rels"));
    // Follows the new id to its file: the first Target after the id is taken, which expects the id
    // to stand before the target within its Relationship element.
    const qsizetype at = rels.indexOf(newId);
    ASSERT_GE(at, 0);
    // The 8 skips the characters of Target=" and the section ends at the closing quote. The path
    // is relative to the document's folder, hence the "word/" put in front when the part is read.
    const QString target = rels.mid(rels.indexOf("Target=\"", at) + 8).section('"', 0, 0);
    QImage inserted;
    ASSERT_TRUE(inserted.loadFromData(ReadZipPart(out, "word/" + target.toStdString())));
    EXPECT_EQ(inserted.size(), QSize(300, 100));
    // Size and colour together tell the report's image from the template's 2 x 2 picture.
    EXPECT_EQ(inserted.pixelColor(10, 10), QColor(30, 30, 200));

    EXPECT_EQ(TextOf(Parse(ReadZipPart(out, "word/footer1.xml")).documentElement()),
              QStringLiteral("3.7.2026"));
}

// Tables without rows count as no measurements: the report still succeeds and fills its other
// text, but leaves the table marker where it was.
TEST(WordReport, WithoutMeasurementsTheTablePlaceholdersStay)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("t.docx");
    const QString out = dir.filePath("r.docx");
    ASSERT_TRUE(WriteZipFixture(in, WordTemplate()));
    ReportData data = MakeReportData();
    // Only the rows go; the table entries themselves stay in the data.
    for (ReportTable& t : data.tables)
        t.rows.clear();
    QString error;
    ASSERT_TRUE(CreateWordReport(in, out, data, kReportTime, &error));
    QDomDocument doc = Parse(ReadZipPart(out, "word/document.xml"));
    // One row with one cell: the marker's table was neither split into columns nor given rows.
    EXPECT_EQ(Tables(doc)[0], (Rows{{"{{MT}}"}}));
    EXPECT_EQ(TextOf(doc.elementsByTagNameNS(kW, "p").at(0).toElement()),
              QStringLiteral("Year 2026, unit µm"));
}

// Three unusable templates are tried in turn against the same output path, so the checks at the
// end cover all of them at once.
TEST(WordReport, DamagedTemplatesAreRefusedAndNothingIsWritten)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("r.docx");
    QString error;
    // Not an archive.
    QFile junk(dir.filePath("junk.docx"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // Starts with the signature of a ZIP entry, so a look at the first four bytes alone would take
    // it for an archive.
    junk.write("PK\x03\x04 not really");
    junk.close();
    EXPECT_FALSE(CreateWordReport(junk.fileName(), out, MakeReportData(), kReportTime, &error));
    // An archive whose document is not well-formed XML.
    auto parts = WordTemplate();
    // Both elements are left open, while the archive around them is in order.
    parts["word/document.xml"] = "<w:document><w:body>";
    ASSERT_TRUE(WriteZipFixture(dir.filePath("bad.docx"), parts));
    EXPECT_FALSE(
        CreateWordReport(dir.filePath("bad.docx"), out, MakeReportData(), kReportTime, &error));
    // A workbook is no Word document.
    parts.erase("word/document.xml");
    ASSERT_TRUE(WriteZipFixture(dir.filePath("none.docx"), parts));
    EXPECT_FALSE(
        CreateWordReport(dir.filePath("none.docx"), out, MakeReportData(), kReportTime, &error));
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_FALSE(QFile::exists(out + ".part"));
}

// A template that unpacks to far more than any template needs (a page of one-letter paragraphs
// repeated, a picture of 65 MB) is refused from the archive's directory, before its parts are
// read or parsed; the refusal names the part.
TEST(WordReport, TemplatesLargerThanATemplateNeedsAreRefusedBeforeTheyAreRead)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("r.docx");
    std::string paragraphs;
    for (int i = 0; i < 300000; ++i)
        paragraphs += "<w:p><w:r><w:t>a</w:t></w:r></w:p>"; // 10 MB
    auto manyParagraphs = WordTemplate();
    std::string& document = manyParagraphs["word/document.xml"];
    // The paragraphs go in before the section properties, which have to be the last child of the
    // body.
    document.insert(document.find("<w:sectPr/>"), paragraphs);
    auto hugePicture = WordTemplate();
    // Zeros pack to almost nothing, so the archive stays small although the part unpacks to 65 MB.
    hugePicture["word/media/image1.png"] = std::string(65u << 20, '\0');
    const struct {
        const char* name;
        std::map<std::string, std::string> parts;
        const char* part;
    } cases[] = {
        {"paragraphs.docx", manyParagraphs, "word/document.xml"},
        {"picture.docx", hugePicture, "word/media/image1.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString in = dir.filePath(c.name);
        ASSERT_TRUE(WriteZipFixture(in, c.parts));
        // Makes sure the archive itself is under 1 MB, so its size on disk gives no reason to
        // refuse it; only the unpacked sizes can.
        ASSERT_LT(QFileInfo(in).size(), 1 << 20);
        QString error;
        // Starts at a value other than the expected one, so the check below proves that the call
        // set it.
        ReportFailure failure = ReportFailure::Output;
        EXPECT_FALSE(CreateWordReport(in, out, MakeReportData(), kReportTime, &error, &failure));
        EXPECT_EQ(failure, ReportFailure::Template);
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.part))) << error.toStdString();
        EXPECT_FALSE(QFile::exists(out));
        // Refused from the directory: the parts are never unpacked.
        const long growth = ChildPeakGrowthKb([&] {
            QString e;
            CreateWordReport(in, out, MakeReportData(), kReportTime, &e);
        });
        // A negative result would slip under the upper limit below, so it is ruled out first. That
        // limit is 32 MB, about half of what the picture takes once unpacked.
        EXPECT_GE(growth, 0);
        EXPECT_LT(growth, 32 * 1024);
    }
}

// The report asks whether to stop between its steps and while it reads and writes: a stop at
// any point leaves neither the report nor its temporary file, and the progress it told only
// grew.
TEST(WordReport, AStoppedReportLeavesNothing)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("t.docx");
    ASSERT_TRUE(WriteZipFixture(in, WordTemplate()));
    // The first four values stop the report at different stages. 1000 lies beyond any percentage,
    // so that round runs to the end and shows that merely being asked does not disturb the report.
    for (const int stopAt : {0, 20, 30, 80, 1000}) {
        SCOPED_TRACE(stopAt);
        const QString out = dir.filePath(QStringLiteral("r%1.docx").arg(stopAt));
        std::vector<int> told;
        ReportProgress progress;
        progress.percent = [&](int p) { told.push_back(p); };
        // Answers no until some progress has been told, even for a stop at 0. As the percentages
        // never fall, the answer stays yes once it has been given.
        progress.cancelled = [&] { return !told.empty() && told.back() >= stopAt; };
        QString error;
        ReportFailure failure = ReportFailure::Template;
        const bool made =
            CreateWordReport(in, out, MakeReportData(), kReportTime, &error, &failure, &progress);
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
        ASSERT_FALSE(told.empty());
        if (stopAt > 100) {
            EXPECT_TRUE(made) << error.toStdString();
            EXPECT_TRUE(QFile::exists(out));
            EXPECT_GE(told.back(), 80);
            continue;
        }
        EXPECT_FALSE(made);
        EXPECT_EQ(failure, ReportFailure::Cancelled);
        EXPECT_FALSE(QFile::exists(out));
        EXPECT_FALSE(QFile::exists(out + ".part"));
        // Progress may run on a little before the stop takes hold: up to 30 for stops at 0 and 20,
        // 40 for 30, and 90 for 80.
        EXPECT_LE(told.back(), std::max(stopAt, 20) + 10);
    }
}

// A report of a large picture: the picture's PNG is packed as it is (deflating it again gains
// nothing and costs as much as the rest of the report), and a stop asked while the picture is
// worked on ends the report at once, leaving neither the report nor its temporary file.
TEST(WordReport, ALargePictureStopsAtOnceAndIsPackedAsItIs)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("t.docx");
    ASSERT_TRUE(WriteZipFixture(in, WordTemplate()));
    ReportData data = MakeReportData();
    // Random pixels hardly compress, so encoding 6000 x 4000 of them takes long enough to be
    // stopped midway. The fixed seed gives the same picture on each run.
    QImage large(6000, 4000, QImage::Format_RGB32);
    std::mt19937 random(5);
    for (int y = 0; y < large.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(large.scanLine(y));
        for (int x = 0; x < large.width(); ++x)
            row[x] = random();
    }
    data.images[1] = large; // the {{IP2}} slot's

    using Clock = std::chrono::steady_clock;
    const QString whole = dir.filePath("whole.docx");
    QString error;
    // A full run is timed first, so that the stops below fall at a share of this machine's own
    // pace: if it takes 10 s, they come after 1 s and 3 s.
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(CreateWordReport(in, whole, data, kReportTime, &error)) << error.toStdString();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ASSERT_EQ(ZipPartSizes(whole).count("word/media/reportimage1.png"), 1u);
    EXPECT_TRUE(ZipPartStored(whole, "word/media/reportimage1.png"));

    for (const double share : {0.1, 0.3}) {
        SCOPED_TRACE(share);
        const QString out = dir.filePath(QStringLiteral("stopped%1.docx").arg(share));
        // Atomic because the asker thread sets it while the report reads it.
        std::atomic<bool> stop{false};
        ReportProgress progress;
        progress.cancelled = [&] { return stop.load(); };
        Clock::time_point asked{};
        std::thread asker([&] {
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds * share));
            // The time is noted before the flag is raised, so the measured delay covers everything
            // after the request. The other order would let the report end before the time was
            // written.
            asked = Clock::now();
            stop = true;
        });
        ReportFailure failure = ReportFailure::Template;
        const bool made = CreateWordReport(in, out, data, kReportTime, &error, &failure, &progress);
        const Clock::time_point ended = Clock::now();
        // The join has to come before asked is read, and before the thread object is destroyed,
        // which would end the program while it is still joinable. The end time is taken earlier,
        // so waiting here does not count.
        asker.join();
        EXPECT_FALSE(made);
        EXPECT_EQ(failure, ReportFailure::Cancelled);
        EXPECT_FALSE(QFile::exists(out));
        EXPECT_FALSE(QFile::exists(out + ".part"));
        EXPECT_LT(std::chrono::duration<double>(ended - asked).count(), 1.0 * ORB_REAL_TIME_SLACK)
            << "the whole report took " << seconds << " s";
    }
}

// A template whose document is long (150 000 paragraphs, still within what a template may hold)
// is read, filled and written with looks at Cancel all along: no stretch of the work between
// two looks is more than a small share of the whole report, so Cancel ends it at once on a busy
// machine too. The report made that way reads back as the one made without looking.
TEST(WordReport, ALongDocumentLooksAtCancelAllAlong)
{
    // Each added paragraph is 41 bytes, so 150000 make about 6 MB, against the 10 MB that the test
    // of oversized templates expects to be refused. Each holds a placeholder, so filling has work
    // to do along the whole length.
    std::map<std::string, std::string> parts = WordTemplate();
    std::string& document = parts["word/document.xml"];
    const size_t end = document.rfind("</w:body>");
    ASSERT_NE(end, std::string::npos);
    std::string paragraphs;
    for (int i = 0; i < 150000; ++i)
        paragraphs += "<w:p><w:r><w:t>{{YYYY}}</w:t></w:r></w:p>";
    document.insert(end, paragraphs);
    QTemporaryDir dir;
    const QString in = dir.filePath("long.docx");
    ASSERT_TRUE(WriteZipFixture(in, parts));

    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    const Clock::time_point start = last;
    double longest = 0;
    ReportProgress progress;
    // Used as a probe: it never cancels, but records the longest gap between two looks. As last
    // begins at the start time, the stretch before the first look counts too.
    progress.cancelled = [&] {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, std::chrono::duration<double>(now - last).count());
        last = now;
        return false;
    };
    QString error;
    ReportFailure failure = ReportFailure::Template;
    const QString looked = dir.filePath("looked.docx");
    ASSERT_TRUE(
        CreateWordReport(in, looked, MakeReportData(), kReportTime, &error, &failure, &progress))
        << error.toStdString();
    const double whole = std::chrono::duration<double>(Clock::now() - start).count();
    // The limit is a share of the run itself, so a slow machine stretches both sides alike: a
    // report of 4 s may go at most 0.5 s without a look.
    EXPECT_LT(longest, whole / 8) << "the whole report took " << whole << " s";

    const QString plain = dir.filePath("plain.docx");
    ASSERT_TRUE(CreateWordReport(in, plain, MakeReportData(), kReportTime, &error, &failure));
    EXPECT_EQ(ReadZipPart(looked, "word/document.xml"), ReadZipPart(plain, "word/document.xml"));
}
