// CScopeView: the grid overlay (style, user lines and presets), its commands, its drawing, the
// lines dragged out of the rulers and the grid burnt into captures.
#include "view/wnd/ScopeView.h"

#include "video/LiveScale.h"

#include "platform/i18n/I18n.h"
#include "platform/win/RegistryProfile.h"
#include "ui/widgets/SmallDialogs.h"
#include "view/GridOverlay.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/DivideDlg.h"
#include "view/wnd/ScopeFrame.h"

#include <QPainter>

namespace {

// Keeps the view's grid and draws it over the picture or into captures. The state is a style plus
// one list of lines, which holds either lines placed by the user or a spaced entry that stands for
// a whole divided grid; a flag on the first entry tells the two apart. Menu commands and ruler
// drags change that state and repaint the view and the rulers, with style and lines stored as
// separate profile values. Painting turns the list into viewport positions for the current zoom
// and scroll, whereas captures get the grid written into their pixels.
const QString RulerSettingsSection = QStringLiteral("Ruler");

bool IsPresetCommand(uint32_t id)
{
    // The preset ids form a half-open block, so an id's offset from the first one is its preset's
    // index.
    return id >= ViewCmd::GridPresetFirst && id < ViewCmd::GridPresetFirst + MaxGridPresetCommands;
}

bool StartsWithSpacedLine(const std::vector<GridLine>& lines)
{
    return !lines.empty() && (lines.front().flags & GridLineFlag::Spaced);
}

} // namespace

void CScopeView::LoadGridSettings()
{
    // Clamped because the profile may hold any number; a stored 7 becomes 3.
    m_gridStyle = std::clamp(ViewProfileInt(RulerSettingsSection, QStringLiteral("Grid"), 0), 0, 3);
    LoadGridPen();
    if (const RegistryProfile* profile = TheViewServices().profile)
        if (const auto bytes =
                profile->getBinary(RulerSettingsSection, QStringLiteral("GridLineV2")))
            m_gridLines = GridLinesFromBytes(*bytes);
}

void CScopeView::LoadGridPen()
{
    // The default 255 is pure red, as the colour keeps red in its lowest byte.
    m_gridColour = uint32_t(ViewProfileInt(RulerSettingsSection, QStringLiteral("clrGrid"), 255));
    m_gridPenStyle =
        std::clamp(ViewProfileInt(RulerSettingsSection, QStringLiteral("GridStyle"), 0), 0, 3);
    m_gridPenWidth =
        std::clamp(ViewProfileInt(RulerSettingsSection, QStringLiteral("GridPixel"), 0), 0, 3);
}

void CScopeView::SetGridStyle(int32_t style)
{
    m_gridStyle = style;
    // User lines and a spaced entry share one list. Going over to user lines drops a list that
    // begins with a spaced entry, or the divided grid would be taken for lines of the user.
    if (style == GridUserLines && StartsWithSpacedLine(m_gridLines))
        m_gridLines.clear();
    ViewWriteProfileInt(RulerSettingsSection, QStringLiteral("Grid"), style);
    viewport()->update();
    if (m_frame)
        m_frame->RepaintRulers();
}

void CScopeView::SetGridLines(std::vector<GridLine> lines)
{
    // Changes the list in memory only; a caller that wants it kept calls SaveGridLines afterwards.
    m_gridLines = std::move(lines);
    viewport()->update();
    if (m_frame)
        m_frame->RepaintRulers();
}

void CScopeView::SaveGridLines() const
{
    if (const RegistryProfile* profile = TheViewServices().profile)
        profile->writeBinary(RulerSettingsSection, QStringLiteral("GridLineV2"),
                             GridLinesToBytes(m_gridLines));
}

// Returns true for a grid command even when it was refused or cancelled; false means that the id
// is not a grid command.
bool CScopeView::OnGridCommand(uint32_t id)
{
    switch (id) {
    case ViewCmd::GridNone:
        SetGridStyle(GridNone);
        return true;
    case ViewCmd::GridAuto:
        SetGridStyle(GridRegular);
        return true;
    case ViewCmd::GridManual:
        SetGridStyle(GridUserLines);
        return true;
    case ViewCmd::GridDivide:
        OnDivideGrid();
        return true;
    case ViewCmd::GridRemoveAll:
        if ((m_gridStyle == GridUserLines || m_gridStyle == GridSpaced) && !m_gridLines.empty()) {
            SetGridLines({});
            SaveGridLines();
        }
        return true;
    case ViewCmd::GridAddPreset: {
        // The limit matches the block of preset ids: a preset beyond it would have no id to select
        // it.
        if (m_gridLines.empty() || TheGridPresets().size() >= MaxGridPresetCommands)
            return true;
        QString name;
        // Asks until the name is free or the user cancels. The name lives outside the loop so that
        // a refused one is offered again for editing.
        for (;;) {
            CNameDlg dialog(i18n_string(QStringLiteral("ids_menu_addpreset")), name, true, this);
            if (dialog.exec() != QDialog::Accepted)
                return true;
            name = dialog.name();
            const auto& presets = TheGridPresets();
            // The comparison is case-sensitive, so Cells and cells are two names.
            const bool taken = std::any_of(presets.begin(), presets.end(),
                                           [&](const GridPreset& p) { return p.name == name; });
            if (!taken)
                break;
            ViewMessageBox(i18n_string(QStringLiteral("ids_errsamename")), MsgBox::IconInformation,
                           this);
        }
        TheGridPresets().push_back(GridPreset{name, m_gridLines});
        SaveGridPresets();
        return true;
    }
    default:
        break;
    }
    if (!IsPresetCommand(id))
        return false;
    // An id in the block with no preset behind it still counts as handled; with three presets,
    // index 3 and up do nothing.
    const size_t index = id - ViewCmd::GridPresetFirst;
    if (index >= TheGridPresets().size())
        return true;
    const std::vector<GridLine> lines = TheGridPresets()[index].lines;
    // The style follows from the preset's first line, so a preset with no lines selects user
    // lines.
    SetGridStyle(StartsWithSpacedLine(lines) ? GridSpaced : GridUserLines);
    SetGridLines(lines);
    return true;
}

void CScopeView::OnDivideGrid()
{
    if (!HasContent())
        return;
    const ViewServices& s = TheViewServices();
    // In astronomy mode the dialog is told the image is uncalibrated, whatever its resolution
    // says.
    const bool uncalibrated = s.astronomy || m_info.resolution <= CalibrationEpsilon;
    // Without the service, pixels are the one unit offered, with the same -1 that the overlay
    // takes as its ratio when it has none.
    std::vector<ViewLengthUnit> units =
        s.lengthUnits ? s.lengthUnits()
                      : std::vector<ViewLengthUnit>{
                            {i18n_string(QStringLiteral("ids_pixel")), QStringLiteral("px"), -1}};
    const int32_t current = s.currentLengthUnit ? s.currentLengthUnit() : 0;
    CDivideDlg dlg(uncalibrated, s.astronomy, std::move(units), current, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The line's int field is the cell size in pixels, the same field the drawing, the
    // burnt-in grid and stored presets read as the spacing.
    SetGridStyle(GridSpaced);
    SetGridLines({DividedGridLine(dlg.answer())});
    SaveGridLines();
}

std::optional<bool> CScopeView::GridCheckState(uint32_t id) const
{
    switch (id) {
    case ViewCmd::GridNone:
        // Any style outside the other three counts as none, so the menu does not end up without a
        // checked item.
        return m_gridStyle != GridRegular && m_gridStyle != GridUserLines &&
               m_gridStyle != GridSpaced;
    case ViewCmd::GridAuto:
        return m_gridStyle == GridRegular;
    case ViewCmd::GridManual:
        return m_gridStyle == GridUserLines;
    case ViewCmd::GridDivide:
        return m_gridStyle == GridSpaced;
    default:
        return std::nullopt;
    }
}

std::optional<bool> CScopeView::GridCommandState(uint32_t id) const
{
    switch (id) {
    case ViewCmd::GridDivide:
        return HasContent();
    case ViewCmd::GridNone:
    case ViewCmd::GridAuto:
    case ViewCmd::GridManual:
        return true;
    case ViewCmd::GridRemoveAll:
        return (m_gridStyle == GridUserLines || m_gridStyle == GridSpaced) && !m_gridLines.empty();
    case ViewCmd::GridAddPreset:
        return (m_gridStyle == GridUserLines || m_gridStyle == GridSpaced) &&
               !m_gridLines.empty() && TheGridPresets().size() < MaxGridPresetCommands;
    default:
        // The range test comes first, so the subtraction cannot wrap around.
        if (IsPresetCommand(id))
            return id - ViewCmd::GridPresetFirst < TheGridPresets().size();
        return std::nullopt;
    }
}

void CScopeView::DrawLiveGrid(QPainter& painter, const QRect& rect)
{
    if (!m_frame)
        return;
    // QRect's right and bottom are inclusive and the added one makes them exclusive: a picture at
    // left 10 and 100 wide has right 109 and passes 110.
    const LiveGridLines lines = ComputeLiveGrid(m_frame->LiveScale(), rect.left(), rect.top(),
                                                rect.right() + 1, rect.bottom() + 1);
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                          Qt::DashDotLine};
    const QColor colour(int(m_gridColour & 0xFF), int((m_gridColour >> 8) & 0xFF),
                        int((m_gridColour >> 16) & 0xFF));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Width 0 is Qt's cosmetic pen, one device pixel at any scale; the settings 0 and 1 both end
    // up there.
    painter.setPen(QPen(colour, m_gridPenWidth <= 1 ? 0 : m_gridPenWidth,
                        styles[std::clamp(m_gridPenStyle, 0, 3)]));
    for (const int x : lines.xs)
        painter.drawLine(x, rect.top(), x, rect.bottom());
    for (const int y : lines.ys)
        painter.drawLine(rect.left(), y, rect.right(), y);
    painter.restore();
}

void CScopeView::DrawGridOverlay(QPainter& painter)
{
    // The live picture's regular grid follows the major ruler ticks.
    if (!m_image && m_liveFrame && (m_kind == ViewLive || m_kind == ViewPlayback)) {
        // Without an image of its own, a live view draws the regular grid alone; user and spaced
        // lines need m_image.
        if (m_gridStyle == GridRegular) {
            // Subtracting the scroll position gives viewport coordinates. The grid is computed for
            // the full picture and cut by the clip, so its lines stay fixed to the picture while
            // it scrolls.
            const QRect shown = GetImageRect().translated(-scrollPosition());
            painter.save();
            painter.setClipRect(shown & viewport()->rect());
            DrawLiveGrid(painter, shown);
            painter.restore();
        }
        return;
    }
    if (!m_image || m_gridStyle == GridNone)
        return;
    GridOverlayInput in;
    in.style = m_gridStyle;
    in.lines = &m_gridLines;
    in.image = imageSize();
    in.zoom = m_zoom;
    in.origin = transform().origin;
    in.resolution = m_info.resolution;
    in.unitRatio = TheViewServices().lengthUnitRatio ? TheViewServices().lengthUnitRatio() : -1;
    in.astronomy = TheViewServices().astronomy;
    const GridOverlayLines lines = ComputeGridOverlay(in);
    const QRect shown = GetImageRect().translated(-scrollPosition()) & viewport()->rect();
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                          Qt::DashDotLine};
    const QColor colour(int(m_gridColour & 0xFF), int((m_gridColour >> 8) & 0xFF),
                        int((m_gridColour >> 16) & 0xFF));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setClipRect(shown);
    painter.setPen(QPen(colour, m_gridPenWidth <= 1 ? 0 : m_gridPenWidth,
                        styles[std::clamp(m_gridPenStyle, 0, 3)]));
    for (const int x : lines.xs)
        if (x >= shown.left() && x <= shown.right())
            painter.drawLine(x, shown.top(), x, shown.bottom());
    for (const int y : lines.ys)
        if (y >= shown.top() && y <= shown.bottom())
            painter.drawLine(shown.left(), y, shown.right(), y);
    // A line being dragged out of a ruler.
    if (m_gridDragging) {
        painter.setPen(QPen(colour, 0, Qt::DashLine));
        if (m_gridDragVertical)
            painter.drawLine(m_gridDragClient, shown.top(), m_gridDragClient, shown.bottom());
        else
            painter.drawLine(shown.left(), m_gridDragClient, shown.right(), m_gridDragClient);
    }
    painter.restore();
}

int CScopeView::GridAxisToClient(int screen, bool vertical) const
{
    // One axis is known, so the other is filled with 0 and dropped after the mapping.
    const QPoint p = viewport()->mapFromGlobal(vertical ? QPoint(screen, 0) : QPoint(0, screen));
    return vertical ? p.x() : p.y();
}

std::vector<int> CScopeView::GetGridLineMarks(bool vertical) const
{
    if (!m_image)
        return {};
    // Marks are worked out from the origin in screen coordinates, the same space in which the drag
    // methods receive their positions.
    const QPoint origin = viewport()->mapToGlobal(transform().origin);
    const QSize size = imageSize();
    return GridLineMarks(m_gridLines, vertical, vertical ? size.width() : size.height(), m_zoom,
                         vertical ? origin.x() : origin.y());
}

int CScopeView::GridLineIndexFromMark(int mark, bool vertical) const
{
    const QSize size = imageSize();
    // The leading :: picks the free function; without it the name would find this method, which
    // does not take these arguments.
    return ::GridLineIndexFromMark(m_gridLines, mark, vertical,
                                   vertical ? size.width() : size.height());
}

void CScopeView::BeginGridLineDrag(int screen, bool vertical)
{
    // A drag runs Begin, Track, End. Its position is kept in viewport coordinates for the overlay
    // to paint, and the line list stays untouched until the end.
    m_gridDragging = true;
    m_gridDragVertical = vertical;
    m_gridDragClient = GridAxisToClient(screen, vertical);
    viewport()->update();
}

void CScopeView::TrackGridLineDrag(int screen, bool vertical)
{
    // Moves that arrive without a started drag are ignored.
    if (!m_gridDragging)
        return;
    m_gridDragVertical = vertical;
    m_gridDragClient = GridAxisToClient(screen, vertical);
    viewport()->update();
}

void CScopeView::EndGridLineDrag(int screen, int index, bool vertical)
{
    m_gridDragging = false;
    if (m_image) {
        const QSize size = imageSize();
        // The dropped position is converted to viewport coordinates, so the origin must be too,
        // unlike the screen origin used for the marks.
        const QPoint origin = transform().origin;
        DropGridLine(m_gridLines, index, vertical, GridAxisToClient(screen, vertical),
                     vertical ? origin.x() : origin.y(), m_zoom,
                     vertical ? size.width() : size.height());
        SaveGridLines();
    }
    viewport()->update();
    if (m_frame)
        m_frame->RepaintRulers();
}

void CScopeView::DrawGrid(PackedDib* image, int32_t divisor, int32_t multiplier) const
{
    // An image of another depth than 24 bits is left without a grid, silently.
    if (!image || image->header.biBitCount != 24)
        return;
    // The regular grid ignores divisor and multiplier, which go with the listed lines alone. The
    // pen's style and width play no part in a burnt-in grid.
    if (m_gridStyle == GridRegular)
        BurnRegularGridIntoDib(image, m_gridColour);
    else if (m_gridStyle == GridUserLines || m_gridStyle == GridSpaced)
        BurnGridLinesIntoDib(image, m_gridLines, m_gridColour, m_info.resolution, divisor,
                             multiplier, TheViewServices().astronomy);
}
