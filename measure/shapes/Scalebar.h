// Scalebar: a bar of known length with its length and unit written above it, sized relative to
// the image width.
#pragma once

#include "measure/shapes/Shape.h"

enum ScalebarFlags : uint32_t {
    ScalebarTransparent = 0x1,
    ScalebarNormal = 0x2,
    ScalebarBold = 0x4,
    ScalebarHeavy = 0x8,
    ScalebarNoTicks = 0x10,
};

// The length of a metric bar in the current unit: trailing zeros trimmed, small values written
// out with their leading zeros ("0.05", "0.125", "12.5", "10"). Empty when the unit's ratio or
// the length is not above 2^-52.
QString FormatScalebarLength(double metres);
// Removes trailing '0' characters, then one trailing decimal separator.
void TrimTrailingZeros(QString& text);

class Scalebar : public Shape {
public:
    // A new bar centred at p with the SCALEBAR style group's defaults.
    explicit Scalebar(POINT p);

    int32_t fontsizePercent() const { return m_fontsizePercent; }
    COLORREF color() const { return m_color; }
    COLORREF bkcolor() const { return m_bkcolor; }
    double lengthMetres() const { return m_lengthMetres; }
    int32_t lengthPixelsField() const { return m_lengthPixels; }
    int32_t rotate() const { return m_rotate; }
    uint32_t scalebarFlags() const { return m_flags; }
    void SetLengthMetres(double m) { m_lengthMetres = m; }
    void SetLengthPixels(int32_t px) { m_lengthPixels = px; }

    // Image-pixel sizes derived from the image width.
    int32_t Thickness() const;
    int32_t TextHeight() const;
    // The bar length in image pixels (0: nothing drawn).
    int32_t GetLengthPixels() const;
    bool FormatText(QString& out) const;
    // The bar box in image pixels for the current rotation.
    RECT GetBarRect() const;

    MeasureKind GetKind() const override { return MeasureKind::Scalebar; }
    void DrawD2D(D2DRenderTarget& target, D2DSolidBrush& brush, bool intoImage) override;
    void DrawGdi(GdiDeviceContext& dc, bool intoImage) override;
    int32_t GetHandleCount() const override { return 0; }
    bool HitTest(POINT q) const override;
    bool IsInsideRect(const RECT& r) const override;
    std::unique_ptr<Shape> Clone() const override;
    bool Serialize(RecordWriter& w, int32_t dx, int32_t dy) const override;
    bool Deserialize(RecordReader& r, uint32_t recordSize, int32_t version) override;
    uint32_t GetSerializedSize() const override { return 238; }
    bool GetLength(double& v) const override;
    void FillPropertyRows(PropertyRowList& rows, bool useCache) override;
    bool ApplyPointProperty(int32_t index, const PointRow& row) override;
    bool ApplyProperty(const StyleRow& row) override;
    int32_t GetLabelAnchor(POINT&) const override { return LabelAlignNone; }
    bool GetValueText(QString& out) const override
    {
        out.clear();
        return false;
    }
    float GetZoomedPenWidth() const override;
    GdiPen CreateZoomedPen() const override;

private:
    friend std::unique_ptr<Shape> MakeScalebarForRecord();
    Scalebar();
    int32_t ImageWidth() const;
    POINT Position() const { return POINT{bounds().left, bounds().top}; }
    // The text box in image pixels from the last drawn text size; empty when none.
    bool TextRect(RECT& r) const;
    int32_t FontWeight() const;
    // Draws the unrotated bar (screen coordinates); rotation is the caller's transform.
    void PaintD2D(D2DRenderTarget& target, D2DSolidBrush& brush);
    void PaintGdi(GdiDeviceContext& dc);

    int32_t m_fontsizePercent = 100;
    COLORREF m_color = 0x0000FF;
    COLORREF m_bkcolor = 0xFFFFFF;
    double m_lengthMetres = 0;
    int32_t m_lengthPixels = -1;
    int32_t m_rotate = 0;
    uint32_t m_flags = 0;
    int32_t m_textWidth = 0;
    int32_t m_textHeight = 0;
};

// An empty Scalebar for ReadShape (stored type 15).
std::unique_ptr<Shape> MakeScalebarForRecord();
