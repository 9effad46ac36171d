// The property row list, its comparisons and the pixel-statistics cells.
#include "measure/props/PropertyRowList.h"

#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/ValueFormat.h"
#include "platform/i18n/I18n.h"

#include <array>
#include <optional>

// Collects the rows a property grid shows in four vectors (style, points, results and statistic
// cells) and compares or swaps whole lists. Fillers ask Wants for the requested parts and then
// call the Add functions, which append in call order and cut texts to fixed lengths. SwapRows
// hands a refreshed part to another list, while CompareStyleRows and CompareResultIds tell whether
// two lists match row by row. The functions at the end format the statistic cells and look up the
// captions of style ids.
void PropertyRowList::AddValueRow(int32_t id, int32_t value)
{
    StyleRow row;
    row.propertyId = id;
    row.value = value;
    m_style.push_back(std::move(row));
}

// The limits are stored as given and the value is not clamped to them. For ids in the default
// branch of CompareStyleRows they take part in the comparison, so equal values with different
// limits count as different.
void PropertyRowList::AddTripleRow(int32_t id, int32_t value, int32_t minimum, int32_t maximum)
{
    StyleRow row;
    row.propertyId = id;
    row.value = value;
    row.second = minimum;
    row.third = maximum;
    m_style.push_back(std::move(row));
}

void PropertyRowList::AddPairRow(int32_t id, int32_t value, int32_t second)
{
    StyleRow row;
    row.propertyId = id;
    row.value = value;
    row.second = second;
    m_style.push_back(std::move(row));
}

void PropertyRowList::AddTextRow(int32_t id, const QString& text)
{
    StyleRow row;
    row.propertyId = id;
    row.text = text.left(47);
    m_style.push_back(std::move(row));
}

// The mask goes into labelMask and value stays 0, so a reader of this row must not look at value.
void PropertyRowList::AddLabelItemsRow(ShapeGeometryType type, uint64_t mask)
{
    StyleRow row;
    row.propertyId = PropLabelItems;
    row.labelType = type;
    row.labelMask = mask;
    m_style.push_back(std::move(row));
}

void PropertyRowList::AddLabelPositionRow(uint8_t position)
{
    // The position is stored twice, in labelPos and in value, so both must change together.
    StyleRow row;
    row.propertyId = PropLabelPosition;
    row.labelPos = position;
    row.value = position;
    m_style.push_back(std::move(row));
}

void PropertyRowList::AddPointRow(const QString& caption, POINT p)
{
    PointRow row;
    row.caption = caption.left(65);
    row.x = p.x;
    row.y = p.y;
    m_points.push_back(std::move(row));
}

void PropertyRowList::AddResultRow(const QString& caption, const QString& value, int32_t resultId)
{
    m_results.push_back(ResultRow{resultId, nullptr, caption.left(63), value.left(127)});
}

// The row keeps a bare pointer and Clear drops it without deleting the shape, so the shape must
// outlive every use of the row. The value text stays empty.
void PropertyRowList::AddSegmentRow(Shape* shape, const QString& caption, int32_t resultId)
{
    m_results.push_back(ResultRow{resultId, shape, caption.left(63), QString()});
}

// The request flags survive, so the same list can be filled again for the same parts.
void PropertyRowList::Clear()
{
    m_style.clear();
    m_points.clear();
    m_results.clear();
    m_cells.clear();
}

// The flags of other decide, not those of this list, and neither side's flags are exchanged. Rows
// of a part that other does not want stay where they are.
void PropertyRowList::SwapRows(PropertyRowList& other)
{
    if (&other == this)
        return;
    if (other.Wants(RequestStyle))
        m_style.swap(other.m_style);
    if (other.Wants(RequestPoints))
        m_points.swap(other.m_points);
    // Result rows and statistic cells share one flag and move together, so they stay from the same
    // fill.
    if (other.Wants(RequestResults)) {
        m_results.swap(other.m_results);
        m_cells.swap(other.m_cells);
    }
}

int PropertyRowList::CompareStyleRows(const PropertyRowList& other) const
{
    if (m_style.size() != other.m_style.size())
        return -1;
    if (m_style.empty())
        return 1;
    // All ids are checked before any value, so a different layout wins over a different value: ids
    // {1, 2} against {1, 3} give -1 even when the values of row 0 differ too.
    for (size_t i = 0; i < m_style.size(); ++i)
        if (m_style[i].propertyId != other.m_style[i].propertyId)
            return -1;
    for (size_t i = 0; i < m_style.size(); ++i) {
        const StyleRow& a = m_style[i];
        const StyleRow& b = other.m_style[i];
        bool equal;
        switch (a.propertyId) {
        case 2:
        case 5:
        case 9:
        case 14:
        case 20:
            equal = a.value == b.value;
            break;
        // These ids act as switches and only zero against non-zero counts: 1 and 5 are equal, 0
        // and 1 are not.
        case 4:
        case 11:
        case 12:
        case 21:
        case 29:
        case 30:
        case 31:
        case 32:
        case 33:
        case 34:
        case 35:
            equal = (a.value == 0) == (b.value == 0);
            break;
        case 8:
            equal = a.font == b.font;
            break;
        // These ids count as different even against an identical row, so a list holding one of
        // them never yields 1, not even when compared with itself.
        case 16:
        case 17:
        case 19:
        case 23:
        case 28:
            equal = false;
            break;
        default:
            // An id outside 0..35 counts as different, whatever its values.
            equal = a.propertyId >= 0 && a.propertyId < kStylePropertyCount && a.value == b.value &&
                    a.second == b.second && a.third == b.third;
            break;
        }
        if (!equal)
            return 0;
    }
    return 1;
}

// A match gives 0 here, whereas CompareStyleRows gives 1. Captions and values are ignored, and two
// empty lists match.
int PropertyRowList::CompareResultIds(const PropertyRowList& other) const
{
    if (m_results.size() != other.m_results.size())
        return -1;
    for (size_t i = 0; i < m_results.size(); ++i)
        if (m_results[i].resultId != other.m_results[i].resultId)
            return -1;
    return 0;
}

void FormatPixelStatCells(std::vector<QString>& cells, const PixelStats& stats)
{
    cells.resize(6);
    cells[0] = QString::asprintf("%d", stats.count);
    cells[1] = FormatSingle(stats.mean);
    cells[2] = QString::asprintf("%d", stats.minimum);
    cells[3] = QString::asprintf("%d", stats.maximum);
    cells[4] = FormatSingle(stats.stdDevPopulation);
    // The sixth cell is the sample deviation, not the population one again.
    cells[5] = FormatSingle(stats.stdDevSample);
}

QString GetStylePropertyName(int32_t id)
{
    // The index is the style id. The null entries 6, 7, 18 and 27 need their own case in the
    // switch below, because the default branch reads the key from here.
    static const std::array<const char*, kStylePropertyCount> keys = {
        "ids_lsize",      "ids_linewidth", "ids_linecolor",  "ids_linestyle",  "ids_fill",
        "ids_fillcolor",  nullptr,         nullptr,          "ids_font",       "ids_textcolor",
        "ids_textalign",  "ids_lframe",    "ids_mline",      "ids_mlinewidth", "ids_mlinecolor",
        "ids_mlinestyle", "ids_edittext",  "ids_labeltype",  nullptr,          "ids_sheet5",
        "ids_lbkclr",     "ids_ltrans",    "ids_fontweight", "ids_name",       "ids_arrow",
        "ids_arrow",      "ids_rotate",    nullptr,          "ids_labelpos",   "ids_circled",
        "ids_circlec",    "ids_showcp",    "ids_hsty",       "ids_showmp",     "ids_acum",
        "ids_amarker"};
    if (id < 0 || id >= kStylePropertyCount)
        return {};
    // Each caption is translated on its first request and then kept for the life of the process,
    // so a later change of language does not reach captions already asked for.
    static std::array<std::optional<QString>, kStylePropertyCount> table;
    std::optional<QString>& text = table[size_t(id)];
    if (!text) {
        switch (id) {
        case 6:
            text = i18n_string(QStringLiteral("ids_arrow")) + QLatin1Char('1');
            break;
        case 7:
            text = i18n_string(QStringLiteral("ids_arrow")) + QLatin1Char('2');
            break;
        case 18:
            text = i18n_string(QStringLiteral("ids_fontsize")) + QStringLiteral("(%)");
            break;
        case 27:
            text = i18n_string(QStringLiteral("ids_linewidth")) + QStringLiteral("(%)");
            break;
        default:
            text = i18n_string(QString::fromLatin1(keys[size_t(id)]));
            break;
        }
    }
    return *text;
}
