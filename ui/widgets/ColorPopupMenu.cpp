// The colour bar and its popup window.
#include "ui/widgets/ColorPopupMenu.h"

#include "platform/win/ScreenDpi.h"
#include "ui/widgets/ColorButton.h"
#include "ui/widgets/ModalChoosers.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Lays out and paints a bar of colour cells inside a popup window and reports the colour that is
// clicked. The constructor copies the setup and turns it once into a list of rectangles with a
// colour and a kind; painting, hit testing and mouse handling all read that list. A click ends in
// SelectColor, directly or after the modal colour dialog, and the result goes to the colour button
// if there is one, otherwise to the owner. The popup deletes itself when closed, and the bar goes
// with it.
int CellSide()
{
    return ScaleDpiX(18);
}

} // namespace

CMFCColorBarEx::CMFCColorBarEx(const ColorBarSetup& setup, CColorButton* button, QWidget* parent)
    : QWidget(parent), m_setup(setup), m_button(button)
{
    // The column count is a divisor in layoutCells, so zero or a negative number becomes one
    // column.
    if (m_setup.columns <= 0)
        m_setup.columns = 1;
    // Without tracking, moves arrive only while a button is held, and the hot cell would not
    // follow the pointer.
    setMouseTracking(true);
    layoutCells();
}

CMFCColorBarEx::~CMFCColorBarEx()
{
    // The owner hears of the closing from here, whichever way the popup was closed. A bar that
    // serves a button does not report it.
    if (m_owner && !m_button)
        m_owner->OnColorBarClosed();
}

// Stacks the blocks from top to bottom, with y as the top of the next one: automatic entry,
// palette, document colours, other entry. Blocks without a label or colours take no room, except
// that the palette depends on its colours alone.
void CMFCColorBarEx::layoutCells()
{
    const int side = CellSide();
    const int gap = ScaleDpiX(3);
    const int margin = ScaleDpiX(4);
    // The last column has no gap after it: 10 columns with a side of 18 and a gap of 3 give 10 *
    // 21 - 3 = 207.
    const int width = m_setup.columns * (side + gap) - gap;
    const int line = fontMetrics().height() + ScaleDpiY(8);
    int y = margin;
    m_cells.clear();
    if (!m_setup.automaticLabel.isEmpty()) {
        m_cells.push_back({QRect(margin, y, width, line), m_setup.automaticColour, 1});
        y += line + gap;
    }
    for (size_t i = 0; i < m_setup.colours.size(); ++i) {
        // Cells fill row by row: with 10 columns, index 12 lands in row 1, column 2.
        const int row = int(i) / m_setup.columns, col = int(i) % m_setup.columns;
        m_cells.push_back({QRect(margin + col * (side + gap), y + row * (side + gap), side, side),
                           m_setup.colours[i], 0});
    }
    // Rounds up so that a part-filled row counts: 23 colours in 10 columns make 3 rows, and an
    // empty palette makes none.
    const int rows = (int(m_setup.colours.size()) + m_setup.columns - 1) / m_setup.columns;
    y += rows * (side + gap);
    if (!m_setup.documentLabel.isEmpty() && !m_setup.documentColours.empty()) {
        // Leaves a line for the document label, which is no cell; paintEvent finds its place from
        // the first document cell.
        y += line;
        for (size_t i = 0; i < m_setup.documentColours.size(); ++i) {
            const int row = int(i) / m_setup.columns, col = int(i) % m_setup.columns;
            m_cells.push_back(
                {QRect(margin + col * (side + gap), y + row * (side + gap), side, side),
                 m_setup.documentColours[i], 3});
        }
        y += ((int(m_setup.documentColours.size()) + m_setup.columns - 1) / m_setup.columns) *
             (side + gap);
    }
    if (!m_setup.otherLabel.isEmpty()) {
        // The colour 0 is only a filler here, since ColorAt and mousePressEvent test for kind 2
        // before they use a colour.
        m_cells.push_back({QRect(margin, y, width, line), 0, 2});
        y += line + gap;
    }
    // Each block has added a gap below itself, so the last one is taken off before the bottom
    // margin goes on.
    m_size = QSize(width + 2 * margin, y - gap + margin);
}

QSize CMFCColorBarEx::sizeHint() const
{
    return m_size;
}

// The pointer returned points into m_cells, which stays unchanged after the constructor. Gaps,
// margins and the document label give null.
const CMFCColorBarEx::Cell* CMFCColorBarEx::cellAt(const QPoint& pos) const
{
    for (const Cell& c : m_cells) {
        if (c.rect.contains(pos))
            return &c;
    }
    return nullptr;
}

std::optional<COLORREF> CMFCColorBarEx::ColorAt(const QPoint& pos) const
{
    const Cell* c = cellAt(pos);
    if (!c || c->kind == 2)
        return std::nullopt;
    return c->kind == 1 ? CLR_NONE : c->colour;
}

void CMFCColorBarEx::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Window));
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const Cell& c = m_cells[i];
        const bool hot = int(i) == m_hot;
        // The match is by colour value, so a colour found in both the palette and the document row
        // is marked in both.
        const bool current = (c.kind == 0 || c.kind == 3) && c.colour == m_setup.current;
        const bool currentAuto = c.kind == 1 && m_setup.current == CLR_NONE;
        if (c.kind == 1 || c.kind == 2) {
            QRect r = c.rect;
            if (hot || currentAuto) {
                p.fillRect(r, hot ? pal.color(QPalette::Highlight).lighter(150)
                                  : pal.color(QPalette::Midlight));
                p.setPen(pal.color(QPalette::Highlight));
                p.drawRect(r.adjusted(0, 0, -1, -1));
            }
            QRect text = r.adjusted(ScaleDpiX(4), 0, -ScaleDpiX(4), 0);
            if (c.kind == 1) {
                // The swatch is the row height less 8 scaled units, set 4 down, which centres it
                // in the row.
                const int side = r.height() - ScaleDpiY(8);
                const QRect swatch(text.left(), r.top() + ScaleDpiY(4), side, side);
                p.fillRect(swatch, ToQColor(c.colour));
                p.setPen(pal.color(QPalette::Mid));
                p.drawRect(swatch.adjusted(0, 0, -1, -1));
                text.setLeft(swatch.right() + ScaleDpiX(6));
            }
            p.setPen(pal.color(QPalette::WindowText));
            p.drawText(text,
                       Qt::AlignVCenter | (c.kind == 2 ? Qt::AlignHCenter : Qt::AlignLeft) |
                           Qt::TextShowMnemonic,
                       c.kind == 1 ? m_setup.automaticLabel : m_setup.otherLabel);
            continue;
        }
        p.fillRect(c.rect, ToQColor(c.colour));
        p.setPen(pal.color(QPalette::Mid));
        p.drawRect(c.rect.adjusted(0, 0, -1, -1));
        if (hot || current) {
            p.setPen(
                QPen(hot ? pal.color(QPalette::Highlight) : pal.color(QPalette::WindowText), 2));
            // The two-pixel frame reaches outside the cell into the gap, so it doesn't hide the
            // colour.
            p.drawRect(c.rect.adjusted(-1, -1, 0, 0));
        }
    }
    if (!m_setup.documentLabel.isEmpty() && !m_setup.documentColours.empty()) {
        for (const Cell& c : m_cells) {
            if (c.kind == 3) {
                p.setPen(pal.color(QPalette::WindowText));
                p.drawText(QRect(c.rect.left(),
                                 c.rect.top() - fontMetrics().height() - ScaleDpiY(4), width(),
                                 fontMetrics().height()),
                           Qt::AlignLeft, m_setup.documentLabel);
                break;
            }
        }
    }
}

void CMFCColorBarEx::mouseMoveEvent(QMouseEvent* event)
{
    const Cell* c = cellAt(event->position().toPoint());
    // The offset from the start of m_cells is the index that paintEvent compares with m_hot; -1
    // means no cell.
    const int hot = c ? int(c - m_cells.data()) : -1;
    if (hot != m_hot) {
        m_hot = hot;
        update();
    }
}

void CMFCColorBarEx::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Cell* c = cellAt(event->position().toPoint());
    if (!c)
        return;
    if (c->kind == 2) {
        COLORREF chosen = 0;
        // CLR_NONE is a marker, not a colour to start a dialog with, so the automatic colour
        // stands in for it.
        if (OpenColorDialog(m_setup.current == CLR_NONE ? m_setup.automaticColour : m_setup.current,
                            chosen))
            SelectColor(chosen);
        return;
    }
    SelectColor(c->kind == 1 ? CLR_NONE : c->colour);
}

void CMFCColorBarEx::SelectColor(COLORREF colour)
{
    m_setup.current = colour;
    // The button takes precedence: when there is one, the owner isn't told of the colour.
    if (m_button)
        m_button->SetColor(colour, true);
    else if (m_owner)
        m_owner->OnColorSelected(colour);
    // A bar without a parent is its own window and stays open.
    if (QWidget* popup = window(); popup && popup != this)
        popup->close();
}

bool CMFCColorBarEx::OpenColorDialog(COLORREF initial, COLORREF& chosen)
{
    // The popup steps aside while the modal dialog runs and closes once a colour is taken.
    if (QWidget* popup = window(); popup && popup != this)
        popup->hide();
    if (m_owner)
        m_owner->OnColorDialog(true);
    ChooserRequest request;
    request.kind = ChooserKind::Colour;
    request.colour = initial;
    const auto answer =
        RunChooser(m_button ? static_cast<QWidget*>(m_button) : parentWidget(), request);
    // Comes before the answer is looked at, so the owner gets its closing call after a cancel too.
    if (m_owner)
        m_owner->OnColorDialog(false);
    if (!answer) {
        // On a cancel the hidden popup is closed here and chosen is left untouched. After a choice
        // it stays hidden until the caller's SelectColor closes it.
        if (QWidget* popup = window(); popup && popup != this)
            popup->close();
        return false;
    }
    chosen = answer->colour;
    return true;
}

CMFCColorPopupMenuEx::CMFCColorPopupMenuEx(CColorButton* button, const ColorBarSetup& setup,
                                           QWidget* parent)
    : QFrame(parent, Qt::Popup)
{
    // Closing deletes the popup, so a caller must not keep a plain pointer to it past that point.
    setAttribute(Qt::WA_DeleteOnClose);
    // The press that closes the popup is not handed on to what lies under it.
    setAttribute(Qt::WA_NoMouseReplay);
    setFrameShape(QFrame::Box);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    m_bar = new CMFCColorBarEx(setup, button, this);
    layout->addWidget(m_bar);
}

void CMFCColorPopupMenuEx::ShowAt(const QPoint& globalTopLeft)
{
    adjustSize();
    QRect r(globalTopLeft, sizeHint());
    // A point on no screen gives null, and the popup then opens just where it was asked to.
    if (const QScreen* screen = QGuiApplication::screenAt(globalTopLeft)) {
        const QRect avail = screen->availableGeometry();
        if (r.right() > avail.right())
            r.moveRight(avail.right());
        if (r.bottom() > avail.bottom())
            r.moveBottom(avail.bottom());
        // Left and top are corrected last, so a popup larger than the screen keeps its top-left
        // corner visible and runs over on the right or bottom.
        if (r.left() < avail.left())
            r.moveLeft(avail.left());
        if (r.top() < avail.top())
            r.moveTop(avail.top());
    }
    move(r.topLeft());
    show();
    m_bar->setFocus();
}

QWidget* CMFCColorPopupMenuEx::CreateTearOffBar(QWidget*, int, const QString&)
{
    return nullptr;
}

void CMFCColorPopupMenuEx::keyPressEvent(QKeyEvent* event)
{
    // The modifier test also closes the popup on a key pressed while Alt is held. Other keys go on
    // to the base class.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Alt ||
        (event->modifiers() & Qt::AltModifier) || event->key() == Qt::Key_Menu) {
        close();
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

void CMFCColorPopupMenuEx::contextMenuEvent(QContextMenuEvent* event)
{
    close();
    event->accept();
}
