// Text: defaults, creation by mouse, records of every version, drawing on both roads and the
// property rows.
#include "measure/shapes/Text.h"

#include "measure/layers/MeasureEvent.h"
#include "measure/layers/MeasureHost.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/props/PropertyRowList.h"
#include "measure/shapes/D2DRenderTarget.h"
#include "measure/shapes/GdiDeviceContext.h"
#include "measure/shapes/ShapeGeometry.h"
#include "measure/shapes/ShapeRecordIo.h"
#include "platform/i18n/I18n.h"
#include "platform/win/ScreenDpi.h"

#include <algorithm>
#include <cstring>

namespace {

// Keeps a text box: a frame and fill from the base shape plus a font, colour, alignment and
// string. The box is held in unzoomed pixels with its corners in the order they were dragged;
// ViewBox sorts and scales it for both drawing functions. Edits come from the dialog or from
// property rows and redraw the shape when something changed. In a record the base part comes
// first, then font, colour, alignment and a counted string, and the length limit enforced by
// SetText keeps what is written readable again.
constexpr uint32_t kMaxStoredCount = kMaxRecordTextLength + 1; // characters with the terminator

QString TextShapeText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// Old records keep the face name and the text in the writer's code page.
QString FromCodePage(const char* bytes, size_t size)
{
    // Stops at the first zero byte or at the end of the field, so a field filled to its last byte
    // needs no terminator.
    const size_t n = size_t(std::find(bytes, bytes + size, '\0') - bytes);
    return QString::fromLocal8Bit(bytes, qsizetype(n));
}

void PutFaceName(LOGFONTW& lf, const QString& face)
{
    // Clearing the array first gives the name its terminator, as at most 31 of the 32 units are
    // filled. It also leaves defined bytes behind the name, which matters because ApplyProperty
    // compares fonts byte by byte.
    std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), u'\0');
    for (qsizetype i = 0; i < face.size() && i < 31; ++i)
        lf.lfFaceName[i] = face.at(i).unicode();
}

int HorizontalAlignment(uint32_t format)
{
    return format == 1 ? Qt::AlignHCenter : format == 2 ? Qt::AlignRight : Qt::AlignLeft;
}

} // namespace

// Leaves the style defaults out: Clone and Deserialize fill the fields afterwards. The constructor
// with bounds is the one that takes over the current defaults.
Text::Text() : Shape(ToInt(ShapeGeometryType::TextBox)) {}

std::unique_ptr<Shape> MakeTextForRecord()
{
    return std::unique_ptr<Shape>(new Text());
}

Text::Text(const RECT& bounds) : Shape(ToInt(ShapeGeometryType::TextBox), bounds)
{
    const MeasureStyleDefaults& d = MeasureDefaults;
    const StyleGroup& g = d.group(StyleGroupId::TEXT);
    SetBorderFlag(d.textPen ? 1 : 0);
    SetPen(g.logpen);
    SetFillFlag(g.bBrush ? 1 : 0);
    // Changes the colour on a copy of the current brush, so its style and hatch stay as the base
    // set them.
    LOGBRUSH b = brush();
    b.lbColor = g.logbrush.lbColor;
    SetBrush(b);
    m_font = d.textFont;
    m_textColor = d.textColor;
    // Alignment is 0 left, 1 centre, 2 right; a default of 7 would be cut to 2.
    m_textFormat = std::min<uint32_t>(d.textFormat, 2);
}

void Text::SetText(const QString& text)
{
    // 8191 units plus the terminator make 8192, the largest count that Deserialize accepts.
    m_text = text.left(kMaxRecordTextLength);
}

// Unlike AbbreviateText without trim, this ignores white space at both ends: " Note " gives "Note"
// and "Notes" gives "N...".
QString Text::PreviewText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QStringLiteral("...");
    if (t.size() < 5)
        return t;
    return t.left(1) + QStringLiteral("...");
}

void Text::GetGeometry(ShapeGeometry& g) const
{
    Shape::GetGeometry(g);
    g.type = ShapeGeometryType::TextBox;
    g.box = bounds();
}

// Moves the right/bottom corner while the first corner stays put. Dragging up or left leaves right
// below left, which is why the drawing code goes through ViewBox. An unmoved mouse returns early
// and causes no redraw.
void Text::TrackCreationPoint(POINT q, uint32_t flags)
{
    RECT b = bounds();
    if (b.right == q.x && b.bottom == q.y)
        return;
    b.right = q.x;
    b.bottom = q.y;
    SetBounds(b);
    Invalidate();
    OnChanged(!EditDropsCaches(flags), true);
}

// CopyFrom is called for the base state; the four fields of Text are copied by hand, so a new
// field must be added here too.
std::unique_ptr<Shape> Text::Clone() const
{
    std::unique_ptr<Text> copy(new Text());
    copy->CopyFrom(*this);
    copy->m_text = m_text;
    copy->m_font = m_font;
    copy->m_textColor = m_textColor;
    copy->m_textFormat = m_textFormat;
    return copy;
}

// ----- records

bool Text::Serialize(RecordWriter& w, int32_t dx, int32_t dy) const
{
    if (!Shape::Serialize(w, dx, dy))
        return false;
    const QString text = m_text.left(kMaxRecordTextLength);
    // The results of these writes are not tested one by one, because the writer stays failed after
    // the first refusal and failed() at the end reports it.
    w.Put(&m_font, sizeof m_font);
    w.PutU32(m_textColor);
    w.PutU32(m_textFormat);
    // The count includes the terminator: "Hi" is stored as 3, followed by three 16-bit units.
    w.PutU32(uint32_t(text.size()) + 1);
    for (QChar c : text)
        w.PutU16(c.unicode());
    w.PutU16(0);
    return !w.failed();
}

// Font and text are code-page bytes before version 3 and UTF-16 from then on. A failure here can
// come after the base fields have been replaced, so the shape should not be used then; ReadShape
// drops it.
bool Text::Deserialize(RecordReader& r, uint32_t recordSize, int32_t version)
{
    if (!Shape::Deserialize(r, recordSize, version))
        return false;
    m_text.clear();
    LOGFONTW font;
    if (version < 3) {
        // The 28-byte header is the same; the face name is 32 code-page bytes.
        char face[32];
        if (!r.Get(&font, 28) || !r.Get(face, sizeof face))
            return false;
        PutFaceName(font, FromCodePage(face, sizeof face));
    } else if (!r.Get(&font, sizeof font)) {
        return false;
    }
    uint32_t color = 0, format = 0, n = 0;
    // The count is checked before the buffers below are sized by it. It counts bytes before
    // version 3 and 16-bit units afterwards.
    if (!r.GetU32(color) || !r.GetU32(format) || !r.GetU32(n) || n < 1 || n > kMaxStoredCount)
        return false;
    QString text;
    if (version < 3) {
        std::vector<char> bytes(n);
        if (!r.Get(bytes.data(), n))
            return false;
        text = FromCodePage(bytes.data(), n);
    } else {
        std::vector<char16_t> units(n);
        if (!r.Get(units.data(), size_t(n) * 2))
            return false;
        // The text ends at its first zero unit, even when the count says more follow.
        const size_t len = size_t(std::find(units.begin(), units.end(), u'\0') - units.begin());
        text = QString::fromUtf16(units.data(), qsizetype(len));
    }
    m_font = font;
    // A stored face name may fill all 32 units, while DrawD2D reads it up to a terminator.
    m_font.lfFaceName[31] = 0;
    m_textColor = color;
    m_textFormat = format;
    SetText(text);
    return true;
}

// ----- dialog and centre

bool Text::EditDialog()
{
    const auto& edit = MeasureHost().editText;
    if (!edit)
        return false;
    // The dialog works on a copy, so a cancelled edit leaves the shape alone. Confirming without a
    // change still answers true, but without a redraw.
    QString text = m_text;
    if (!edit(text))
        return false;
    if (text != m_text) {
        SetText(text);
        Invalidate();
        OnChanged(false, true);
    }
    return true;
}

bool Text::GetCenter(PointD& p) const
{
    const double f = GetQuantityFactor();
    const RECT b = bounds();
    // Converting to double before adding keeps large coordinates from overflowing. Left 100 and
    // right 300 with a factor of 20 give 400 / 40 = 10; the order of the corners does not matter.
    p = PointD{(double(b.left) + b.right) / (2 * f), (double(b.top) + b.bottom) / (2 * f)};
    return true;
}

// ----- drawing

RECT Text::ViewBox() const
{
    // Sorting the corners comes first, since both drawing functions inset the box from its left
    // and top edges. At zoom 3/2 a left of 100 becomes 150.
    const RECT n = NormalizeRect(bounds());
    const int32_t num = ZoomNumerator(), den = ZoomDenominator();
    return RECT{MulDiv(n.left, num, den), MulDiv(n.top, num, den), MulDiv(n.right, num, den),
                MulDiv(n.bottom, num, den)};
}

void Text::DrawD2D(D2DRenderTarget& target, D2DSolidBrush& brush, bool)
{
    const RECT v = ViewBox();
    const int32_t num = ZoomNumerator(), den = ZoomDenominator();
    QRectF box(QPointF(v.left, v.top), QPointF(v.right, v.bottom));
    if (fillFlag())
        D2DFillRect(target, brush, box, this->brush().lbColor);
    if (borderFlag()) {
        const float width =
            pen().lopnWidth.x < 1 ? 1.0f : std::max(1.0f, float(num) * pen().lopnWidth.x / den);
        // The brush is shared and may still hold the fill colour.
        brush.SetColor(pen().lopnColor);
        target.DrawRectangle(box, brush, width, &PenStyleStroke(pen().lopnStyle));
    }
    // The inset follows the pen width even when the frame is off, so switching the frame does not
    // move the text. DrawGdi keeps the same rule.
    const double inset = std::max(2.0, double(pen().lopnWidth.x) * num / den);
    box.adjust(inset, inset, -inset, -inset);
    const std::optional<D2DTextFormat> format =
        CreateDWriteTextFormat(QString::fromUtf16(m_font.lfFaceName),
                               float(m_font.lfHeight) * float(num) / float(den), m_font.lfWeight);
    if (!format || m_text.isEmpty())
        return;
    QPainter& p = target.painter();
    QFont f = QFontFromTextFormat(*format, target.deviceDpiY());
    // The text format was made from face, size and weight alone, so these three styles are added
    // to the font here.
    f.setItalic(m_font.lfItalic != 0);
    f.setUnderline(m_font.lfUnderline != 0);
    f.setStrikeOut(m_font.lfStrikeOut != 0);
    p.setFont(f);
    p.setPen(ColorFromRef(m_textColor));
    // No word-wrap flag is given, so lines break only at line breaks in the text, and text larger
    // than the box runs past its edge.
    p.drawText(box, HorizontalAlignment(m_textFormat) | Qt::AlignTop | Qt::TextDontClip, m_text);
}

void Text::DrawGdi(GdiDeviceContext& dc, bool)
{
    const RECT v = ViewBox();
    const int32_t num = ZoomNumerator(), den = ZoomDenominator();
    LOGPEN lp = pen();
    lp.lopnWidth.x = MulDiv(lp.lopnWidth.x, num, den);
    // Rectangle draws outline and interior in one call, so a part that is switched off gets a null
    // brush or null pen.
    const GdiBrush oldBrush =
        dc.SelectBrush(fillFlag() ? SolidBrush(brush().lbColor) : NullBrush());
    const GdiPen oldPen = dc.SelectPen(borderFlag() ? CreatePenFromLogPen(lp) : NullPen());
    dc.Rectangle(v.left, v.top, v.right, v.bottom);
    // The old pen and brush go back before the early return below, so leaving there needs no
    // further clean-up.
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
    const int32_t inset = std::max(2, lp.lopnWidth.x);
    RECT box{v.left + inset, v.top + inset, v.right - inset, v.bottom - inset};
    if (m_text.isEmpty() || m_font.lfFaceName[0] == 0)
        return;
    LOGFONTW lf = m_font;
    // The font height is in points: 12 at 96 dpi and zoom 1 becomes 12 * 96 / 72 = 16 pixels.
    lf.lfHeight = MulDiv(m_font.lfHeight, ScreenDpi.verticalDpi * num, den * 72);
    const GdiFont oldFont = dc.SelectFont(CreateFontIndirect(lf));
    const COLORREF oldColor = dc.SetTextColor(m_textColor);
    const uint32_t align = m_textFormat == 1 ? DT_CENTER : m_textFormat == 2 ? DT_RIGHT : DT_LEFT;
    // DT_NOPREFIX draws an ampersand as it stands instead of underlining the next letter.
    dc.DrawText(m_text, box, align | DT_NOPREFIX);
    dc.SetTextColor(oldColor);
    dc.SelectFont(oldFont);
}

// ----- property rows

void Text::FillPropertyRows(PropertyRowList& rows, bool)
{
    const MeasureStyleDefaults& d = MeasureDefaults;
    const StyleGroup& g = d.group(StyleGroupId::TEXT);
    if (rows.Wants(RequestStyle)) {
        rows.AddValueRow(PropFrame, borderFlag() ? 1 : 0);
        AddPenRows(rows, g.logpen.lopnColor);
        AddFillRows(rows, g.logbrush.lbColor);
        StyleRow font;
        font.propertyId = PropFont;
        font.font = m_font;
        rows.styleRows().push_back(font);
        rows.AddPairRow(PropTextColor, int32_t(m_textColor), int32_t(d.textColor));
        rows.AddTripleRow(PropTextAlign, int32_t(m_textFormat), 0, 2);
        rows.AddTextRow(PropEditText, PreviewText(m_text));
    }
    if (rows.Wants(RequestResults)) {
        AddWidthRow(rows);
        AddHeightRow(rows);
    }
    if (rows.Wants(RequestPoints)) {
        const RECT b = bounds();
        // The raw corners are shown, neither sorted nor calibrated, in the order of the indices 0
        // and 1 that ApplyPointProperty takes back.
        rows.AddPointRow(TextShapeText("ids_sheet7"), POINT{b.left, b.top});
        rows.AddPointRow(TextShapeText("ids_sheet8"), POINT{b.right, b.bottom});
    }
}

bool Text::ApplyPointProperty(int32_t index, const PointRow& row)
{
    if (index != 0 && index != 1)
        return false;
    return Shape::ApplyPointProperty(index, row);
}

bool Text::ApplyProperty(const StyleRow& row)
{
    if (row.propertyId == PropLabelItems)
        return ApplyLabelFlagsProperty(row);
    // Both answer true for an id of theirs even when the value is unchanged, so the switch below
    // sees just the remaining ids.
    if (ApplyPenProperty(row) || ApplyFillProperty(row))
        return true;
    bool changed = false;
    switch (row.propertyId) {
    case PropFont:
        // Compares the whole structure, so a difference behind the face name's terminator also
        // counts as a change.
        changed = std::memcmp(&m_font, &row.font, sizeof m_font) != 0;
        m_font = row.font;
        break;
    case PropTextColor:
        changed = m_textColor != COLORREF(row.value);
        m_textColor = COLORREF(row.value);
        break;
    case PropTextAlign:
        changed = m_textFormat != uint32_t(row.value);
        m_textFormat = uint32_t(row.value);
        break;
    case PropFrame: {
        const int32_t v = row.value != 0 ? 1 : 0;
        changed = borderFlag() != v;
        SetBorderFlag(v);
        break;
    }
    default:
        return false;
    }
    if (changed) {
        Invalidate();
        NotifyPanes(MeasureEvent::ShapeStyleEdited);
    }
    return true;
}
