// PropertyRowList: the rows a shape, a shape pair or a group hands to the property grid.
#pragma once

#include "measure/shapes/MeasureKind.h"
#include "measure/shapes/PixelStats.h"
#include "measure/shapes/WinRecords.h"

#include <QString>

#include <cstdint>
#include <vector>

class Shape;

// Request flags: what a filler is asked for.
enum PropertyRequest : int32_t {
    RequestStyle = 1,
    RequestPoints = 2,
    RequestResults = 4, // result rows and the pixel-statistics cells
};

// Style property ids 0..35 (the grid's editable appearance rows).
enum StylePropertyId : int32_t {
    PropSize = 0,
    PropPenWidth = 1,
    PropPenColor = 2,
    PropPenStyle = 3,
    PropFill = 4,
    PropFillColor = 5,
    PropArrowStart = 6,
    PropArrowEnd = 7,
    PropFont = 8,
    PropTextColor = 9,
    PropTextAlign = 10,
    PropFrame = 11,
    PropAuxiliary = 12,
    PropAuxWidth = 13,
    PropAuxColor = 14,
    PropAuxStyle = 15,
    PropEditText = 16,
    PropLabelItems = 17,
    PropFontSizePercent = 18,
    PropScalebarLength = 19,
    PropBackColor = 20,
    PropTransparent = 21,
    PropFontWeight = 22,
    PropName = 23,
    PropArrowHead = 24,
    PropArrows3 = 25,
    PropRotate = 26,
    PropLineWidthPercent = 27,
    PropLabelPosition = 28,
    PropCircleDiameter = 29,
    PropCircleCentre = 30,
    PropConnectionPoints = 31,
    PropHStyle = 32,
    PropMidpoint = 33,
    PropCumulative = 34,
    PropAngleMarker = 35,
};
inline constexpr int32_t kStylePropertyCount = 36;

// Result ids of the shared row functions.
enum ResultId : int32_t {
    ResultLength = 0,
    ResultArea = 1,
    ResultAngle = 2,
    ResultSlope = 3,
    ResultWidth = 4,
    ResultHeight = 5,
    ResultCentre = 6,
    ResultRadius = 7,
    ResultDiameter = 8,
    ResultEccentricity = 9,
    ResultDistance = 10,
    ResultAxes = 11,
    ResultPoint = 12,
    ResultPointD = 13,
    ResultLastSegment = 14,
    ResultSegmentLengths = 15,
    ResultSegmentAngles = 16,
    ResultMeanLength = 17,
    ResultMeanAngle = 18,
    ResultAverageArea = 19,
    ResultDeviation = 22,
    ResultRatio = 23,
    ResultSegmentCount = 24,
    ResultHollowness = 26,
    ResultLua = 28,
};

// An editable appearance row; the payload starts zeroed and each adder fills its own fields.
struct StyleRow {
    int32_t propertyId = 0;
    int32_t value = 0;
    int32_t second = 0;
    int32_t third = 0;
    QString text;                                          // ids 16, 19, 23: at most 47 characters
    LOGFONTW font;                                         // id 8
    ShapeGeometryType labelType = ShapeGeometryType::None; // id 17
    uint64_t labelMask = 0;                                // id 17
    uint8_t labelPos = 0;                                  // id 28
};

// An editable coordinate row: one point (kind 0) or the vertices of a polygon (kind 1).
struct PointRow {
    int32_t kind = 0;
    QString caption; // at most 65 characters
    int32_t x = 0;
    int32_t y = 0;
    std::vector<POINT> points;
};

// A measured value (read-only).
struct ResultRow {
    int32_t resultId = 0;
    Shape* shape = nullptr; // segment rows only
    QString caption;        // at most 63 characters
    QString value;          // at most 127 characters
};

class PropertyRowList {
public:
    explicit PropertyRowList(int32_t requestFlags = RequestStyle | RequestPoints | RequestResults)
        : m_request(requestFlags)
    {
    }

    int32_t requestFlags() const { return m_request; }
    void SetRequestFlags(int32_t flags) { m_request = flags; }
    bool Wants(int32_t flag) const { return (m_request & flag) != 0; }

    std::vector<StyleRow>& styleRows() { return m_style; }
    const std::vector<StyleRow>& styleRows() const { return m_style; }
    std::vector<PointRow>& pointRows() { return m_points; }
    const std::vector<PointRow>& pointRows() const { return m_points; }
    std::vector<ResultRow>& resultRows() { return m_results; }
    const std::vector<ResultRow>& resultRows() const { return m_results; }
    std::vector<QString>& statCells() { return m_cells; }
    const std::vector<QString>& statCells() const { return m_cells; }

    void AddValueRow(int32_t id, int32_t value);
    void AddTripleRow(int32_t id, int32_t value, int32_t minimum, int32_t maximum);
    void AddPairRow(int32_t id, int32_t value, int32_t second);
    void AddTextRow(int32_t id, const QString& text);
    void AddLabelItemsRow(ShapeGeometryType type, uint64_t mask);
    void AddLabelPositionRow(uint8_t position);
    void AddPointRow(const QString& caption, POINT p);
    void AddResultRow(const QString& caption, const QString& value, int32_t resultId);
    void AddSegmentRow(Shape* shape, const QString& caption, int32_t resultId);

    void Clear();
    // Exchanges with other the vectors its request flags name; nothing for itself.
    void SwapRows(PropertyRowList& other);
    // -1 when the rows differ in count or ids, 0 when a row's value counts as different, 1
    // when all are equal (two empty lists count as equal).
    int CompareStyleRows(const PropertyRowList& other) const;
    int CompareResultIds(const PropertyRowList& other) const;

private:
    int32_t m_request;
    std::vector<StyleRow> m_style;
    std::vector<PointRow> m_points;
    std::vector<ResultRow> m_results;
    std::vector<QString> m_cells;
};

// Exactly six cells: count "%d", mean, minimum "%d", maximum "%d", population and sample
// standard deviation (the doubles with the measurement precision).
void FormatPixelStatCells(std::vector<QString>& cells, const PixelStats& stats);

// The caption of a style property id 0..35.
QString GetStylePropertyName(int32_t id);
