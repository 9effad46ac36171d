// Labels of shapes: visibility, text, layout at the anchor and drawing on both roads.
#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/D2DRenderTarget.h"
#include "measure/shapes/GdiDeviceContext.h"
#include "measure/shapes/LabelFlags.h"
#include "measure/shapes/Shape.h"

namespace {

// Splits the label flags in two: this bit asks for the name, and whatever remains under ~kNameBit
// asks for measured values. The methods below test the halves separately, because a name can be
// shown without a measurement.
constexpr uint64_t kNameBit = uint64_t(1) << LabelName;

// The controller's format wins over the default one. The result may still be empty, in which case
// layout and drawing both give up, so callers test it before dereferencing.
const std::optional<D2DTextFormat>& LabelTextFormatOf(const MeasureController* c)
{
    if (c && c->labelTextFormat())
        return c->labelTextFormat();
    return MeasureDefaults.labelTextFormat;
}

// Falls from the image font (only when drawing into an image) to the controller's label font, the
// default label font and finally the menu font, so there is a font in every case. Measuring and
// drawing must pass the same intoImage, or the text would not fit its box.
GdiFont LabelGdiFontOf(const MeasureController* c, bool intoImage)
{
    if (c && intoImage && c->imageFont())
        return *c->imageFont();
    if (c && c->labelFont())
        return *c->labelFont();
    if (MeasureDefaults.labelFont)
        return *MeasureDefaults.labelFont;
    return CreateFontIndirect(MenuFontLogFont());
}

// The box starts at the anchor's x in each placement and differs vertically. For anchor (100, 50)
// and a 40 by 20 text, top-left gives y 50 to 70, above gives 30 to 50 and centred gives 40 to 60.
// An unknown code gives an empty box, which the drawing methods skip.
RECT PlaceBox(int32_t code, POINT a, int32_t w, int32_t h)
{
    switch (code) {
    case LabelAlignTopLeft:
        return RECT{a.x, a.y, a.x + w, a.y + h};
    case LabelAlignAbove:
        return RECT{a.x, a.y - h, a.x + w, a.y};
    case LabelAlignCentred:
        return RECT{a.x, a.y - h / 2, a.x + w, a.y + h / 2};
    default:
        return RECT{};
    }
}

ParagraphAlignment ParagraphOf(int32_t code)
{
    switch (code) {
    case LabelAlignTopLeft:
        return ParagraphAlignment::Far;
    case LabelAlignCentred:
        return ParagraphAlignment::Centre;
    default:
        return ParagraphAlignment::Near;
    }
}

uint32_t GdiFlagsOf(int32_t code)
{
    switch (code) {
    case LabelAlignAbove:
        return DT_BOTTOM;
    case LabelAlignCentred:
        return DT_VCENTER;
    default:
        return DT_TOP | DT_LEFT;
    }
}

QRectF ToRectF(const RECT& r)
{
    return QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom));
}

// The frame of a selected label on the screen road: four dashed lines, opaque blue.
void FrameD2D(D2DRenderTarget& target, D2DSolidBrush& brush, const RECT& r)
{
    brush.SetColor(QColor(0, 0, 255));
    const D2DStrokeStyle* dashed = &PenStyleStroke(PS_DASH);
    const QPointF tl(r.left, r.top), tr(r.right, r.top), br(r.right, r.bottom),
        bl(r.left, r.bottom);
    target.DrawLine(tl, tr, brush, 1.0f, dashed);
    target.DrawLine(tr, br, brush, 1.0f, dashed);
    target.DrawLine(br, bl, brush, 1.0f, dashed);
    target.DrawLine(bl, tl, brush, 1.0f, dashed);
}

void FrameGdi(GdiDeviceContext& dc, const RECT& r)
{
    GdiPen dot;
    dot.style = PS_DOT;
    dot.color = 0xFF0000;
    const GdiPen oldPen = dc.SelectPen(dot);
    // With the null brush Rectangle draws the outline alone; a filling brush would cover the label
    // text drawn just before.
    const GdiBrush oldBrush = dc.SelectBrush(NullBrush());
    dc.Rectangle(r.left, r.top, r.right, r.bottom);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

} // namespace

bool Shape::IsLabelVisible() const
{
    if (GetGeometryType() == ShapeGeometryType::TextBox)
        return false;
    // With HideMoving set, the label disappears while a tool is editing the shape and returns
    // afterwards.
    if (MeasureDefaults.HideMoving && IsBeingEdited())
        return false;
    // The name alone makes the label visible if it is stored or automatic names are on. Otherwise
    // the decision falls to the value flags, which also need a measurement.
    if ((m_labelFlags & kNameBit) && (!storedName().isEmpty() || MeasureDefaults.Auto_Name))
        return true;
    return (m_labelFlags & ~kNameBit) != 0 && HasMeasurement();
}

bool Shape::GetLabelText(QString& out) const
{
    out.clear();
    if (!IsLabelVisible())
        return false;
    QString name;
    if ((m_labelFlags & kNameBit) && GetName(name))
        out = name;
    QString value;
    if ((m_labelFlags & ~kNameBit) != 0 && HasMeasurement() && GetValueText(value) &&
        !value.isEmpty()) {
        // The separator is added only when a name precedes the value: name "A" and value "5"
        // become "A=5", or two lines for a multi-item label. A value without a name stands alone.
        if (!out.isEmpty())
            out += IsMultiItemLabel(m_labelFlags) ? QStringLiteral("\n") : QStringLiteral("=");
        out += value;
    }
    return !out.isEmpty();
}

// On false the members keep what they held, so the callers clear them beforehand and a rejected
// label ends with an empty box.
bool Shape::LayoutLabelBox(const QString& text, QSize size, int32_t code, POINT anchor)
{
    if (text.isEmpty() || code == LabelAlignNone || size.width() <= 0)
        return false;
    m_labelRect = PlaceBox(code, anchor, size.width(), size.height());
    m_labelAlign = code;
    return true;
}

void Shape::UpdateLabelRect(double deviceDpiY)
{
    // Everything is reset before the first early return, so a label that has become invisible
    // leaves no old box behind.
    m_labelRect = RECT{};
    m_labelAlign = 0;
    ResetExtraLabelRects();
    if (!IsLabelVisible())
        return;
    const std::optional<D2DTextFormat>& format = LabelTextFormatOf(Controller());
    if (!format)
        return;
    POINT anchor;
    // Two layouts exist: a value label puts name and value into one box, while other shapes use
    // the main box for the name and place their values as extra labels.
    if (HasValueLabel()) {
        QString text;
        GetLabelText(text);
        const int32_t code = GetLabelAnchor(anchor);
        if (code != LabelAlignNone)
            LayoutLabelBox(text, MeasureDWriteText(text, *format, deviceDpiY), code, anchor);
        return;
    }
    QString name;
    if ((m_labelFlags & kNameBit) && GetName(name)) {
        const int32_t code = GetLabelAnchor(anchor);
        LayoutLabelBox(name, MeasureDWriteText(name, *format, deviceDpiY), code, anchor);
    }
    // The null target and brush make this a layout pass: an override must accept them and update
    // its boxes without drawing.
    if ((m_labelFlags & ~kNameBit) && HasMeasurement())
        DrawExtraLabelsD2D(nullptr, nullptr, false);
}

void Shape::UpdateLabelRectGdi(GdiDeviceContext& dc, bool intoImage)
{
    m_labelRect = RECT{};
    m_labelAlign = 0;
    ResetExtraLabelRects();
    if (!IsLabelVisible())
        return;
    const GdiFont oldFont = dc.SelectFont(LabelGdiFontOf(Controller(), intoImage));
    auto measure = [&](const QString& text) {
        RECT r{};
        // DT_CALCRECT makes DrawText size the rectangle without drawing. DT_NOPREFIX keeps an
        // ampersand in a name literal, and the drawing call must use it too, or the widths would
        // differ.
        dc.DrawText(text, r, DT_CALCRECT | DT_NOPREFIX);
        return QSize(r.right - r.left, r.bottom - r.top);
    };
    POINT anchor;
    if (HasValueLabel()) {
        QString text;
        GetLabelText(text);
        const int32_t code = GetLabelAnchor(anchor);
        if (code != LabelAlignNone)
            LayoutLabelBox(text, measure(text), code, anchor);
    } else {
        QString name;
        if ((m_labelFlags & kNameBit) && GetName(name))
            LayoutLabelBox(name, measure(name), GetLabelAnchor(anchor), anchor);
        // The last argument is true for measuring; DrawLabelGdi makes the same call with false to
        // draw.
        if ((m_labelFlags & ~kNameBit) && HasMeasurement())
            DrawExtraLabelsGdi(dc, intoImage, true);
    }
    dc.SelectFont(oldFont);
}

void Shape::DrawLabelD2D(D2DRenderTarget& target, D2DSolidBrush& brush, bool intoImage)
{
    // Layout runs first on every draw, because the box and alignment used below come from it and
    // depend on the resolution of this target.
    UpdateLabelRect(target.deviceDpiY());
    if (!IsLabelVisible())
        return;
    const std::optional<D2DTextFormat>& format = LabelTextFormatOf(Controller());
    if (!format)
        return;
    QString text;
    if (HasValueLabel())
        GetLabelText(text);
    else if (m_labelFlags & kNameBit)
        GetName(text);
    if (!IsRectEmpty(m_labelRect) && !text.isEmpty()) {
        brush.SetColor(MeasureDefaults.Label_Color);
        target.DrawText(text, ToRectF(m_labelRect), *format, brush, ParagraphOf(m_labelAlign));
        // The selection frame is an aid on the screen and is left out of images. It changes the
        // brush colour, so it has to follow the text.
        if (IsSelected() && !intoImage)
            FrameD2D(target, brush, m_labelRect);
    }
    if (!HasValueLabel() && (m_labelFlags & ~kNameBit) && HasMeasurement())
        DrawExtraLabelsD2D(&target, &brush, intoImage);
}

void Shape::DrawLabelGdi(GdiDeviceContext& dc, bool intoImage)
{
    UpdateLabelRectGdi(dc, intoImage);
    if (!IsLabelVisible())
        return;
    QString text;
    if (HasValueLabel())
        GetLabelText(text);
    else if (m_labelFlags & kNameBit)
        GetName(text);
    // The same font choice as in the layout pass, which restored the previous font before
    // returning.
    const GdiFont oldFont = dc.SelectFont(LabelGdiFontOf(Controller(), intoImage));
    const COLORREF oldColor = dc.SetTextColor(MeasureDefaults.Label_Color);
    if (!IsRectEmpty(m_labelRect) && !text.isEmpty()) {
        // DrawText takes a rectangle it may modify, so it gets a copy and m_labelRect stays intact
        // for the frame.
        RECT box = m_labelRect;
        dc.DrawText(text, box, GdiFlagsOf(m_labelAlign) | DT_NOPREFIX);
        if (IsSelected() && !intoImage)
            FrameGdi(dc, m_labelRect);
    }
    if (!HasValueLabel() && (m_labelFlags & ~kNameBit) && HasMeasurement())
        DrawExtraLabelsGdi(dc, intoImage, false);
    dc.SetTextColor(oldColor);
    dc.SelectFont(oldFont);
}

int32_t Shape::GetLabelAnchor(POINT&) const
{
    // Without an anchor no box is laid out, so a shape class must override this for its main label
    // to appear.
    return LabelAlignNone;
}

bool Shape::GetValueText(QString& out) const
{
    out.clear();
    return false;
}

bool Shape::HasMeasurement() const
{
    return false;
}

bool Shape::HasValueLabel() const
{
    // By default name and value share one box; a class that returns false has to draw its values
    // through the extra-label methods below, which do nothing here.
    return true;
}

void Shape::DrawExtraLabelsD2D(D2DRenderTarget*, D2DSolidBrush*, bool) {}

void Shape::DrawExtraLabelsGdi(GdiDeviceContext&, bool, bool) {}

void Shape::ResetExtraLabelRects() {}
