/*
 * Fills a Word template in memory and writes the result as a new package. CreateWordReport loads
 * the main document part, puts the images into the marked pictures, lets WordTables fill the table
 * markers and then expands the inline placeholders paragraph by paragraph; headers and footers get
 * the inline step alone. The tables must come before the inline step: WordTables remembers the
 * paragraphs it wrote, and ExpandPart skips them, so a report value that looks like a placeholder
 * is left as it is. Changed parts are saved into the package before it is written, and a stop is
 * looked for between the steps and inside the long ones.
 */
#include "browser/reports/WordReport.h"

#include "browser/reports/OoxmlPictures.h"
#include "browser/reports/OoxmlXml.h"
#include "browser/reports/ReportPlaceholders.h"

#include <algorithm>
#include <cmath>
#include <set>

using namespace ooxml;

namespace {

// The main part is found through the package's relationship of this type, so its path inside the
// package is not assumed.
constexpr const char* kWordOfficeDocumentRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";

// The text elements of a paragraph, in order, without those of paragraphs nested in it (text
// boxes), deleted text or field codes.
void CollectRunTexts(xmlNode* node, std::vector<xmlNode*>& out)
{
    for (xmlNode* c = node->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        if (Is(c, kW, "t")) {
            out.push_back(c);
            continue;
        }
        // A nested paragraph's text must not join the outer one's, or a placeholder could begin in
        // one paragraph and end in another.
        if (Is(c, kW, "p") || Is(c, kW, "txbxContent"))
            continue;
        CollectRunTexts(c, out);
    }
}

QString ParagraphText(xmlNode* p)
{
    std::vector<xmlNode*> texts;
    CollectRunTexts(p, texts);
    QString text;
    for (xmlNode* t : texts)
        text += ooxml::Text(t);
    return text;
}

void ExpandParagraph(xmlNode* p, const PlaceholderResolver& resolver)
{
    std::vector<xmlNode*> texts;
    CollectRunTexts(p, texts);
    if (texts.empty())
        return;
    std::vector<QString> pieces;
    for (xmlNode* t : texts)
        pieces.push_back(ooxml::Text(t));
    // The pieces are changed in place, so a copy is kept to tell which ones differ. With runs
    // "{{YY" and "YY}}" the first receives the year and the second becomes empty; text elements
    // that did not change are not touched.
    const std::vector<QString> before = pieces;
    if (!ExpandPlaceholdersInPieces(pieces, resolver))
        return;
    for (size_t i = 0; i < texts.size(); ++i)
        if (pieces[i] != before[i])
            SetText(texts[i], pieces[i], true);
}

// A table cell's text as Word gives it: paragraphs ended by carriage returns, without the end
// marks.
QString CellText(xmlNode* tc)
{
    QString text;
    for (xmlNode* p : Children(tc, kW, "p"))
        text += ParagraphText(p) + u'\r';
    // An empty paragraph after the marker does no harm: "{{MT}}\r\r" becomes "{{MT}}". One before
    // it leaves a leading return, and the exact match then fails.
    while (text.endsWith(u'\r') || text.endsWith(QChar(7)))
        text.chop(1);
    return text;
}

// Replaces the table markers of a document body by report rows. Fill runs first; after it Written
// tells the inline step which paragraphs hold report values. It keeps a reference to the report
// data and plain pointers to nodes, so the data and the document must outlive it.
class WordTables {
public:
    WordTables(const ReportData& data) : m_data(data), m_positions(data.columns.Positions()) {}

    void Fill(xmlNode* body)
    {
        // Without any report row the tables stay untouched, header markers included. It also means
        // that the block of an AllRows marker is never empty.
        if (m_data.TotalRows() == 0)
            return;
        for (xmlNode* table : Children(body, kW, "tbl"))
            FillTable(table);
    }

    bool Written(xmlNode* p) const { return m_written.count(p) != 0; }

private:
    void FillTable(xmlNode* table)
    {
        std::vector<xmlNode*> rows = Children(table, kW, "tr");
        // From the bottom up: rows inserted at n push down only rows already done, so the smaller
        // indexes stay valid. With a marker in row 1 of three and four report rows, the block
        // takes rows 1 to 4, the old row 2 becomes row 5, and row 0 comes next.
        for (size_t n = rows.size(); n-- > 0;) {
            // The cells are read anew each round, as SplitLastColumn may have added some to this
            // row.
            for (size_t f = 0; f < Children(rows[n], kW, "tc").size(); ++f) {
                xmlNode* tc = Children(rows[n], kW, "tc")[f];
                // A cell already written holds a report value, which must not be taken for a
                // marker even if it looks like one.
                if (m_writtenCells.count(tc))
                    continue;
                const QString text = CellText(tc);
                if (text.isEmpty())
                    continue;
                const TablePlaceholder form = ParseTablePlaceholder(text, m_data);
                if (form.form == TableForm::None)
                    continue;
                std::vector<const ReportRow*> block;
                if (form.form == TableForm::AllRows) {
                    for (const ReportTable& t : m_data.tables)
                        for (const ReportRow& r : t.rows)
                            block.push_back(&r);
                } else if (form.form == TableForm::TableRows) {
                    for (const ReportRow& r : m_data.tables[size_t(form.table - 1)].rows)
                        block.push_back(&r);
                    if (block.empty())
                        continue; // a table without rows keeps its placeholder
                } else if (form.form == TableForm::OneRow) {
                    // Table and row count from 1. There is no range check here:
                    // ParseTablePlaceholder has to yield only tables and rows that exist.
                    block.push_back(
                        &m_data.tables[size_t(form.table - 1)].rows[size_t(form.row - 1)]);
                }
                // Before the row is copied, so the copies already have the new columns.
                SplitLastColumn(table, rows[n], f);
                if (form.form == TableForm::Header) {
                    ReportRow header;
                    for (int32_t k = 0; k < kReportPositions; ++k)
                        header[size_t(k)] = m_data.columns.header[size_t(k)];
                    WriteRow(rows[n], f, header);
                    continue;
                }
                // Three report rows need two copies. They go above the marker's row, which
                // therefore takes the last report row and keeps the text of its other cells, while
                // the copies are blank there.
                if (form.form != TableForm::OneRow)
                    for (size_t i = 1; i < block.size(); ++i)
                        xmlAddPrevSibling(rows[n], ClearedCopy(rows[n]));
                // After the insertion rows[n] must be the first copy, no longer the marker's row,
                // so the list is read again.
                rows = Children(table, kW, "tr");
                for (size_t i = 0; i < block.size(); ++i)
                    WriteRow(rows[n + i], f, *block[i]);
            }
        }
    }

    // Writes the report columns of row from cell f to the right, as far as the row has cells.
    void WriteRow(xmlNode* tr, size_t f, const ReportRow& row)
    {
        // Columns beyond the row's last cell are dropped: from cell 2 of a row with four cells,
        // three report columns write only the first two.
        const std::vector<xmlNode*> cells = Children(tr, kW, "tc");
        for (size_t i = 0; i < m_positions.size() && f + i < cells.size(); ++i)
            SetCellText(cells[f + i], row[size_t(m_positions[i])]);
    }

    void SetCellText(xmlNode* tc, const QString& text)
    {
        // The paragraph is noted for Written, the cell for the marker search in FillTable.
        m_written.insert(ResetCell(tc, text));
        m_writtenCells.insert(tc);
    }

    // Replaces the content of a cell by one paragraph holding text, keeping the formats of the
    // cell's first paragraph and first run; returns the paragraph.
    static xmlNode* ResetCell(xmlNode* tc, const QString& text)
    {
        xmlNode* oldP = Child(tc, kW, "p");
        xmlNode* pPr = oldP ? Child(oldP, kW, "pPr") : nullptr;
        std::vector<xmlNode*> runs = oldP ? Descendants(oldP, kW, "r") : std::vector<xmlNode*>{};
        xmlNode* rPr = runs.empty() ? nullptr : Child(runs.front(), kW, "rPr");
        // Made without a parent: the loop below removes all content but the cell's properties and
        // would take an attached paragraph with it. The old formats are copied before that loop
        // frees them.
        xmlNode* p = NewElement(tc, "p");
        if (pPr)
            xmlAddChild(p, xmlCopyNode(pPr, 1));
        // An emptied cell keeps a run without text, so the format is there for what is
        // written into it later.
        if (!text.isEmpty() || rPr) {
            xmlNode* r = NewElement(tc, "r", p);
            if (rPr)
                xmlAddChild(r, xmlCopyNode(rPr, 1));
            if (!text.isEmpty())
                SetText(NewElement(tc, "t", r), text, true);
        }
        for (xmlNode* c = tc->children; c;) {
            // Taken before the node goes, since a removed node can no longer lead to its
            // neighbour.
            xmlNode* next = c->next;
            if (!Is(c, kW, "tcPr"))
                RemoveNode(c);
            c = next;
        }
        xmlAddChild(tc, p);
        return p;
    }

    static xmlNode* ClearedCopy(xmlNode* tr)
    {
        // The copy belongs to the same document but hangs nowhere yet; the caller inserts it.
        xmlNode* copy = xmlDocCopyNode(tr, tr->doc, 1);
        for (xmlNode* tc : Children(copy, kW, "tc"))
            ResetCell(tc, {});
        return copy;
    }

    // The width of a cell in twentieths of a point: its own when fixed, else its grid column's.
    static double CellWidth(xmlNode* table, xmlNode* tc, size_t gridIndex)
    {
        // A width in another unit, such as a percentage or "auto", or one that is not above zero
        // falls through to the grid.
        if (xmlNode* tcPr = Child(tc, kW, "tcPr"))
            if (xmlNode* w = Child(tcPr, kW, "tcW"))
                if (Attr(w, "type", kW) == u"dxa" || Attr(w, "type", kW).isEmpty())
                    if (const double v = Attr(w, "w", kW).toDouble(); v > 0)
                        return v;
        const std::vector<xmlNode*> grid = Children(Child(table, kW, "tblGrid"), kW, "gridCol");
        // An index past the grid uses the last column; without a grid the width is 0.
        if (gridIndex < grid.size())
            return Attr(grid[gridIndex], "w", kW).toDouble();
        return grid.empty() ? 0 : Attr(grid.back(), "w", kW).toDouble();
    }

    static void SetCellWidth(xmlNode* tc, long twips)
    {
        xmlNode* tcPr = Child(tc, kW, "tcPr");
        // The file format wants the properties ahead of the cell's content, so a new element goes
        // to the front instead of the end.
        if (!tcPr) {
            tcPr = NewElement(tc, "tcPr");
            if (tc->children)
                xmlAddPrevSibling(tc->children, tcPr);
            else
                xmlAddChild(tc, tcPr);
        }
        xmlNode* w = Child(tcPr, kW, "tcW");
        if (!w) {
            w = NewElement(tc, "tcW");
            if (tcPr->children)
                xmlAddPrevSibling(tcPr->children, w);
            else
                xmlAddChild(tcPr, w);
        }
        SetAttr(w, "w", QString::number(twips), kW);
        SetAttr(w, "type", QStringLiteral("dxa"), kW);
    }

    // A marker in the table's last column: that column becomes one column per report column,
    // sharing its width.
    void SplitLastColumn(xmlNode* table, xmlNode* tr, size_t f)
    {
        const std::vector<xmlNode*> cells = Children(tr, kW, "tc");
        const size_t n = m_positions.size();
        // A marker left of the last cell leaves the table's shape alone, and WriteRow fills the
        // cells that are there. Without report columns there is nothing to share the width among,
        // and the division below would be by zero.
        if (f + 1 != cells.size() || n < 1)
            return;
        xmlNode* grid = Child(table, kW, "tblGrid");
        const std::vector<xmlNode*> gridCols = Children(grid, kW, "gridCol");
        const double width = CellWidth(table, cells[f], gridCols.empty() ? 0 : gridCols.size() - 1);
        // 9000 twips among three columns give 3000 each; 1000 give 333 each, so rounding can
        // change the total slightly.
        const long w = std::lround(width / double(n));
        // Each row is split, not just the marker's, so that the rows go on matching the grid,
        // which grows by as many columns.
        for (xmlNode* row : Children(table, kW, "tr")) {
            const std::vector<xmlNode*> rowCells = Children(row, kW, "tc");
            if (rowCells.empty())
                continue;
            xmlNode* last = rowCells.back();
            SetCellWidth(last, w);
            for (size_t i = 1; i < n; ++i) {
                xmlNode* copy = xmlDocCopyNode(last, last->doc, 1);
                ResetCell(copy, {});
                // The copy keeps borders and shading but stands for one grid column: an inherited
                // span would cover further columns, and a merge mark would tie it to neighbouring
                // cells.
                if (xmlNode* tcPr = Child(copy, kW, "tcPr"))
                    for (const char* merge : {"gridSpan", "vMerge", "hMerge"})
                        if (xmlNode* m = Child(tcPr, kW, merge))
                            RemoveNode(m);
                xmlAddNextSibling(last, copy);
                last = copy;
            }
        }
        // The last grid column shrinks to one share and n - 1 more follow it, the same number as
        // the cells added to each row.
        if (!gridCols.empty()) {
            SetAttr(gridCols.back(), "w", QString::number(w), kW);
            for (size_t i = 1; i < n; ++i) {
                xmlNode* col = NewElement(grid, "gridCol", grid);
                SetAttr(col, "w", QString::number(w), kW);
            }
        }
    }

    const ReportData& m_data;
    // Indexes into a ReportRow, in the order the columns are written; their number is how many
    // columns a split makes.
    std::vector<int32_t> m_positions;
    std::set<xmlNode*> m_written;
    std::set<xmlNode*> m_writtenCells;
};

struct PictureSlot {
    xmlNode* drawing = nullptr; // wp:inline or wp:anchor
    QSizeF size;                // points
    // 0 for a mark without a number.
    uint32_t number = 0;
};

void CollectSlots(xmlNode* body, const char* container, std::vector<PictureSlot>& pictureSlots)
{
    for (xmlNode* d : Descendants(body, kWp, container)) {
        // Drawings without a picture inside, such as charts, cannot take an image.
        if (Descendants(d, kPic, "pic").empty())
            continue;
        xmlNode* docPr = Child(d, kWp, "docPr");
        if (!docPr)
            continue;
        QString mark = Attr(docPr, "title");
        if (mark.isEmpty())
            mark = Attr(docPr, "descr");
        const std::optional<uint32_t> number = PictureMarkNumber(mark);
        xmlNode* extent = Child(d, kWp, "extent");
        if (!number || !extent)
            continue;
        const QSizeF size(Attr(extent, "cx").toDouble() / kEmuPerPoint,
                          Attr(extent, "cy").toDouble() / kEmuPerPoint);
        // A box without area gives no size to fit an image into.
        if (size.width() <= 0 || size.height() <= 0)
            continue;
        pictureSlots.push_back({d, size, *number});
    }
}

// Puts the report's images into the picture slots; false when progress asked to stop while an
// image was encoded (from..to of progress, shared among the slots).
bool FillPictures(OoxmlPackage& package, const std::string& part, xmlNode* body,
                  const ReportData& data, const ReportProgress* progress, int from, int to)
{
    std::vector<PictureSlot> pictureSlots;
    // Inline pictures are collected before floating ones, so slots without numbers take the images
    // in that order, wherever they stand in the text.
    CollectSlots(body, "inline", pictureSlots);
    CollectSlots(body, "anchor", pictureSlots);
    std::vector<uint32_t> numbers;
    for (const PictureSlot& s : pictureSlots)
        numbers.push_back(s.number);
    const std::vector<int32_t> images = AssignImagesToSlots(numbers, data.images.size());
    // The media folder lies beside the main part: "word/document.xml" gives "word/media/", a part
    // at the root gives "media/".
    const size_t slash = part.rfind('/');
    const std::string media =
        (slash == std::string::npos ? "" : part.substr(0, slash + 1)) + "media/";
    const int slotCount = std::max(int(pictureSlots.size()), 1);
    for (size_t i = 0; i < pictureSlots.size(); ++i) {
        // No image for this slot: the template's picture and its mark stay.
        if (images[i] < 0)
            continue;
        // front() has an element here, as CollectSlots kept only drawings that contain a picture.
        xmlNode* pic = Descendants(pictureSlots[i].drawing, kPic, "pic").front();
        // The shares meet without gaps: four slots over 20..30 get 20-22, 22-25, 25-27 and 27-30.
        const int start = from + (to - from) * int(i) / slotCount;
        const int end = from + (to - from) * int(i + 1) / slotCount;
        const QSizeF fitted =
            ReplacePictureImage(package, part, media, pic, data.images[size_t(images[i])],
                                pictureSlots[i].size, progress, start, end);
        // Asked before the size is looked at, so that a stop is not mistaken for an image that
        // could not be placed.
        if (progress && progress->Cancelled())
            return false;
        if (fitted.isEmpty())
            continue;
        xmlNode* extent = Child(pictureSlots[i].drawing, kWp, "extent");
        SetAttr(extent, "cx", QString::number(std::llround(fitted.width() * kEmuPerPoint)));
        SetAttr(extent, "cy", QString::number(std::llround(fitted.height() * kEmuPerPoint)));
        xmlNode* docPr = Child(pictureSlots[i].drawing, kWp, "docPr");
        // The mark has done its work; left in, it would stay as the picture's title or alternative
        // text in the finished report.
        RemoveAttr(docPr, "title");
        RemoveAttr(docPr, "descr");
    }
    return true;
}

// Expands the placeholders of every paragraph; false when progress asked to stop.
bool ExpandPart(xmlNode* root, const PlaceholderResolver& resolver, const WordTables* tables,
                const ReportProgress* progress, int from, int to)
{
    const std::vector<xmlNode*> paragraphs = Descendants(root, kW, "p");
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        // Looked at for paragraph 0 too, so even a short part notices a stop. With 30..70 and 4096
        // paragraphs, paragraph 1024 reports 40; the product is taken in 64 bits so it cannot
        // overflow an int.
        if (progress && i % 1024 == 0) {
            if (progress->Cancelled())
                return false;
            progress->Reached(from + int(int64_t(to - from) * int64_t(i) / int64_t(paragraphs.size())));
        }
        // Headers and footers come without tables, as only the body's tables are filled.
        if (!tables || !tables->Written(paragraphs[i]))
            ExpandParagraph(paragraphs[i], resolver);
    }
    return true;
}


} // namespace

bool CreateWordReport(const QString& templatePath, const QString& outputPath,
                      const ReportData& data, const QDateTime& now, QString* error,
                      ReportFailure* failure, const ReportProgress* progress)
{
    // Until the package is written, a failure is blamed on the template. failure may be null,
    // error may not.
    if (failure)
        *failure = ReportFailure::Template;
    OoxmlPackage package;
    if (!package.Read(templatePath, error, progress, 20)) {
        // Called for its effect: when a stop ended the reading, error and failure change to
        // cancelled, otherwise what Read reported stands.
        ReportStopped(progress, error, failure);
        return false;
    }
    if (ReportStopped(progress, error, failure))
        return false;
    const std::string main = RelationshipTargetOfType(package, "", kWordOfficeDocumentRel);
    XmlPart document;
    if (main.empty() || !document.Load(package, main, progress) ||
        !Is(Root(document.doc.get()), kW, "document")) {
        // A stop can also make the loading fail, so it is ruled out before the template is called
        // no Word document.
        if (ReportStopped(progress, error, failure))
            return false;
        *error = QStringLiteral("no Word document");
        return false;
    }
    if (ReportStopped(progress, error, failure))
        return false;
    xmlNode* body = Child(Root(document.doc.get()), kW, "body");
    const PlaceholderResolver resolver(data, now);
    // A document without a body skips the filling, but its headers and footers are still expanded.
    if (body) {
        if (!FillPictures(package, main, body, data, progress, 20, 30)) {
            ReportStopped(progress, error, failure);
            return false;
        }
        WordTables tables(data);
        tables.Fill(body);
        if (!ExpandPart(Root(document.doc.get()), resolver, &tables, progress, 30, 70)) {
            ReportStopped(progress, error, failure);
            return false;
        }
    }
    if (!document.Save(package, progress)) {
        ReportStopped(progress, error, failure);
        return false;
    }

    // Headers and footers hold dates and units too.
    XmlPart rels;
    // A document without a relationships part has no headers or footers to look for.
    if (rels.Load(package, RelationshipsPartOf(main)))
        for (xmlNode* r : Children(Root(rels.doc.get()), kRels, "Relationship")) {
            const QString type = Attr(r, "Type");
            // Only the end of the type is compared, so the namespace in front of it does not
            // matter.
            if (!type.endsWith(u"/header") && !type.endsWith(u"/footer"))
                continue;
            XmlPart part;
            // Targets are relative to the main part: "header1.xml" beside "word/document.xml" is
            // "word/header1.xml".
            const std::string name = ResolvePartTarget(main, Attr(r, "Target").toStdString());
            if (name.empty() || !part.Load(package, name))
                continue;
            // 70 to 70: the headers and footers look for a stop but do not move the progress.
            if (!ExpandPart(Root(part.doc.get()), resolver, nullptr, progress, 70, 70)) {
                ReportStopped(progress, error, failure);
                return false;
            }
            part.Save(package);
        }
    if (ReportStopped(progress, error, failure))
        return false;
    // The template has served by now, so a failure from here on concerns the report being written.
    if (failure)
        *failure = ReportFailure::Output;
    if (package.Write(outputPath, error, progress, 80))
        return true;
    ReportStopped(progress, error, failure);
    return false;
}
