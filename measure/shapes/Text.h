// Text: an annotation box on the image with lines of text in one font, colour and alignment, an
// optional border (the pen) and an optional background (the brush). It measures nothing.
#pragma once

#include "measure/shapes/Shape.h"

class Text : public Shape {
public:
    // A new box at bounds with the TEXT style group's defaults and an empty text.
    explicit Text(const RECT& bounds);

    const QString& text() const { return m_text; }
    // Longer texts are cut to what a record can carry.
    void SetText(const QString& text);
    const LOGFONTW& font() const { return m_font; }
    void SetFont(const LOGFONTW& f) { m_font = f; }
    COLORREF textColor() const { return m_textColor; }
    uint32_t textFormat() const { return m_textFormat; }
    // The preview of the property grid: short texts whole, longer ones by their first letter.
    static QString PreviewText(const QString& text);

    void ClearData() override { m_text.clear(); }
    MeasureKind GetKind() const override { return MeasureKind::Text; }
    void GetGeometry(ShapeGeometry& g) const override;
    void DrawD2D(D2DRenderTarget& target, D2DSolidBrush& brush, bool intoImage) override;
    void DrawGdi(GdiDeviceContext& dc, bool intoImage) override;
    void TrackCreationPoint(POINT q, uint32_t flags) override;
    std::unique_ptr<Shape> Clone() const override;
    bool Serialize(RecordWriter& w, int32_t dx, int32_t dy) const override;
    bool Deserialize(RecordReader& r, uint32_t recordSize, int32_t version) override;
    uint32_t GetSerializedSize() const override { return 312 + 2 * uint32_t(m_text.size()); }
    bool EditDialog() override;
    bool GetCenter(PointD& p) const override;
    void FillPropertyRows(PropertyRowList& rows, bool useCache) override;
    bool ApplyPointProperty(int32_t index, const PointRow& row) override;
    bool ApplyProperty(const StyleRow& row) override;
    int32_t GetLabelAnchor(POINT&) const override { return LabelAlignNone; }
    bool GetValueText(QString& out) const override
    {
        out.clear();
        return false;
    }
    bool HasMeasurement() const override { return false; }
    void DrawLabelD2D(D2DRenderTarget&, D2DSolidBrush&, bool) override {}
    void DrawLabelGdi(GdiDeviceContext&, bool) override {}

private:
    friend std::unique_ptr<Shape> MakeTextForRecord();
    Text();
    // The box in view pixels with its corners put in order.
    RECT ViewBox() const;

    QString m_text;
    LOGFONTW m_font;
    COLORREF m_textColor = 0;
    uint32_t m_textFormat = 0;
};

// An empty Text for ReadShape (stored type 7).
std::unique_ptr<Shape> MakeTextForRecord();
