// CVideoOverlaySheet and its two pages: the capture library's marker records in controls, and
// back on OK.
#include "view/wnd/VideoOverlaySheet.h"

#include "platform/i18n/I18n.h"
#include "platform/win/WindowMessages.h"
#include "ui/widgets/WholeNumberSpinBox.h"
#include "video/LiveOverlayPainter.h"
#include "video/MarkerRecords.h"
#include "view/ViewServices.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>

namespace {

QString OverlaySheetText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// Builds a combo box whose index stands for a stored value, so the order of the keys must follow
// the record's numbering.
QComboBox* List(QWidget* parent, std::initializer_list<const char*> keys, int32_t selected)
{
    auto* box = new QComboBox(parent);
    for (const char* key : keys)
        box->addItem(OverlaySheetText(key));
    // An empty combo box selects its first added item by itself. A stored value outside the list
    // therefore needs the explicit -1, or it would look like a valid choice of entry 0.
    box->setCurrentIndex(selected >= 0 && selected < box->count() ? selected : -1);
    return box;
}

QSpinBox* Spin(QWidget* parent, int minimum, int maximum, int value)
{
    auto* spin = new WholeNumberSpinBox(parent);
    // The range comes first because a new spin box accepts only 0 to 99, which would turn an
    // offset of -50 into 0.
    spin->setRange(minimum, maximum);
    // A stored value outside the range is shown at the nearest limit, and that limit is what is
    // read back: a marker size of 0 appears as 1.
    spin->setValue(std::clamp(value, minimum, maximum));
    return spin;
}

// Packs a colour with red in the lowest byte, the order the marker records use. Red 255, green 128
// and blue 0 give 0x0080FF. Choose and Show unpack in the same order, so the three must change
// together.
uint32_t ColourRefOf(const QColor& c)
{
    return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

// One list for both the font size and the scale size. The position of a name is the stored number,
// 0 to 6, and CMarkerTxtPage::Apply relies on 6 being the last.
const std::initializer_list<const char*> SizeNames = {"ids_smallest", "ids_smaller", "ids_small",
                                                      "ids_medium",   "ids_large",   "ids_larger",
                                                      "ids_largest"};

} // namespace

CColourButton::CColourButton(uint32_t automatic, QWidget* parent)
    : QWidget(parent), m_button(new QPushButton(this)), m_automatic(automatic)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, [this] { Choose(); });
    Show();
}

void CColourButton::setColour(uint32_t colour)
{
    m_colour = colour;
    m_chosen = true;
    Show();
}

void CColourButton::Choose()
{
    const uint32_t c = colour();
    const QColor picked = QColorDialog::getColor(
        QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)), this);
    // Cancelling the colour dialog gives an invalid colour, and the button then keeps the one it
    // had.
    if (picked.isValid())
        setColour(ColourRefOf(picked));
}

// The colour is shown as the button's background through its style sheet, so this has to run after
// every change of colour.
void CColourButton::Show()
{
    const uint32_t c = colour();
    m_button->setStyleSheet(QStringLiteral("background-color: rgb(%1, %2, %3);")
                                .arg(c & 0xFF)
                                .arg((c >> 8) & 0xFF)
                                .arg((c >> 16) & 0xFF));
}

CMarkerGeoPage::CMarkerGeoPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("IDD_MARKERGEO"));
    // The whole record is kept in m_record, because Apply starts from it and changes only what the
    // controls cover.
    marker_get_geo(&m_record);
    m_kind = List(this,
                  {"ids_marker", "ids_markercross", "ids_rect", "ids_markercircle", "ids_markercr",
                   "ids_markercc"},
                  MarkerKindFromSelection(m_record.kind));
    m_colour = new CColourButton(0x0000FF, this); // red
    m_colour->setColour(m_record.colour);
    m_scale = new QCheckBox(QStringLiteral("Show the graduated scale"), this);
    // Bit 0 of the flags switches the scale; Apply leaves the other bits as they were read.
    m_scale->setChecked(m_record.flags & 1);
    // The kind's picture beside its list, as the live view draws that marker.
    m_kindPicture = new QLabel(this);
    m_kindPicture->setFixedSize(32, 32);
    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(m_kind, 1);
    kindRow->addWidget(m_kindPicture);
    const int32_t sizes[4] = {m_record.size1, m_record.size2, m_record.size3, m_record.size4};
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Marker:"), kindRow);
    form->addRow(QStringLiteral("Color:"), m_colour);
    for (int i = 0; i < 4; ++i) {
        m_size[i] = Spin(this, 1, 100, sizes[i]);
        m_sizeLabel[i] = new QLabel(this);
        form->addRow(m_sizeLabel[i], m_size[i]);
    }
    m_x = Spin(this, -50, 50, m_record.xOffset);
    m_y = Spin(this, -50, 50, m_record.yOffset);
    // The record holds the rotation in thousandths of a degree and the box shows whole degrees:
    // 45000 becomes 45, and Apply multiplies by 1000 again.
    m_rotation = Spin(this, 0, 360, m_record.rotation / 1000);
    m_rotation->setSuffix(QStringLiteral("\u00B0"));
    m_rotationLabel = new QLabel(QStringLiteral("Rotation:"), this);
    form->addRow(OverlaySheetText("ids_markerx"), m_x);
    form->addRow(OverlaySheetText("ids_markery"), m_y);
    form->addRow(m_rotationLabel, m_rotation);
    form->addRow(m_scale);
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] { LayoutForKind(); });
    // The signal is connected after the stored kind was selected, so the labels and enabled states
    // for that kind must be set once by hand.
    LayoutForKind();
}

// The labels name the size boxes from the first on, so their order must match size1 to size4 of
// the record. For kind 4 the first two are the cross and the last two the rectangle; for kind 5
// the radius is the third size, while for kind 3 it is the first. Unused boxes lose their label
// and are disabled but keep their number.
void CMarkerGeoPage::LayoutForKind()
{
    const int32_t kind = MarkerKindFromSelection(m_kind->currentIndex());
    const char* cross[2] = {"ids_markercrosswidth", "ids_markercrossheight"};
    const char* rect[2] = {"ids_markerrectwidth", "ids_markerrectheight"};
    std::vector<const char*> labels;
    if (kind == 1)
        labels = {cross[0], cross[1]};
    else if (kind == 2)
        labels = {rect[0], rect[1]};
    else if (kind == 3)
        labels = {"ids_markerradius"};
    else if (kind == 4)
        labels = {cross[0], cross[1], rect[0], rect[1]};
    else if (kind == 5)
        labels = {cross[0], cross[1], "ids_markerradius"};
    for (int i = 0; i < 4; ++i) {
        const bool used = i < int(labels.size());
        m_sizeLabel[i]->setText(used ? OverlaySheetText(labels[size_t(i)]) : QString());
        m_size[i]->setEnabled(used);
    }
    m_x->setEnabled(kind != 0);
    m_y->setEnabled(kind != 0);
    // The box and its label are separate widgets in the form, so both have to be hidden or shown.
    m_rotation->setVisible(MarkerHasRotation(kind));
    m_rotationLabel->setVisible(MarkerHasRotation(kind));
    // The picture is drawn in the palette's text colour, not in the chosen marker colour, so it
    // stays readable on the dialog's background.
    m_kindPicture->setPixmap(QPixmap::fromImage(MarkerKindPicture(
        kind, m_kindPicture->width(), ColourRefOf(palette().color(QPalette::WindowText)))));
}

MarkerGeoSettings CMarkerGeoPage::Apply()
{
    // Starting from the last record keeps what the chosen kind does not use. Switching to kind 3
    // writes size1 alone and leaves size2 to size4 as they were; kind 0 leaves all sizes and
    // offsets.
    MarkerGeoSettings r = m_record;
    r.kind = MarkerKindFromSelection(m_kind->currentIndex());
    if (r.kind >= 1) {
        int32_t* sizes[4] = {&r.size1, &r.size2, &r.size3, &r.size4};
        // The number of sizes written comes from MarkerSizeCount, while LayoutForKind decides
        // which boxes are enabled. A new kind has to be added to both, or a box is shown whose
        // value is not stored.
        for (int i = 0; i < MarkerSizeCount(r.kind); ++i)
            *sizes[i] = m_size[i]->value();
        r.xOffset = m_x->value();
        r.yOffset = m_y->value();
    }
    r.colour = m_colour->colour();
    r.rotation = m_rotation->value() * 1000;
    r.flags = (r.flags & ~1) | (m_scale->isChecked() ? 1 : 0);
    marker_set_geo(&r);
    // The written record becomes the base for the next Apply.
    m_record = r;
    return r;
}

CMarkerTxtPage::CMarkerTxtPage(bool astronomy, QWidget* parent)
    : CPreferencesPage(parent), m_astronomy(astronomy)
{
    setObjectName(QStringLiteral("IDD_MARKERTXT"));
    MarkerTextSettings r{};
    marker_get_txt(&r);
    // Positions are stored from 1 and list entries count from 0, so a stored 1 selects the left
    // top entry. Apply converts back with TextPositionFromSelection.
    m_position = List(this, {"ids_lefttop", "ids_righttop", "ids_leftbottom", "ids_rightbottom"},
                      r.position - 1);
    m_fontSize = List(this, SizeNames, r.fontSize);
    m_weight = List(this, {"ids_fontweightnormal", "ids_fontweightbold", "ids_fontweightheavy"},
                    r.fontWeight);
    m_background = List(this, {"ids_overlaybgtrans", "ids_black", "ids_white"}, r.background);
    m_scaleSize = List(this, SizeNames, r.scaleSize);
    m_showScale = new QCheckBox(OverlaySheetText("ids_show"), this);
    m_showScale->setChecked(r.showScale != 0);
    m_showMagnification = new QCheckBox(OverlaySheetText("ids_show"), this);
    m_showMagnification->setChecked(r.showMagnification != 0);
    m_scaleColour = new CColourButton(0x00FFFF, this);
    m_scaleColour->setColour(r.scaleColour);
    // The date list shows a sample of the current time in each form.
    m_date = new QComboBox(this);
    m_date->addItem(OverlaySheetText("ids_overlaydatenone"));
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale;
    const std::pair<const char*, QString> dates[] = {
        {"ids_overlaydateshort", locale.toString(now.date(), QLocale::ShortFormat)},
        {"ids_overlaydatelong", locale.toString(now.date(), QLocale::LongFormat)},
        {"ids_overlaydate1", now.toString(QStringLiteral("yy-MM-dd"))}};
    // Entries 1 to 3 follow the stored date types short, long and year-month-day, after entry 0
    // for no date. All four texts go into a single arg call, so a percent sign in one of them is
    // not taken for a placeholder.
    for (const auto& [key, date] : dates)
        m_date->addItem(QStringLiteral("%1 (%2: %3 %4)")
                            .arg(OverlaySheetText(key), OverlaySheetText("ids_sample"), date,
                                 now.toString(QStringLiteral("HH:mm:ss"))));
    m_date->setCurrentIndex(std::clamp(r.dateType, 0, 3));
    m_dateColour = new CColourButton(0x00FF00, this);
    m_dateColour->setColour(r.dateColour);
    m_showClarity = new QCheckBox(OverlaySheetText("ids_show"), this);
    m_showClarity->setChecked(r.showClarity != 0);
    m_clarityColour = new CColourButton(0xFF0000, this);
    m_clarityColour->setColour(r.clarityColour);

    // One row a setting: the setting's name, then its controls.
    const auto row = [this](std::initializer_list<QWidget*> widgets) {
        auto* line = new QHBoxLayout;
        // A combo box takes the spare width of its row. In a row without one, the stretch at the
        // end takes it and keeps the check box and colour button together on the left.
        for (QWidget* w : widgets)
            line->addWidget(w, qobject_cast<QComboBox*>(w) ? 1 : 0);
        line->addStretch();
        return line;
    };
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Position:"), m_position);
    form->addRow(QStringLiteral("Font Size:"), m_fontSize);
    form->addRow(QStringLiteral("Font Weight:"), m_weight);
    form->addRow(QStringLiteral("Background:"), m_background);
    if (!astronomy) {
        form->addRow(QStringLiteral("Scale:"), row({m_showScale, m_scaleSize, m_scaleColour}));
    } else {
        // The scale controls are children of the page even when no row holds them, so unless
        // hidden they would be drawn over its top left corner. They still have to exist, because
        // the follow lambda below uses them.
        m_showScale->hide();
        m_scaleSize->hide();
        m_scaleColour->hide();
    }
    form->addRow(QStringLiteral("Magnification:"), m_showMagnification);
    form->addRow(QStringLiteral("Date:"), row({m_date, m_dateColour}));
    form->addRow(QStringLiteral("Clarity Factor:"), row({m_showClarity, m_clarityColour}));
    // Settings that have no effect are disabled: the scale's size and colour while the scale is
    // off, the date colour while entry 0 is chosen, and the clarity colour while clarity is off.
    auto follow = [this] {
        m_scaleSize->setEnabled(m_showScale->isChecked());
        m_scaleColour->setEnabled(m_showScale->isChecked());
        m_dateColour->setEnabled(m_date->currentIndex() > 0);
        m_clarityColour->setEnabled(m_showClarity->isChecked());
    };
    connect(m_showScale, &QCheckBox::toggled, this, follow);
    connect(m_showClarity, &QCheckBox::toggled, this, follow);
    connect(m_date, &QComboBox::currentIndexChanged, this, follow);
    // The stored values were set before the connections were made, so the first state is worked
    // out here.
    follow();
    // Any change enables the preferences sheet's Apply.
    for (QComboBox* list : findChildren<QComboBox*>())
        connect(list, &QComboBox::currentIndexChanged, this, [this] { SetModified(); });
    for (QCheckBox* box : findChildren<QCheckBox*>())
        connect(box, &QCheckBox::toggled, this, [this] { SetModified(); });
}

MarkerTextSettings CMarkerTxtPage::Apply()
{
    MarkerTextSettings r{};
    // The record is read afresh, so fields this page does not write keep the library's present
    // values.
    marker_get_txt(&r);
    r.position = TextPositionFromSelection(m_position->currentIndex());
    // The second argument is the last index of the list: seven size names give 6, three
    // backgrounds or weights 2, and four date entries 3.
    r.fontSize = ClampSelection(m_fontSize->currentIndex(), 6);
    r.background = ClampSelection(m_background->currentIndex(), 2);
    r.fontWeight = ClampSelection(m_weight->currentIndex(), 2);
    r.dateType = ClampSelection(m_date->currentIndex(), 3);
    r.dateColour = m_dateColour->colour();
    r.clarityColour = m_clarityColour->colour();
    if (m_astronomy) {
        // In astronomy mode the scale is switched off in the record, but its colour and size are
        // left alone and are still there when the page is next used without that mode.
        r.showScale = 0;
    } else {
        r.scaleColour = m_scaleColour->colour();
        r.showScale = m_showScale->isChecked() ? 1 : 0;
        r.scaleSize = ClampSelection(m_scaleSize->currentIndex(), 6);
    }
    r.showClarity = m_showClarity->isChecked() ? 1 : 0;
    r.showMagnification = m_showMagnification->isChecked() ? 1 : 0;
    marker_set_txt(&r);
    return r;
}

// The preferences page and the overlay sheet's OK both store the text settings through here. When
// the number boxes refuse, it returns before the record is written and no message is posted.
bool CMarkerTxtPage::OnApply()
{
    if (!CommitWholeNumberBoxes(this))
        return false;
    Apply();
    // Posted after the record is written, because the receiver handles the message later from its
    // queue. The value 2 goes with the text record; the sheet posts 1 after the marker geometry.
    PostMessage(TheViewServices().mainFrame, OverlayChangedMessage, 2, 0);
    return true;
}

void RegisterMarkerTxtPage()
{
    RegisterPreferencesPage("CMarkerTxtPage", [](const PreferencesContext& context) {
        return new CMarkerTxtPage(context.astro, nullptr);
    });
}

CVideoOverlaySheet::CVideoOverlaySheet(bool astronomy, QWidget* parent)
    : QDialog(parent), m_pages(new QListWidget(this)), m_stack(new QStackedWidget(this)),
      m_txt(new CMarkerTxtPage(astronomy, this)), m_geo(new CMarkerGeoPage(this))
{
    setWindowTitle(OverlaySheetText("ids_videooverlay"));
    // The row number is used directly as the index into the stack, so captions and pages must be
    // added in the same order: text first, then geometry.
    m_pages->addItem(OverlaySheetText(astronomy ? "ids_video" : "ids_markertxt"));
    m_pages->addItem(OverlaySheetText("ids_markergeo"));
    m_stack->addWidget(m_txt);
    m_stack->addWidget(m_geo);
    // The list is as wide as its longer caption, at least 64 and at most 256 pixels (96 dpi).
    const QFontMetrics fm(font());
    const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    int c = 64;
    for (int i = 0; i < m_pages->count(); ++i)
        c = std::max(c, fm.horizontalAdvance(m_pages->item(i)->text()));
    // At 96 dpi the cap is 256 pixels and the list becomes at most 256 + 8 + 20 = 284 wide; at 144
    // dpi the cap is 384 and the widest list 384 + 12 + 20 = 416.
    c = std::min(c, 256 * dpi / 96);
    m_pages->setFixedWidth(c + 8 * dpi / 96 + 20);
    connect(m_pages, &QListWidget::currentRowChanged, m_stack, &QStackedWidget::setCurrentIndex);
    m_pages->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CVideoOverlaySheet::accept);
    // Cancel needs no undoing: the pages change the library's records only in their Apply methods,
    // which the sheet calls from accept.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(m_pages);
    row->addWidget(m_stack, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

// Both pages are built and filled together with the sheet, so OK applies the two of them whichever
// one is in front.
void CVideoOverlaySheet::accept()
{
    m_txt->OnApply();
    m_geo->Apply();
    PostMessage(TheViewServices().mainFrame, OverlayChangedMessage, 1, 0);
    QDialog::accept();
}
