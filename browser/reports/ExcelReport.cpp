/*
 * Fills an Excel template with report data and writes the result as a new workbook. The first
 * sheet gets the pictures and then the table rows, the active sheet gets its inline placeholders,
 * and the changed trees go back into the package before it is written. The workbook holds the
 * sheets, so the first and the active sheet may be one and the same tree. References have to be
 * normalised before cells are looked up, and tables written before inline placeholders are
 * expanded, because written cells are remembered and then skipped.
 */
#include "browser/reports/ExcelReport.h"

#include "browser/reports/ExcelCells.h"
#include "browser/reports/OoxmlPictures.h"
#include "browser/reports/OoxmlXml.h"
#include "browser/reports/ReportPlaceholders.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

using namespace ooxml;

namespace {

// Parts are found by relationship type, not by fixed names, so a template may name its parts
// differently.
constexpr const char* kOfficeDocumentRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr const char* kSharedStringsRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings";
constexpr const char* kCalcChainRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain";
// Table placeholders are looked for in A1:Z128.
constexpr int32_t kScanRows = 128;
constexpr int32_t kScanColumns = 26;

// The text elements of a string item (<si> or <is>): its own <t>, or the <t> of each run;
// phonetic runs are left out.
std::vector<xmlNode*> StringTexts(xmlNode* item)
{
    // The texts come in document order; ReplaceInline and SetCellRichText match them to the pieces
    // by index.
    std::vector<xmlNode*> texts;
    if (!item)
        return texts;
    for (xmlNode* c = item->children; c; c = c->next) {
        if (Is(c, kS, "t"))
            texts.push_back(c);
        else if (Is(c, kS, "r"))
            if (xmlNode* t = Child(c, kS, "t"))
                texts.push_back(t);
    }
    return texts;
}

class Workbook;

// One worksheet's XML tree. Edits stay in the tree until Save puts them back in the package, while
// the drawing is a part of its own that ShiftRowsDown loads and saves. Lookups compare reference
// texts, so NormaliseReferences must have run. The workbook must outlive the sheet.
class Worksheet {
public:
    Worksheet(Workbook& book, std::string part) : m_book(book) { m_xml.Load(Package(), part); }
    bool ok() const { return m_xml.doc != nullptr && Data() != nullptr; }
    const std::string& part() const { return m_xml.name; }
    void Save() { m_xml.Save(Package()); }

    xmlNode* Root() const { return ooxml::Root(m_xml.doc.get()); }
    xmlNode* Data() const { return Child(Root(), kS, "sheetData"); }

    // Gives every row and cell its reference when the file left it implicit.
    void NormaliseReferences()
    {
        int32_t rowNumber = 0;
        for (xmlNode* row : Children(Data(), kS, "row")) {
            const int32_t r = Attr(row, "r").toInt();
            // A missing number reads as 0 and becomes the one after the row before: a row without
            // a number after row 3 is row 4.
            rowNumber = r > 0 ? r : rowNumber + 1;
            SetAttr(row, "r", QString::number(rowNumber));
            int32_t column = -1;
            for (xmlNode* c : Children(row, kS, "c")) {
                const std::optional<CellRef> ref = ParseCellRef(Attr(c, "r"));
                // The column comes from the cell and the row number from the row element, so a
                // cell cannot disagree with its row. After B, a cell without a reference becomes
                // C.
                column = ref ? ref->column : column + 1;
                SetAttr(c, "r", FormatCellRef({column, rowNumber}));
            }
        }
    }

    xmlNode* RowNode(int32_t number) const
    {
        for (xmlNode* row : Children(Data(), kS, "row"))
            if (Attr(row, "r").toInt() == number)
                return row;
        return nullptr;
    }

    xmlNode* CellNode(CellRef ref) const
    {
        xmlNode* row = RowNode(ref.row);
        const QString name = FormatCellRef(ref);
        for (xmlNode* c : Children(row, kS, "c"))
            if (Attr(c, "r") == name)
                return c;
        return nullptr;
    }

    // The string item of a text cell (shared or inline); null for numbers, formulas and errors.
    xmlNode* StringItem(xmlNode* c) const;

    QString CellText(xmlNode* c) const
    {
        QString text;
        // Joining the runs lets a placeholder be recognised when its formatting splits it over
        // several of them.
        for (xmlNode* t : StringTexts(StringItem(c)))
            text += ooxml::Text(t);
        return text;
    }

    xmlNode* MakeCell(CellRef ref)
    {
        if (xmlNode* c = CellNode(ref))
            return c;
        xmlNode* row = RowNode(ref.row);
        if (!row) {
            row = NewElement(Data(), "row");
            SetAttr(row, "r", QString::number(ref.row));
            xmlNode* before = nullptr;
            // Rows must stand in ascending order in the sheet, so the new one goes before the
            // first with a higher number, or at the end.
            for (xmlNode* other : Children(Data(), kS, "row"))
                if (Attr(other, "r").toInt() > ref.row) {
                    before = other;
                    break;
                }
            before ? xmlAddPrevSibling(before, row) : xmlAddChild(Data(), row);
        }
        xmlNode* c = NewElement(Data(), "c");
        SetAttr(c, "r", FormatCellRef(ref));
        xmlNode* before = nullptr;
        // Cells are kept in column order the same way: with A and D present, a new C goes before
        // D.
        for (xmlNode* other : Children(row, kS, "c"))
            if (const auto r = ParseCellRef(Attr(other, "r")); r && r->column > ref.column) {
                before = other;
                break;
            }
        before ? xmlAddPrevSibling(before, c) : xmlAddChild(row, c);
        // A new cell in a formatted row takes the row's format.
        if (const QString s = Attr(row, "s"); !s.isEmpty() && Attr(row, "customFormat") == u"1")
            SetAttr(c, "s", s);
        return c;
    }

    // Stores a value in the cell, keeping its format: a plain number as a number, anything else
    // as text (never a formula), nothing for an empty value.
    void SetCellValue(xmlNode* c, const QString& value)
    {
        // Goes first because a left-over t="s" would turn a new number into an index into the
        // shared strings, and an old formula would stay beside the value.
        ClearValue(c);
        if (value.isEmpty())
            return; // an empty cell keeps only its format
        if (IsPlainNumber(value)) {
            SetText(NewElement(c, "v", c), value, false);
            return;
        }
        // The text is put in the cell itself, so the shared strings, which other cells may use,
        // stay untouched. A value such as "=1+1" lands in a text element, not in a formula.
        SetAttr(c, "t", QStringLiteral("inlineStr"));
        xmlNode* is = NewElement(c, "is", c);
        SetText(NewElement(c, "t", is), value, true);
    }

    // Stores the pieces of a rich text, formatted like item, as the cell's own text.
    void SetCellRichText(xmlNode* c, xmlNode* item, const std::vector<QString>& pieces)
    {
        // The copy has to be made before ClearValue, since item may be the cell's own inline
        // string, which ClearValue removes. A shared item may serve other cells and must not be
        // changed in place.
        xmlNode* copy = xmlDocCopyNode(item, m_xml.doc.get(), 1);
        const std::vector<xmlNode*> texts = StringTexts(copy);
        // A cell with a single text that expands to a plain number, say "12.5", becomes a real
        // number. The copy hangs in no tree yet, so it has to be freed here.
        if (texts.size() == 1 && IsPlainNumber(pieces.front())) {
            xmlFreeNode(copy);
            SetCellValue(c, pieces.front());
            return;
        }
        for (size_t i = 0; i < texts.size() && i < pieces.size(); ++i)
            SetText(texts[i], pieces[i], true);
        ClearValue(c);
        SetAttr(c, "t", QStringLiteral("inlineStr"));
        xmlNodeSetName(copy, reinterpret_cast<const xmlChar*>("is"));
        // The copy may stem from the shared strings document, so its elements are bound to the
        // namespace of this sheet's cell before it is hung in the tree.
        ReassignNamespace(copy, c->ns);
        xmlAddChild(c, copy);
    }

    // Rows at and below row move down by shift: references, merged cells, ranges, formulas
    // and the pictures anchored there.
    void ShiftRowsDown(int32_t row, int32_t shift);

    // Row template (now at row + shift) lends its formats to the new rows row .. row+shift-1.
    void CopyRowFormats(int32_t row, int32_t shift)
    {
        // Needs ShiftRowsDown to have moved the template row to row + shift. For three data rows
        // at 5 the model is row 7, and rows 5 and 6 are made from it.
        xmlNode* model = RowNode(row + shift);
        if (!model)
            return;
        for (int32_t i = 0; i < shift; ++i) {
            xmlNode* fresh = xmlDocCopyNode(model, m_xml.doc.get(), 2); // attributes only
            SetAttr(fresh, "r", QString::number(row + i));
            for (xmlNode* c : Children(model, kS, "c")) {
                const std::optional<CellRef> ref = ParseCellRef(Attr(c, "r"));
                const QString s = Attr(c, "s");
                if (!ref || s.isEmpty())
                    continue;
                xmlNode* cell = NewElement(fresh, "c", fresh);
                SetAttr(cell, "r", FormatCellRef({ref->column, row + i}));
                SetAttr(cell, "s", s);
            }
            // Every copy goes right before the model, so 5, 6 and 7 end up in order.
            xmlAddPrevSibling(model, fresh);
        }
    }

    std::string DrawingPart() const;

private:
    OoxmlPackage& Package() const;

    static void ReassignNamespace(xmlNode* node, xmlNs* ns)
    {
        xmlSetNs(node, ns);
        for (xmlNode* d = node->children; d; d = d->next)
            if (d->type == XML_ELEMENT_NODE)
                ReassignNamespace(d, ns);
    }

    static void ClearValue(xmlNode* c)
    {
        for (xmlNode* d = c->children; d;) {
            // Read before d may be removed, as its links are gone afterwards.
            xmlNode* next = d->next;
            if (Is(d, kS, "v") || Is(d, kS, "f") || Is(d, kS, "is"))
                RemoveNode(d);
            d = next;
        }
        // The type attribute says how the value is read and must not outlast it.
        RemoveAttr(c, "t");
    }

    Workbook& m_book;
    XmlPart m_xml;
};

// Holds the package and the trees taken from it. Sheets are kept by part name, so tabs that lead
// to the same part share one Worksheet and cannot overwrite each other's edits when saved.
class Workbook {
public:
    OoxmlPackage package;
    std::string workbookPart;
    XmlPart workbook;
    XmlPart sharedStrings;
    std::map<std::string, std::unique_ptr<Worksheet>> sheets;

    xmlNode* SharedItem(int64_t index) const
    {
        if (!sharedStrings.doc || index < 0)
            return nullptr;
        // Counts the si elements alone, so other nodes between them do not shift the index.
        int64_t i = 0;
        for (xmlNode* si = ooxml::Root(sharedStrings.doc.get())->children; si; si = si->next)
            if (Is(si, kS, "si") && i++ == index)
                return si;
        return nullptr;
    }

    Worksheet* Sheet(const std::string& part)
    {
        // A sheet that failed to load stays in the map and gives null from then on without a
        // second try; the saving loop skips it by the same ok().
        auto& slot = sheets[part];
        if (!slot)
            slot = std::make_unique<Worksheet>(*this, part);
        return slot->ok() ? slot.get() : nullptr;
    }
};

OoxmlPackage& Worksheet::Package() const
{
    return m_book.package;
}

xmlNode* Worksheet::StringItem(xmlNode* c) const
{
    // A formula cell may hold a text result, but that is computed and not text of the template, so
    // it is not searched for placeholders.
    if (!c || Child(c, kS, "f"))
        return nullptr;
    const QString type = Attr(c, "t");
    if (type == u"s") {
        bool ok = false;
        // An index that is no number, or one past the last item, gives null.
        const int64_t index = ooxml::Text(Child(c, kS, "v")).trimmed().toLongLong(&ok);
        return ok ? m_book.SharedItem(index) : nullptr;
    }
    if (type == u"inlineStr")
        return Child(c, kS, "is");
    return nullptr;
}

std::string Worksheet::DrawingPart() const
{
    xmlNode* drawing = Child(Root(), kS, "drawing");
    return drawing ? RelationshipTarget(Package(), part(), Attr(drawing, "id", kR)) : std::string();
}

// Makes room by renumbering: no row is created here, and the numbers row .. row+shift-1 are free
// afterwards. The cell nodes themselves stay the same under their new names, which m_written
// relies on.
void Worksheet::ShiftRowsDown(int32_t row, int32_t shift)
{
    for (xmlNode* r : Children(Data(), kS, "row")) {
        const int32_t number = Attr(r, "r").toInt();
        if (number >= row) {
            SetAttr(r, "r", QString::number(number + shift));
            // The column span is an optional hint, and cells written later may go beyond it.
            RemoveAttr(r, "spans");
            for (xmlNode* c : Children(r, kS, "c"))
                if (const auto ref = ParseCellRef(Attr(c, "r")))
                    SetAttr(c, "r", FormatCellRef({ref->column, ref->row + shift}));
        }
        // Done for rows above the insertion too, since their formulas may point below it: with row
        // 5 and shift 2, SUM(A4:A9) becomes SUM(A4:A11).
        for (xmlNode* c : Children(r, kS, "c"))
            if (xmlNode* f = Child(c, kS, "f")) {
                SetText(f, ShiftFormulaRows(ooxml::Text(f), row, shift), false);
                // Shared and array formulas name the range they cover in ref, which has to move
                // along.
                if (const QString ref = Attr(f, "ref"); !ref.isEmpty())
                    SetAttr(f, "ref", ShiftRangeList(ref, row, shift));
            }
    }
    // The used range is worked out again by whoever reads the file.
    if (xmlNode* dimension = Child(Root(), kS, "dimension"))
        RemoveNode(dimension);
    for (xmlNode* m : Descendants(Root(), kS, "mergeCell"))
        SetAttr(m, "ref", ShiftRangeList(Attr(m, "ref"), row, shift));
    for (xmlNode* h : Descendants(Root(), kS, "hyperlink"))
        SetAttr(h, "ref", ShiftRangeList(Attr(h, "ref"), row, shift));
    for (const char* name : {"conditionalFormatting", "dataValidation", "selection"})
        for (xmlNode* n : Descendants(Root(), kS, name))
            if (const QString sqref = Attr(n, "sqref"); !sqref.isEmpty())
                SetAttr(n, "sqref", ShiftRangeList(sqref, row, shift));
    // Pictures and shapes anchored at or below the row move with it.
    XmlPart drawing;
    const std::string drawingPart = DrawingPart();
    if (drawingPart.empty() || !drawing.Load(Package(), drawingPart))
        return;
    // Drawing rows count from 0 and sheet rows from 1, hence row - 1: for row 5 an anchor at 4
    // moves. The corners are tested apart, so a two-cell picture that spans the insertion grows
    // with it.
    for (const char* corner : {"from", "to"})
        for (xmlNode* n : Descendants(ooxml::Root(drawing.doc.get()), kXdr, corner))
            if (xmlNode* r = Child(n, kXdr, "row"))
                if (const int32_t at = ooxml::Text(r).toInt(); at >= row - 1)
                    SetText(r, QString::number(at + shift), false);
    // Saved at once, because this tree is local and the next shift loads the drawing from the
    // package again.
    drawing.Save(Package());
}

// ---------------------------------------------------------------------------------------------

class ExcelFiller {
public:
    // The data is kept by reference and must outlive the filler.
    ExcelFiller(Workbook& book, const ReportData& data, const QDateTime& now)
        : m_book(book), m_data(data), m_positions(data.columns.Positions()), m_resolver(data, now)
    {
    }

    // False when progress asked to stop while an image was encoded (from..to of progress).
    bool FillPictures(Worksheet& sheet, const ReportProgress* progress, int from, int to);
    void ScanTables(Worksheet& sheet);
    void ReplaceInline(Worksheet& sheet);

private:
    void WriteRow(Worksheet& sheet, int32_t letter, int32_t row, const ReportRow& values)
    {
        // Every report column is written, past Z too: the placeholders are only looked for
        // in A..Z, but a table that starts there may be wider, and a column cut off would lose
        // the user's own columns, which come last.
        for (size_t i = 0; i < m_positions.size(); ++i) {
            // The i-th report column goes i cells to the right of the placeholder, its value
            // picked by position: positions {0, 3} at column B put values[0] in B and values[3] in
            // C.
            xmlNode* c = sheet.MakeCell({letter + int32_t(i), row});
            sheet.SetCellValue(c, values[size_t(m_positions[i])]);
            m_written.insert(c);
        }
    }

    void WriteRows(Worksheet& sheet, int32_t letter, int32_t row,
                   const std::vector<const ReportRow*>& rows)
    {
        // The placeholder's row is itself one of the rows needed, so three data rows insert two.
        // It ends up as the last of them, where the last WriteRow overwrites the placeholder.
        if (rows.size() > 1) {
            const int32_t shift = int32_t(rows.size()) - 1;
            sheet.ShiftRowsDown(row, shift);
            sheet.CopyRowFormats(row, shift);
        }
        for (size_t i = 0; i < rows.size(); ++i)
            WriteRow(sheet, letter, row + int32_t(i), *rows[i]);
    }

    Workbook& m_book;
    const ReportData& m_data;
    std::vector<int32_t> m_positions;
    PlaceholderResolver m_resolver;
    // Cells that hold report data. Both scans skip them, so data that happens to read like a
    // placeholder is not expanded.
    std::set<xmlNode*> m_written;
};

void ExcelFiller::ScanTables(Worksheet& sheet)
{
    if (m_data.TotalRows() == 0)
        return;
    // Bottom to top, because inserting rows renumbers what lies below: the rows still to be
    // searched keep their numbers.
    for (int32_t row = kScanRows; row >= 1; --row) {
        for (int32_t letter = 0; letter < kScanColumns; ++letter) {
            xmlNode* c = sheet.CellNode({letter, row});
            if (!c || m_written.count(c))
                continue;
            const QString text = sheet.CellText(c);
            if (text.isEmpty())
                continue;
            const TablePlaceholder form = ParseTablePlaceholder(text, m_data);
            if (form.form == TableForm::None)
                continue;
            if (form.form == TableForm::Header) {
                // The captions are laid out by position like a data row so that WriteRow can place
                // them. No row is inserted, so the search goes on to the right.
                ReportRow header;
                for (int32_t k = 0; k < kReportPositions; ++k)
                    header[size_t(k)] = m_data.columns.header[size_t(k)];
                WriteRow(sheet, letter, row, header);
                continue;
            }
            std::vector<const ReportRow*> rows;
            if (form.form == TableForm::OneRow) {
                // Both numbers count from 1: table 2, row 3 is tables[1].rows[2].
                rows.push_back(&m_data.tables[size_t(form.table - 1)].rows[size_t(form.row - 1)]);
            } else {
                // Rows are gathered as pointers into the report data, table after table, so the
                // form for all rows runs the tables together without a gap.
                for (size_t t = 0; t < m_data.tables.size(); ++t)
                    if (form.form == TableForm::AllRows || int32_t(t) + 1 == form.table)
                        for (const ReportRow& r : m_data.tables[t].rows)
                            rows.push_back(&r);
            }
            if (!rows.empty())
                WriteRows(sheet, letter, row, rows);
            break; // the rest of the row is not searched
        }
    }
}

void ExcelFiller::ReplaceInline(Worksheet& sheet)
{
    for (xmlNode* row : Children(sheet.Data(), kS, "row"))
        for (xmlNode* c : Children(row, kS, "c")) {
            if (m_written.count(c))
                continue;
            xmlNode* item = sheet.StringItem(c);
            const std::vector<xmlNode*> texts = StringTexts(item);
            if (texts.empty())
                continue;
            std::vector<QString> pieces;
            for (xmlNode* t : texts)
                pieces.push_back(ooxml::Text(t));
            // A cell is rewritten only when the expansion returns true; the others keep their
            // reference to the shared string.
            if (ExpandPlaceholdersInPieces(pieces, m_resolver))
                sheet.SetCellRichText(c, item, pieces);
        }
}

bool ExcelFiller::FillPictures(Worksheet& sheet, const ReportProgress* progress, int from, int to)
{
    XmlPart drawing;
    const std::string drawingPart = sheet.DrawingPart();
    if (drawingPart.empty() || !drawing.Load(m_book.package, drawingPart))
        return true;
    // The nodes belong to the drawing tree above, and the size is in points.
    struct Slot {
        xmlNode* anchor;
        xmlNode* pic;
        QSizeF size;
        uint32_t number;
    };
    std::vector<Slot> pictureSlots;
    for (xmlNode* anchor = ooxml::Root(drawing.doc.get())->children; anchor;
         anchor = anchor->next) {
        const bool two = Is(anchor, kXdr, "twoCellAnchor");
        if (!two && !Is(anchor, kXdr, "oneCellAnchor") && !Is(anchor, kXdr, "absoluteAnchor"))
            continue;
        xmlNode* pic = Child(anchor, kXdr, "pic");
        xmlNode* nv = pic ? Child(Child(pic, kXdr, "nvPicPr"), kXdr, "cNvPr") : nullptr;
        if (!nv)
            continue;
        QString mark = Attr(nv, "title");
        if (mark.isEmpty())
            mark = Attr(nv, "descr");
        const std::optional<uint32_t> number = PictureMarkNumber(mark);
        if (!number)
            continue;
        // A two-cell anchor gives corners and no size, so the size is then read from the picture's
        // own transform. The other anchors fall back to it when they have none.
        xmlNode* ext = two ? nullptr : Child(anchor, kXdr, "ext");
        if (!ext)
            if (xmlNode* xfrm = Child(Child(pic, kXdr, "spPr"), kA, "xfrm"))
                ext = Child(xfrm, kA, "ext");
        if (!ext)
            continue;
        const QSizeF size(Attr(ext, "cx").toDouble() / kEmuPerPoint,
                          Attr(ext, "cy").toDouble() / kEmuPerPoint);
        if (size.width() > 0 && size.height() > 0)
            pictureSlots.push_back({anchor, pic, size, *number});
    }
    std::vector<uint32_t> numbers;
    for (const Slot& s : pictureSlots)
        numbers.push_back(s.number);
    // The result runs parallel to pictureSlots; a negative entry means there is no image for that
    // slot, and the template's picture stays.
    const std::vector<int32_t> images = AssignImagesToSlots(numbers, m_data.images.size());
    const int slotCount = std::max(int(pictureSlots.size()), 1);
    for (size_t i = 0; i < pictureSlots.size(); ++i) {
        if (images[i] < 0)
            continue;
        // Every slot gets an equal share of the progress: with 30 to 50 and four slots, the second
        // runs from 35 to 40.
        const int start = from + (to - from) * int(i) / slotCount;
        const int end = from + (to - from) * int(i + 1) / slotCount;
        const QSizeF fitted = ReplacePictureImage(
            m_book.package, drawingPart, "xl/media/", pictureSlots[i].pic,
            m_data.images[size_t(images[i])], pictureSlots[i].size, progress, start, end);
        // Leaves before the drawing is saved; the caller then gives up the whole report.
        if (progress && progress->Cancelled())
            return false;
        if (fitted.isEmpty())
            continue;
        xmlNode* anchor = pictureSlots[i].anchor;
        // The picture keeps its top-left corner and takes its own size.
        if (Is(anchor, kXdr, "twoCellAnchor")) {
            // The second corner would go on stretching the picture to its cells, so the anchor
            // becomes a one-cell one with a stated size. In that form ext has to follow directly
            // after from.
            xmlNodeSetName(anchor, reinterpret_cast<const xmlChar*>("oneCellAnchor"));
            RemoveAttr(anchor, "editAs");
            if (xmlNode* to = Child(anchor, kXdr, "to"))
                RemoveNode(to);
            xmlNode* ext = NewElement(anchor, "ext");
            xmlAddNextSibling(Child(anchor, kXdr, "from"), ext);
        }
        if (xmlNode* ext = Child(anchor, kXdr, "ext")) {
            SetAttr(ext, "cx", QString::number(std::llround(fitted.width() * kEmuPerPoint)));
            SetAttr(ext, "cy", QString::number(std::llround(fitted.height() * kEmuPerPoint)));
        }
        xmlNode* nv = Child(Child(pictureSlots[i].pic, kXdr, "nvPicPr"), kXdr, "cNvPr");
        // Without its mark the filled picture is no longer taken for a slot.
        RemoveAttr(nv, "title");
        RemoveAttr(nv, "descr");
    }
    // The relationship was added to the package; the drawing XML is written over it.
    drawing.Save(m_book.package);
    return true;
}

// The calculation chain lists formula cells by position; rows moved and cells written make it
// stale, so it goes and the workbook recalculates when opened.
void DropCalculationChain(Workbook& book)
{
    const std::string chain =
        RelationshipTargetOfType(book.package, book.workbookPart, kCalcChainRel);
    // The part, its content type entry and its relationship go together, as either entry left
    // behind would name a part that is gone.
    if (!chain.empty()) {
        book.package.RemovePart(chain);
        RemoveOverride(book.package, chain);
        RemoveRelationshipsOfType(book.package, book.workbookPart, kCalcChainRel);
    }
    xmlNode* root = ooxml::Root(book.workbook.doc.get());
    xmlNode* calc = Child(root, kS, "calcPr");
    if (!calc) {
        calc = NewElement(root, "calcPr");
        // calcPr follows sheets and definedNames; before anything else that may come after.
        xmlNode* after = Child(root, kS, "definedNames");
        if (!after)
            after = Child(root, kS, "sheets");
        after ? xmlAddNextSibling(after, calc) : xmlAddChild(root, calc);
    }
    // Has the stored formula results worked out anew, since the cells they read may have changed.
    SetAttr(calc, "fullCalcOnLoad", QStringLiteral("1"));
}

} // namespace

bool CreateExcelReport(const QString& templatePath, const QString& outputPath,
                       const ReportData& data, const QDateTime& now, QString* error,
                       ReportFailure* failure, const ReportProgress* progress)
{
    // Any failure before the output step counts as the template's; the value is changed right
    // before Write.
    if (failure)
        *failure = ReportFailure::Template;
    // A stop is seen between the steps; each is bounded by the parts' sizes.
    const auto stopped = [&] { return ReportStopped(progress, error, failure); };
    Workbook book;
    if (!book.package.Read(templatePath, error, progress, 20)) {
        // Called for its effect, not its result: a read that ended because of a stop is then
        // reported as a stop.
        stopped();
        return false;
    }
    if (stopped())
        return false;
    book.workbookPart = RelationshipTargetOfType(book.package, "", kOfficeDocumentRel);
    if (book.workbookPart.empty() || !book.workbook.Load(book.package, book.workbookPart) ||
        !Is(ooxml::Root(book.workbook.doc.get()), kS, "workbook")) {
        *error = QStringLiteral("no Excel workbook");
        return false;
    }
    const std::string strings =
        RelationshipTargetOfType(book.package, book.workbookPart, kSharedStringsRel);
    // A workbook without shared strings is accepted: SharedItem then finds nothing, and inline
    // strings still work.
    if (!strings.empty())
        book.sharedStrings.Load(book.package, strings);

    xmlNode* root = ooxml::Root(book.workbook.doc.get());
    const std::vector<xmlNode*> sheetList = Children(Child(root, kS, "sheets"), kS, "sheet");
    if (sheetList.empty()) {
        *error = QStringLiteral("no worksheet");
        return false;
    }
    int32_t activeTab = 0;
    if (xmlNode* view = Child(Child(root, kS, "bookViews"), kS, "workbookView"))
        activeTab = Attr(view, "activeTab").toInt();
    if (activeTab < 0 || activeTab >= int32_t(sheetList.size()))
        activeTab = 0;
    const std::string firstPart =
        RelationshipTarget(book.package, book.workbookPart, Attr(sheetList.front(), "id", kR));
    const std::string activePart = RelationshipTarget(book.package, book.workbookPart,
                                                      Attr(sheetList[size_t(activeTab)], "id", kR));
    Worksheet* first = book.Sheet(firstPart);
    if (!first) {
        *error = QStringLiteral("damaged worksheet");
        return false;
    }
    first->NormaliseReferences();
    // This may be the same Worksheet as first, and numbering it a second time changes nothing.
    // Unlike the first sheet, an active one that does not load is passed over.
    Worksheet* active = book.Sheet(activePart);
    if (active)
        active->NormaliseReferences();

    if (stopped())
        return false;
    if (progress)
        progress->Reached(30);
    ExcelFiller filler(book, data, now);
    // FillPictures saves the drawing before ScanTables runs, and ShiftRowsDown loads it from the
    // package, so the replaced pictures move with the rows.
    if (!filler.FillPictures(*first, progress, 30, 50)) {
        stopped();
        return false;
    }
    filler.ScanTables(*first);
    if (stopped())
        return false;
    if (progress)
        progress->Reached(55);
    if (active)
        filler.ReplaceInline(*active);
    DropCalculationChain(book);
    if (stopped())
        return false;
    if (progress)
        progress->Reached(75);

    // The trees have to be back in the package before Write, or the output would keep the
    // template's sheets.
    for (auto& [name, sheet] : book.sheets)
        if (sheet && sheet->ok())
            sheet->Save();
    book.workbook.Save(book.package);
    if (stopped())
        return false;
    if (failure)
        *failure = ReportFailure::Output;
    if (book.package.Write(outputPath, error, progress, 80))
        return true;
    stopped();
    return false;
}
