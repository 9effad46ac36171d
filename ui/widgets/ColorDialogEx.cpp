// The program's colour dialog with its standard and custom pages.
#include "ui/widgets/ColorDialogEx.h"

#include "platform/i18n/I18n.h"
#include "platform/win/ScreenDpi.h"
#include "ui/ColorTables.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/WholeNumberSpinBox.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Lets the user choose a colour from a honeycomb of fixed cells, from hue, saturation and
// luminance pickers with number boxes, or from a pixel on the screen. The dialog holds the result
// in m_new and spreads a colour to the swatch and both pages through SetNewColor. On the custom
// page the six number boxes are the state: the two picker widgets read and set them, and show()
// keeps the HSL and RGB halves in step. Labels are created with English text and a common control
// id, by which the translation pass finds them later.
QLabel* Static(const QString& english, QWidget* parent)
{
    auto* label = new QLabel(english, parent);
    SetControlId(label, IDC_STATIC);
    return label;
}

// Shows one plain colour in a thin frame. Being in the unnamed namespace, it cannot be named from
// other files, so the dialog casts its swatch members back to this type.
class Swatch : public QWidget {
public:
    explicit Swatch(QWidget* parent) : QWidget(parent)
    {
        setMinimumSize(ScaleDpiX(64), ScaleDpiY(28));
    }
    void setColour(COLORREF c)
    {
        m_colour = c;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), ToQColor(m_colour));
        p.setPen(palette().color(QPalette::WindowText));
        // drawRect with a one-pixel pen reaches one pixel past the given width and height, so the
        // rectangle is shrunk to keep the right and bottom edges visible.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    COLORREF m_colour = 0;
};

} // namespace

// Translates labels by their present text, so it must run while they still carry the wording the
// table knows. findChildren searches the whole tree below the window, which includes labels on tab
// pages.
void LocalizeStaticControls(QWidget* window, const std::vector<StaticTextKey>& table)
{
    for (QLabel* label : window->findChildren<QLabel*>()) {
        // Labels without this id are left alone, whatever their text.
        if (ControlId(label) != IDC_STATIC)
            continue;
        const QString text = label->text().left(259);
        const QString localized = LocalizedStaticText(text, table);
        // An empty result keeps the label's present text instead of blanking it.
        if (!localized.isEmpty())
            label->setText(localized);
    }
}

// --- Standard page --------------------------------------------------------------------------

CColorHexagon::CColorHexagon(QWidget* parent) : QWidget(parent), m_radius(ScaleDpiX(9))
{
    // m_radius is set in the initializer list, so sizeHint() can already use it.
    setMinimumSize(sizeHint());
}

// Turns the slanted cell coordinates into pixels. Cells in a row are sqrt(3) radii apart, rows are
// 1.5 radii apart, and each step down also shifts half a cell to the right. With radius 9, q = 1
// and r = 2 lie about 31.2 pixels right of the centre cell and 27 below it.
QPointF CColorHexagon::cellCentre(int q, int r) const
{
    const qreal w = std::sqrt(3.0) * m_radius;
    const QPointF centre(width() / 2.0, m_radius * 11.5);
    return centre + QPointF(w * (q + r / 2.0), 1.5 * m_radius * r);
}

// Places the greys in rows of eight, centred under the honeycomb. Index 9 is row 1, column 1; with
// radius 9 a square has a side of 12.6.
QRectF CColorHexagon::greyRect(int index) const
{
    const qreal side = m_radius * 1.4;
    const qreal total = 8 * side;
    const int row = index / 8, col = index % 8;
    return QRectF(width() / 2.0 - total / 2 + col * side, m_radius * 23 + row * side, side, side);
}

QSize CColorHexagon::sizeHint() const
{
    // The height must agree with greyRect: the greys start at 23 radii and two rows of 1.4 radii
    // follow, plus 4 pixels. Radius 9 gives 218 x 236.
    return QSize(int(std::sqrt(3.0) * m_radius * 14), int(m_radius * 23 + 2 * m_radius * 1.4 + 4));
}

std::optional<COLORREF> CColorHexagon::ColorAt(const QPoint& pos) const
{
    for (const HexagonCell& cell : StandardHexagonCells()) {
        const QPointF d = QPointF(pos) - cellCentre(cell.q, cell.r);
        // Hit testing uses a circle, not the hexagon outline. At radius 9 it reaches 8.1 pixels, a
        // little past the middle of a side (7.8) and short of the corners (9). A point in two
        // circles goes to the cell listed first, and one in a corner may hit none.
        if (std::hypot(d.x(), d.y()) <= m_radius * 0.9)
            return cell.color;
    }
    const auto& greys = StandardGreyCells();
    for (size_t i = 0; i < greys.size(); ++i) {
        if (greyRect(int(i)).contains(QPointF(pos)))
            return greys[i];
    }
    return std::nullopt;
}

void CColorHexagon::setSelected(COLORREF colour)
{
    m_selected = colour;
    update();
}

void CColorHexagon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto hexagon = [this](QPointF c) {
        QPainterPath path;
        for (int k = 0; k < 6; ++k) {
            // Starting at -30 degrees in steps of 60 puts a corner at the top and bottom and
            // upright sides left and right, as the spacing in cellCentre requires.
            const double a = M_PI / 180 * (60 * k - 30);
            const QPointF v = c + QPointF(m_radius * std::cos(a), m_radius * std::sin(a));
            k == 0 ? path.moveTo(v) : path.lineTo(v);
        }
        path.closeSubpath();
        return path;
    };
    // The outline of the chosen cell is kept until the end, because neighbours painted later would
    // cover part of it.
    QPainterPath selected;
    for (const HexagonCell& cell : StandardHexagonCells()) {
        const QPainterPath path = hexagon(cellCentre(cell.q, cell.r));
        p.fillPath(path, ToQColor(cell.color));
        p.setPen(QPen(palette().color(QPalette::Window), 1));
        p.drawPath(path);
        if (cell.color == m_selected)
            selected = path;
    }
    const auto& greys = StandardGreyCells();
    QRectF selectedGrey;
    for (size_t i = 0; i < greys.size(); ++i) {
        const QRectF r = greyRect(int(i));
        p.fillRect(r, ToQColor(greys[i]));
        if (greys[i] == m_selected)
            selectedGrey = r;
    }
    // A honeycomb cell takes precedence over a grey of the same colour. A colour found in neither
    // gets no outline.
    p.setPen(QPen(palette().color(QPalette::WindowText), 2));
    if (!selected.isEmpty())
        p.drawPath(selected);
    else if (!selectedGrey.isNull())
        p.drawRect(selectedGrey);
}

void CColorHexagon::mousePressEvent(QMouseEvent* event)
{
    // A click between or beside the cells leaves the selection as it is and calls nobody.
    if (const auto c = ColorAt(event->position().toPoint())) {
        setSelected(*c);
        if (m_picked)
            m_picked(*c);
    }
}

// --- Custom page ----------------------------------------------------------------------------

class SpectrumWidget : public QWidget {
public:
    explicit SpectrumWidget(CMFCCustomColorsPropertyPageEx* page) : QWidget(page), m_page(page)
    {
        setMinimumSize(ScaleDpiX(200), ScaleDpiY(160));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The picture depends only on the widget's size, since luminance is fixed at 128 here, so
        // it is computed again only after a resize. Format_RGB32 stores each pixel as a QRgb,
        // which allows the direct row writes.
        if (m_image.size() != size()) {
            m_image = QImage(size(), QImage::Format_RGB32);
            for (int y = 0; y < height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(m_image.scanLine(y));
                for (int x = 0; x < width(); ++x) {
                    // Hue runs 0 to 255 from left to right, saturation 255 to 0 from top to
                    // bottom. At width 200, x = 100 gives 100 * 255 / 199 = 128. The max() avoids
                    // a division by zero in a widget one pixel wide.
                    const COLORREF c = HslToColor({x * 255 / std::max(1, width() - 1),
                                                   255 - y * 255 / std::max(1, height() - 1), 128});
                    row[x] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
                }
            }
        }
        p.drawImage(0, 0, m_image);
        const HslValues hsl{m_page->m_hue->value(), m_page->m_sat->value(), 0};
        // The inverse of the mapping above, from the number boxes back to a pixel. Integer
        // division can land one pixel off: hue 128 at width 200 gives x = 99.
        const QPoint at(hsl.hue * (width() - 1) / 255,
                        (255 - hsl.saturation) * (height() - 1) / 255);
        p.setPen(QPen(Qt::black, 2));
        // The arms of the cross start 2 pixels from the point, so the colour picked stays visible
        // in the middle.
        p.drawLine(at - QPoint(6, 0), at - QPoint(2, 0));
        p.drawLine(at + QPoint(2, 0), at + QPoint(6, 0));
        p.drawLine(at - QPoint(0, 6), at - QPoint(0, 2));
        p.drawLine(at + QPoint(0, 2), at + QPoint(0, 6));
    }
    void mousePressEvent(QMouseEvent* e) override { pick(e->position().toPoint()); }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (e->buttons() & Qt::LeftButton)
            pick(e->position().toPoint());
    }

private:
    void pick(QPoint pt)
    {
        // While the button is held, moves arrive from outside the widget too; clamping keeps the
        // values within 0..255.
        const int x = std::clamp(pt.x(), 0, width() - 1), y = std::clamp(pt.y(), 0, height() - 1);
        // Each box that changes its value runs fromHsl at once, so one click can report two
        // colours, the first with the new hue and the old saturation.
        m_page->m_hue->setValue(x * 255 / std::max(1, width() - 1));
        m_page->m_sat->setValue(255 - y * 255 / std::max(1, height() - 1));
    }
    CMFCCustomColorsPropertyPageEx* m_page;
    QImage m_image;
};

class LuminanceWidget : public QWidget {
public:
    explicit LuminanceWidget(CMFCCustomColorsPropertyPageEx* page) : QWidget(page), m_page(page)
    {
        setMinimumSize(ScaleDpiX(24), ScaleDpiY(160));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The 8 scaled pixels at the right are kept free for the marker.
        const int bar = width() - ScaleDpiX(8);
        for (int y = 0; y < height(); ++y) {
            // Unlike the spectrum, the bar depends on the current hue and saturation, so it is
            // computed at each paint.
            const COLORREF c = HslToColor({m_page->m_hue->value(), m_page->m_sat->value(),
                                           255 - y * 255 / std::max(1, height() - 1)});
            p.setPen(ToQColor(c));
            p.drawLine(0, y, bar - 1, y);
        }
        // Luminance 255 is at the top. At height 160, a value of 128 puts the marker at 127 * 159
        // / 255 = 79.
        const int y = (255 - m_page->m_lum->value()) * (height() - 1) / 255;
        p.setBrush(palette().color(QPalette::WindowText));
        p.setPen(Qt::NoPen);
        p.drawPolygon(
            QPolygon({QPoint(bar + 1, y), QPoint(width() - 1, y - 4), QPoint(width() - 1, y + 4)}));
    }
    void mousePressEvent(QMouseEvent* e) override { pick(e->position().toPoint().y()); }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (e->buttons() & Qt::LeftButton)
            pick(e->position().toPoint().y());
    }

private:
    void pick(int y)
    {
        y = std::clamp(y, 0, height() - 1);
        m_page->m_lum->setValue(255 - y * 255 / std::max(1, height() - 1));
    }
    CMFCCustomColorsPropertyPageEx* m_page;
};

CMFCCustomColorsPropertyPageEx::CMFCCustomColorsPropertyPageEx(QWidget* parent) : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(Static(QStringLiteral("Colors:"), this), 0, 0, 1, 4);
    // Both pickers read the number boxes when painted or clicked, not when constructed, so they
    // can be created before the boxes exist.
    m_spectrum = new SpectrumWidget(this);
    m_luminance = new LuminanceWidget(this);
    grid->addWidget(m_spectrum, 1, 0, 1, 3);
    grid->addWidget(m_luminance, 1, 3);
    const auto spin = [this] {
        auto* s = new WholeNumberSpinBox(this);
        s->setRange(0, 255);
        return s;
    };
    m_hue = spin();
    m_sat = spin();
    m_lum = spin();
    m_red = spin();
    m_green = spin();
    m_blue = spin();
    const std::pair<const char*, QSpinBox*> left[] = {
        {"H&ue:", m_hue}, {"&Saturation:", m_sat}, {"&Luminence:", m_lum}};
    const std::pair<const char*, QSpinBox*> right[] = {
        {"&Red:", m_red}, {"&Green:", m_green}, {"&Blue:", m_blue}};
    for (int i = 0; i < 3; ++i) {
        QLabel* l = Static(QString::fromLatin1(left[i].first), this);
        // The buddy makes the letter after & in the label move the focus to its box.
        l->setBuddy(left[i].second);
        grid->addWidget(l, 2 + i, 0);
        grid->addWidget(left[i].second, 2 + i, 1);
        QLabel* r = Static(QString::fromLatin1(right[i].first), this);
        r->setBuddy(right[i].second);
        grid->addWidget(r, 2 + i, 2);
        grid->addWidget(right[i].second, 2 + i, 3);
    }
    // Either group of three drives the other: a change in HSL rewrites the RGB boxes, and a change
    // in RGB rewrites the HSL boxes.
    for (QSpinBox* s : {m_hue, m_sat, m_lum})
        connect(s, &QSpinBox::valueChanged, this, [this] { fromHsl(); });
    for (QSpinBox* s : {m_red, m_green, m_blue})
        connect(s, &QSpinBox::valueChanged, this, [this] { fromRgb(); });
    LocalizeStatics();
}

void CMFCCustomColorsPropertyPageEx::LocalizeStatics()
{
    LocalizeStaticControls(this, CustomColorsPageStaticKeys());
}

// The one place that writes the boxes from a colour. keepHsl is for a change that began in the HSL
// boxes: luminance 0 gives black, and computing HSL back from black would lose the hue and
// saturation entered.
void CMFCCustomColorsPropertyPageEx::show(COLORREF colour, bool keepHsl)
{
    // setValue emits valueChanged at once; without this flag fromHsl and fromRgb would run in the
    // middle of the update, with some boxes new and others old.
    m_updating = true;
    m_colour = colour;
    if (!keepHsl) {
        const HslValues hsl = ColorToHsl(colour);
        m_hue->setValue(hsl.hue);
        m_sat->setValue(hsl.saturation);
        m_lum->setValue(hsl.luminance);
    }
    m_red->setValue(GetRValue(colour));
    m_green->setValue(GetGValue(colour));
    m_blue->setValue(GetBValue(colour));
    m_updating = false;
    m_spectrum->update();
    m_luminance->update();
}

// Does not call m_changed, so the dialog can pass a colour in without getting it back as a user's
// change.
void CMFCCustomColorsPropertyPageEx::setColor(COLORREF colour)
{
    show(colour, false);
}

void CMFCCustomColorsPropertyPageEx::fromHsl()
{
    if (m_updating)
        return;
    // The typed hue and saturation stay as typed (a grey has no hue of its own).
    show(HslToColor({m_hue->value(), m_sat->value(), m_lum->value()}), true);
    if (m_changed)
        m_changed(m_colour);
}

void CMFCCustomColorsPropertyPageEx::fromRgb()
{
    if (m_updating)
        return;
    show(RGB(m_red->value(), m_green->value(), m_blue->value()), false);
    if (m_changed)
        m_changed(m_colour);
}

// --- Dialog ---------------------------------------------------------------------------------

CMFCColorDialogEx::CMFCColorDialogEx(COLORREF current, QWidget* parent)
    : QDialog(parent), m_current(current), m_new(current)
{
    setWindowTitle(QStringLiteral("Colors"));
    // Qt does not pass a layout direction on to child windows, so a right-to-left parent has to be
    // followed by hand.
    if (parent && parent->window()->layoutDirection() == Qt::RightToLeft)
        setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QHBoxLayout(this);
    m_sheet = new QTabWidget(this);
    auto* standard = new QWidget;
    auto* standardLayout = new QVBoxLayout(standard);
    m_standardColors = Static(QStringLiteral("Colors:"), standard);
    standardLayout->addWidget(m_standardColors);
    m_hexagon = new CColorHexagon(standard);
    standardLayout->addWidget(m_hexagon, 1);
    m_custom = new CMFCCustomColorsPropertyPageEx;
    // The tab widget takes ownership of both pages, which were created without a parent. The order
    // fixes the indexes 0 and 1 that localize() uses.
    m_sheet->addTab(standard, QStringLiteral("Standard"));
    m_sheet->addTab(m_custom, QStringLiteral("Custom"));
    layout->addWidget(m_sheet, 1);

    auto* side = new QVBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(cancel, IDCANCEL);
    side->addWidget(ok);
    side->addWidget(cancel);
    side->addSpacing(ScaleDpiY(16));
    side->addWidget(Static(QStringLiteral("New"), this));
    m_newSwatch = new Swatch(this);
    side->addWidget(m_newSwatch);
    m_currentSwatch = new Swatch(this);
    side->addWidget(m_currentSwatch);
    side->addWidget(Static(QStringLiteral("Current"), this));
    side->addStretch(1);
    m_picker = new QPushButton(QStringLiteral("Select"), this);
    side->addWidget(m_picker);
    layout->addLayout(side);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_picker, &QPushButton::clicked, this, [this] { startPicking(); });
    m_hexagon->setPicked([this](COLORREF c) { SetNewColor(c); });
    // Sets only the result and the swatch. Going through SetNewColor would call setColor on the
    // page, which computes HSL anew from the colour and overwrites what the user just entered
    // there.
    m_custom->setChanged([this](COLORREF c) {
        m_new = c;
        static_cast<Swatch*>(m_newSwatch)->setColour(c);
    });
    static_cast<Swatch*>(m_currentSwatch)->setColour(current);
    // Needs the swatch, the honeycomb and the custom page to exist already.
    SetNewColor(current);
    localize();
}

void CMFCColorDialogEx::localize()
{
    if (i18n_current().key == QLatin1String("en"))
        return;
    // A missing or empty translation leaves the English text in place.
    const auto set = [](auto* w, const char* key, auto setter) {
        const std::optional<QString> t = i18n_find(QString::fromLatin1(key));
        if (t && !t->isEmpty())
            (w->*setter)(*t);
    };
    set(this, "ids_color", &QWidget::setWindowTitle);
    set(GetDlgItem<QPushButton>(this, IDOK), "ids_ok", &QAbstractButton::setText);
    set(GetDlgItem<QPushButton>(this, IDCANCEL), "ids_cancel", &QAbstractButton::setText);
    set(m_picker, "ids_colorselect", &QAbstractButton::setText);
    if (auto t = i18n_find(QStringLiteral("ids_colorstandard")); t && !t->isEmpty())
        m_sheet->setTabText(0, *t);
    if (auto t = i18n_find(QStringLiteral("ids_custom")); t && !t->isEmpty())
        m_sheet->setTabText(1, *t);
    LocalizeStaticControls(this, ColorDialogStaticKeys());
    // Comes after the general pass, so this text wins for the label on the standard page.
    if (auto t = i18n_find(QStringLiteral("ids_colorcolorscolon")); t && !t->isEmpty())
        m_standardColors->setText(*t);
}

// Brings the result, the swatch and both pages to one colour. Neither page reports back from here,
// so it cannot loop.
void CMFCColorDialogEx::SetNewColor(COLORREF colour)
{
    m_new = colour;
    static_cast<Swatch*>(m_newSwatch)->setColour(colour);
    m_hexagon->setSelected(colour);
    m_custom->setColor(colour);
}

int CMFCColorDialogEx::exec()
{
    // A display of fewer than 256 colours cannot show the pages: the toolkit's dialog instead.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && screen->depth() < 8) {
        const QColor c = QColorDialog::getColor(ToQColor(m_current), parentWidget());
        // An invalid colour means the user cancelled; m_new stays unchanged.
        if (!c.isValid())
            return Rejected;
        m_new = ToColorRef(c);
        return Accepted;
    }
    return QDialog::exec();
}

// The grabs send mouse and keyboard input to the dialog itself, so a press over one of its buttons
// picks a pixel instead of clicking the button.
void CMFCColorDialogEx::startPicking()
{
    m_picking = true;
    grabMouse(Qt::CrossCursor);
    grabKeyboard();
}

void CMFCColorDialogEx::stopPicking()
{
    m_picking = false;
    releaseMouse();
    releaseKeyboard();
}

void CMFCColorDialogEx::mousePressEvent(QMouseEvent* event)
{
    if (!m_picking) {
        QDialog::mousePressEvent(event);
        return;
    }
    // The grabs end before the pixel is read, so they are released even if no screen or image is
    // found.
    stopPicking();
    const QPoint global = event->globalPosition().toPoint();
    if (QScreen* screen = QGuiApplication::screenAt(global)) {
        // grabWindow(0, ...) counts from the screen's own corner: on a screen that starts at
        // (1920, 0), a click at (2000, 50) becomes (80, 50).
        const QPoint local = global - screen->geometry().topLeft();
        const QImage pixel = screen->grabWindow(0, local.x(), local.y(), 1, 1).toImage();
        if (!pixel.isNull())
            SetNewColor(ToColorRef(pixel.pixelColor(0, 0)));
    }
}

void CMFCColorDialogEx::keyPressEvent(QKeyEvent* event)
{
    // Escape ends only the picking; passed on to QDialog, it would close the dialog.
    if (m_picking && event->key() == Qt::Key_Escape) {
        stopPicking();
        return;
    }
    QDialog::keyPressEvent(event);
}
