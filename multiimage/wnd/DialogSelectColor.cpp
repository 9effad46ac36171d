// The dye colour dialogs: hue strip, seven fixed colours, the dyes of the dye list.
#include "multiimage/wnd/DialogSelectColor.h"

#include "multiimage/composite/DyeFile.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

namespace {

// Lets the user choose a dye colour from a hue strip, seven fixed buttons or the dye list, and
// keeps those views in step. The handlers OnHue, OnFixed and OnDye store the new colour and its
// source in m_changeSource, then call UpdateColorDisplay, which redraws the controls from that
// state. While it writes to the slider and combo, m_updating stops their signals from coming back
// as user input. CDialogAddImage adds a background check box that disables the colour controls,
// and SelectDyeColor runs the plain dialog and returns the choice. Colours are integers with red
// in the lowest byte.
QColor SelectColorQColor(uint32_t c)
{
    // Red is bits 0-7, green 8-15 and blue 16-23, so 0xEF00FF becomes red 255, green 0, blue 239.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Face and value are kept apart because two buttons choose something other than what they show:
// the red one shows 0x0000FF but gives 0x0300FF, which is red 255 and blue 3.
struct FixedColour {
    int id;
    uint32_t face;  // what the button shows
    uint32_t value; // what a click chooses
};
// Red and magenta choose colours a little off their faces, as the dye colours always have.
constexpr FixedColour FixedColours[] = {{1174, 0x0000FF, 0x0300FF}, {1642, 0x00FF00, 0x00FF00},
                                        {1276, 0xFF0000, 0xFF0000}, {1189, 0x00FFFF, 0x00FFFF},
                                        {1194, 0xFFFF00, 0xFFFF00}, {1199, 0xFF00FF, 0xEF00FF},
                                        {1204, 0xFFFFFF, 0xFFFFFF}};

} // namespace

CGradient::CGradient(QWidget* parent) : QWidget(parent)
{
    // Fills m_colors at once, so colors() and the first paint have a full set of hues even if
    // SetBaseColor is not called again.
    SetBaseColor(0x0000FF);
    setMinimumHeight(16);
}

void CGradient::SetBaseColor(uint32_t colour)
{
    m_colors = GetHueColors(colour);
    update();
}

// Each pixel column asks HueStripIndex which hue it stands for, so the strip follows the control
// at any width.
void CGradient::paintEvent(QPaintEvent*)
{
    const QRect r = rect();
    if (r.isEmpty())
        return;
    QPainter p(this);
    for (int x = 0; x < r.width(); ++x) {
        p.setPen(SelectColorQColor(m_colors[size_t(HueStripIndex(x, r.width()))]));
        p.drawLine(x, 0, x, r.height() - 1);
    }
}

CExtraColorButton::CExtraColorButton(QWidget* parent) : QPushButton(parent)
{
    setMinimumSize(28, 22);
}

void CExtraColorButton::SetColor(uint32_t colour)
{
    m_colour = colour;
    update();
}

// The style draws the bevel with the text removed, then the colour covers all but 3 pixels on each
// side: at the minimum 28 x 22 that is 22 x 16. The fill ignores the enabled state, so disabled
// swatches still show their true colour.
void CExtraColorButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    p.drawControl(QStyle::CE_PushButtonBevel, option);
    p.fillRect(rect().adjusted(3, 3, -3, -3), SelectColorQColor(m_colour));
}

// Numbers are padded with zeros to three digits, so 0xEF00FF gives 255, 000 and 239 after the
// three names.
QString FormatRgbText(uint32_t c)
{
    return QStringLiteral("%1: %2, %3: %4, %5: %6")
        .arg(i18n_string(QStringLiteral("ids_red")))
        .arg(int(c & 0xFF), 3, 10, QLatin1Char('0'))
        .arg(i18n_string(QStringLiteral("ids_green")))
        .arg(int((c >> 8) & 0xFF), 3, 10, QLatin1Char('0'))
        .arg(i18n_string(QStringLiteral("ids_blue")))
        .arg(int((c >> 16) & 0xFF), 3, 10, QLatin1Char('0'));
}

// Both colours are cut to 24 bits, since dyes are later matched by comparing the whole number.
// m_initial then stays fixed for the "Current:" row while m_colour follows the user.
CDialogSelectColor::CDialogSelectColor(uint32_t colour, const QString& dyeName, QWidget* parent,
                                       bool withBackground)
    : QDialog(parent), m_colour(colour & 0xFFFFFF), m_initial(colour & 0xFFFFFF), m_dyeName(dyeName)
{
    setWindowTitle(QStringLiteral("Select Color"));
    auto* grid = new QGridLayout;
    m_strip = new CGradient(this);
    SetControlId(m_strip, 1117);
    m_slider = new QSlider(Qt::Horizontal, this);
    SetControlId(m_slider, 1263);
    m_slider->setRange(0, 359);
    grid->addWidget(m_strip, 0, 0, 1, 4);
    grid->addWidget(m_slider, 1, 0, 1, 4);

    // Builds one row of label, swatch and text. The last two parameters are references to the
    // member pointers, which the row fills in; the swatch is disabled because it only displays.
    auto swatchRow = [&](int row, const QString& label, int swatchId, int textId,
                         CExtraColorButton*& swatch, QLineEdit*& text) {
        auto* l = new QLabel(label, this);
        swatch = new CExtraColorButton(this);
        SetControlId(swatch, swatchId);
        swatch->setEnabled(false);
        text = new QLineEdit(this);
        SetControlId(text, textId);
        text->setReadOnly(true);
        // Measured with all three numbers at 255 plus 16 pixels of margin.
        text->setMinimumWidth(text->fontMetrics().horizontalAdvance(FormatRgbText(0xFFFFFF)) + 16);
        grid->addWidget(l, row, 0);
        grid->addWidget(swatch, row, 1);
        grid->addWidget(text, row, 2, 1, 2);
    };
    swatchRow(2, QStringLiteral("Selected:"), 1212, 1268, m_selected, m_selectedText);
    swatchRow(3, QStringLiteral("Current:"), 1219, 1271, m_current, m_currentText);

    auto* fixedRow = new QHBoxLayout;
    for (const FixedColour& f : FixedColours) {
        auto* b = new CExtraColorButton(this);
        SetControlId(b, f.id);
        b->SetColor(f.face);
        // The click handler captures this copy of the value, not the face colour.
        const uint32_t value = f.value;
        connect(b, &QPushButton::clicked, this, [this, value] { OnFixed(value); });
        fixedRow->addWidget(b);
        m_fixed.emplace_back(f.id, b);
        m_colourControls.push_back(b);
    }
    grid->addLayout(fixedRow, 4, 0, 1, 4);

    m_dyeSwatch = new CExtraColorButton(this);
    SetControlId(m_dyeSwatch, 1082);
    m_dyeSwatch->setEnabled(false);
    m_dyes = new QComboBox(this);
    SetControlId(m_dyes, 1280);
    grid->addWidget(new QLabel(i18n_string(QStringLiteral("ids_dye")) + QLatin1Char(':'), this), 5,
                    0);
    grid->addWidget(m_dyeSwatch, 5, 1);
    grid->addWidget(m_dyes, 5, 2, 1, 2);
    m_colourControls.push_back(m_slider);
    m_colourControls.push_back(m_dyes);

    auto* box = new QVBoxLayout(this);
    box->addLayout(grid);
    if (withBackground) {
        m_backgroundBox = new QCheckBox(QStringLiteral("Background"), this);
        SetControlId(m_backgroundBox, 1059);
        box->addWidget(m_backgroundBox);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    box->addWidget(buttons);
    i18n_dialog(this, QStringLiteral("IDD_DIALOG_SELECT_COLOR"));

    // The dyes of the list, sorted by name; each item holds its colour. No file: no dyes.
    if (const auto text = ReadDyeFileText(false)) {
        // The colour travels with its name through the sort. The sort ignores case and is stable,
        // so names that differ only in case keep their file order.
        std::vector<std::pair<QString, uint32_t>> dyes;
        for (const DyeRow& row : ParseDyeFile(*text, DyeRowRule::Loose).rows)
            dyes.emplace_back(QString::fromLocal8Bit(row.name.data(), qsizetype(row.name.size())),
                              row.colour());
        std::stable_sort(dyes.begin(), dyes.end(), [](const auto& a, const auto& b) {
            return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
        });
        for (const auto& [name, c] : dyes)
            m_dyes->addItem(name, QVariant::fromValue(uint32_t(c)));
    }
    // A combo box selects its first item when it is filled, which would look like a chosen dye.
    m_dyes->setCurrentIndex(-1);
    // The dye is preselected only if name and colour both match, which tells apart dyes of the
    // same colour. Source 3 makes UpdateColorDisplay keep this index; without a match it looks for
    // the first dye with the colour.
    if (!m_dyeName.isEmpty())
        for (int i = 0; i < m_dyes->count(); ++i)
            if (m_dyes->itemText(i).compare(m_dyeName, Qt::CaseInsensitive) == 0 &&
                m_dyes->itemData(i).toUInt() == m_colour) {
                m_dyeIndex = i;
                m_changeSource = 3;
                break;
            }
    UpdateColorDisplay();
    connect(m_slider, &QSlider::valueChanged, this, &CDialogSelectColor::OnHue);
    connect(m_dyes, &QComboBox::currentIndexChanged, this, &CDialogSelectColor::OnDye);
}

QString CDialogSelectColor::selectedText() const
{
    return m_selectedText->text();
}

QPushButton* CDialogSelectColor::fixedButton(int id) const
{
    for (const auto& [fid, b] : m_fixed)
        if (fid == id)
            return b;
    return nullptr;
}

// Derives what the last change did not set itself, then writes it all to the controls.
// m_changeSource is 0 at the start, 1 for the slider, 2 for a fixed button and 3 for a dye.
void CDialogSelectColor::UpdateColorDisplay()
{
    // A dye chosen by the user keeps its index, as an earlier dye may have the same colour.
    // Otherwise the first exact match is taken, or -1 if there is none.
    if (m_changeSource != 3) {
        m_dyeIndex = -1;
        for (int i = 0; i < m_dyes->count(); ++i)
            if (m_dyes->itemData(i).toUInt() == m_colour) {
                m_dyeIndex = i;
                break;
            }
    }
    // After a slider move the position is left alone, so the slider cannot jump under the user's
    // hand.
    if (m_changeSource != 1)
        m_huePosition = NearestHueIndex(m_strip->colors(), m_colour);
    // setValue and setCurrentIndex emit the signals that OnHue and OnDye listen to. Without this
    // flag a grey such as 0x808080 could move the slider, and OnHue would replace the grey with a
    // hue from the strip.
    m_updating = true;
    m_dyeSwatch->SetColor(m_dyeIndex >= 0 ? m_dyes->itemData(m_dyeIndex).toUInt() : 0xC0C0C0);
    m_selected->SetColor(m_colour);
    m_selectedText->setText(FormatRgbText(m_colour));
    m_current->SetColor(m_initial);
    m_currentText->setText(FormatRgbText(m_initial));
    m_slider->setValue(m_huePosition);
    m_dyes->setCurrentIndex(m_dyeIndex);
    m_updating = false;
}

void CDialogSelectColor::OnHue(int position)
{
    if (m_updating)
        return;
    m_huePosition = position;
    m_colour = m_strip->colors()[size_t(std::clamp(position, 0, 359))];
    m_changeSource = 1;
    UpdateColorDisplay();
}

void CDialogSelectColor::OnFixed(uint32_t colour)
{
    m_colour = colour;
    m_changeSource = 2;
    UpdateColorDisplay();
}

// An index of -1 means that the selection was cleared, which is not a choice of colour.
void CDialogSelectColor::OnDye(int index)
{
    if (m_updating || index < 0)
        return;
    m_dyeIndex = index;
    m_colour = m_dyes->itemData(index).toUInt();
    m_changeSource = 3;
    UpdateColorDisplay();
}

// The name is taken afresh from the combo, so it is empty when no dye has the chosen colour, even
// if the caller passed one in. Cancel does not come here and leaves the name as given.
void CDialogSelectColor::accept()
{
    m_dyeIndex = m_dyes->currentIndex();
    m_dyeName = m_dyeIndex >= 0 ? m_dyes->itemText(m_dyeIndex) : QString();
    QDialog::accept();
}

// Passing true to the base makes it create m_backgroundBox, which is null otherwise. The box is
// set before its signal is connected, so the rule is applied once by hand at the end.
CDialogAddImage::CDialogAddImage(uint32_t colour, const QString& dyeName, bool backgroundAllowed,
                                 bool background, QWidget* parent)
    : CDialogSelectColor(colour, dyeName, parent, true), m_background(background)
{
    m_backgroundBox->setChecked(background);
    m_backgroundBox->setEnabled(backgroundAllowed);
    connect(m_backgroundBox, &QCheckBox::toggled, this, [this] { ApplyBackgroundRule(); });
    ApplyBackgroundRule();
}

// Only the controls are disabled; the chosen colour is kept and is still there when the box is
// cleared.
void CDialogAddImage::ApplyBackgroundRule()
{
    m_background = m_backgroundBox->isChecked();
    for (QWidget* w : m_colourControls)
        w->setEnabled(!m_background);
}

// The 64-bit result keeps -1 for Cancel distinct from every 32-bit colour. On Cancel the caller's
// dyeName is not touched; on OK it may become empty.
int64_t SelectDyeColor(QWidget* parent, uint32_t colour, QString* dyeName)
{
    CDialogSelectColor dlg(colour, dyeName ? *dyeName : QString(), parent);
    if (dlg.exec() != QDialog::Accepted)
        return -1;
    if (dyeName)
        *dyeName = dlg.dyeName().left(int(MaxDyeNameBytes));
    return dlg.colour();
}
