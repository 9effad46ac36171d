// The contact sheet and its page drawing.
#include "multiimage/wnd/MosaicSheet.h"

#include "image/DibQImage.h"
#include "platform/i18n/I18n.h"
#include "platform/win/WindowMessages.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/WholeNumberSpinBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

// Lets the user arrange chosen images as contact sheet pages, draws the pages and posts them to
// the main frame. The controls report to changed(), which copies the fields into the settings and
// marks the sheet as dirty; syncPageSize() and setAutoGrid() first fill in the fields that follow
// from other choices. Apply() checks the layout, has RenderMosaicPages() draw it and posts the
// result. The settings live in a function-local static, made on the first call and shared by the
// sheets opened later in the same run, which start from them.
MosaicSettings& TheMosaicSettings()
{
    static MosaicSettings settings;
    return settings;
}

// Draws the images page by page in the order chosen. It stops at the first page that can't be
// allocated or converted and returns the pages finished so far, so the result may be shorter than
// the layout, or empty.
std::vector<PackedDibPtr> RenderMosaicPages(const std::vector<PickImage>& chosen,
                                            const MosaicPageSpec& spec, const QFont& font,
                                            const MosaicSettings& settings)
{
    std::vector<PackedDibPtr> pages;
    const auto layout = LayoutMosaicPages(spec, int(chosen.size()));
    const QFontMetrics metrics(font);
    const int nameHeight = metrics.height();
    // Runs on across the pages, so page 2 continues where page 1 stopped. This relies on the
    // layout having no more cells in total than there are chosen images.
    size_t next = 0;
    for (size_t p = 0; p < layout.size(); ++p) {
        QImage page(spec.width, spec.height, QImage::Format_RGB888);
        if (page.isNull())
            break;
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, spec.width, metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                         settings.title);
        for (const MosaicRect& cell : layout[p]) {
            const PickImage& entry = chosen[next++];
            MosaicRect area = cell;
            // The name takes a strip at the foot of the cell. With a cell from 100 to 300 and a
            // text height of 20, the picture gets 100 to 280 and the name 280 to 300.
            area.bottom -= nameHeight;
            const QImage picture = DibToQImage(entry.image);
            // A picture that can't be converted leaves its space blank, but the name is still
            // drawn and the following images keep their cells.
            if (!picture.isNull()) {
                const MosaicRect fit = FitIntoCell(picture.width(), picture.height(), area);
                painter.drawImage(QRect(fit.left, fit.top, fit.width(), fit.height()), picture);
            }
            painter.drawText(QRect(cell.left, cell.bottom - nameHeight, cell.width(), nameHeight),
                             Qt::AlignHCenter | Qt::AlignBottom, entry.name);
        }
        const QString number = QStringLiteral("Pg.   %1/%2").arg(p + 1).arg(layout.size());
        painter.drawText(QRect(0, 0, spec.width, spec.height), Qt::AlignRight | Qt::AlignBottom,
                         number);
        painter.drawText(QRect(0, 0, spec.width, spec.height), Qt::AlignHCenter | Qt::AlignBottom,
                         settings.footer);
        // Painting has to be finished before the page's pixels are read for the conversion.
        painter.end();
        PackedDibPtr dib = QImageToDib(page, 24);
        if (!dib)
            break;
        pages.push_back(std::move(dib));
    }
    return pages;
}

CMosaicSheet::CMosaicSheet(std::vector<PickImage> sources, WindowHandle mainFrame, QWidget* parent)
    : QDialog(parent), m_mainFrame(mainFrame)
{
    MosaicSettings& s = TheMosaicSettings();
    // The last page size stands in as the printer size until a page setup supplies one. The
    // printer option starts checked, so syncPageSize() puts these numbers back into the width and
    // height boxes.
    m_printerWidth = s.pageWidth;
    m_printerHeight = s.pageHeight;
    setWindowTitle(i18n_string(QStringLiteral("ids_mosaicimages")));
    m_font = QApplication::font("QMenu");
    m_font.setPixelSize(16);
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    layout->addWidget(tabs);

    ImagePickLists::Rules rules;
    rules.dedupe = false; // an image may stand on the sheet twice
    m_lists = new ImagePickLists(std::move(sources), rules, this);
    tabs->addTab(m_lists, i18n_string(QStringLiteral("ids_mosaicimage")));

    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    const auto spin = [&](int id, int low, int high, int value) {
        auto* box = new WholeNumberSpinBox(page);
        box->setRange(low, high);
        box->setValue(value);
        SetControlId(box, id);
        return box;
    };
    m_title = new QLineEdit(s.title, page);
    SetControlId(m_title, 1513);
    m_footer = new QLineEdit(s.footer, page);
    SetControlId(m_footer, 1514);
    m_rows = spin(1502, 1, 100000, 1);
    m_columns = spin(1503, 1, 100000, 1);
    m_auto = new QCheckBox(QStringLiteral("Auto"), page);
    SetControlId(m_auto, 1504);
    m_auto->setChecked(true);
    m_rowSpacing = spin(1515, 0, 10000, s.rowSpacing);
    m_columnSpacing = spin(1516, 0, 10000, s.columnSpacing);
    m_width = spin(1505, 1, 30000, s.pageWidth);
    m_height = spin(1506, 1, 30000, s.pageHeight);
    m_defaultSize = new QRadioButton(QStringLiteral("Default size"), page);
    SetControlId(m_defaultSize, 1507);
    m_printerSize = new QRadioButton(QStringLiteral("Use printer's size"), page);
    SetControlId(m_printerSize, 1508);
    m_printerSize->setChecked(true);
    m_pageSetup = new QPushButton(QStringLiteral("Change..."), page);
    SetControlId(m_pageSetup, 1509);
    // Paper sizes are shown in thousandths of an inch, the unit pageSetup delivers: this is 8.267
    // by 11.692 inches.
    m_paperText = new QLabel(QStringLiteral("8267 x 11692"), page);
    SetControlId(m_paperText, 1510);
    m_quarter = new QCheckBox(QStringLiteral("Use 1/4 Size"), page);
    SetControlId(m_quarter, 1511);
    m_quarter->setChecked(true);
    auto* fontButton = new QPushButton(QStringLiteral("Font..."), page);
    SetControlId(fontButton, 1074);
    m_fontText = new QLabel(page);
    SetControlId(m_fontText, 1512);
    int row = 0;
    const auto add = [&](const char* label, QWidget* a, QWidget* b = nullptr) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), page), row, 0);
        grid->addWidget(a, row, 1);
        if (b)
            grid->addWidget(b, row, 2);
        ++row;
    };
    add("Title", m_title);
    add("Footer", m_footer);
    add("Rows", m_rows, m_auto);
    add("Columns", m_columns);
    add("Row spacing", m_rowSpacing);
    add("Col spacing", m_columnSpacing);
    grid->addWidget(m_defaultSize, row, 0);
    grid->addWidget(m_printerSize, row, 1);
    grid->addWidget(m_quarter, row++, 2);
    grid->addWidget(m_pageSetup, row, 1);
    grid->addWidget(m_paperText, row++, 2);
    add("Width", m_width);
    add("Height", m_height);
    add("Font", fontButton, m_fontText);
    tabs->addTab(page, i18n_string(QStringLiteral("ids_mosaicpar")));
    m_fontText->setText(QStringLiteral("%1  %2").arg(m_font.family()).arg(m_font.pixelSize()));

    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    m_apply = buttons->button(QDialogButtonBox::Apply);
    m_apply->setEnabled(false);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Apply())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, [this] { Apply(); });

    m_lists->setOnChange([this] {
        // With Auto off the user's grid is kept while images are chosen; an emptied list resets it
        // to 1 by 1 in either case.
        if (m_auto->isChecked() || m_lists->chosen().empty())
            setAutoGrid();
        changed();
    });
    for (QSpinBox* box : {m_rows, m_columns, m_rowSpacing, m_columnSpacing, m_width, m_height})
        connect(box, &QSpinBox::valueChanged, this, [this] { changed(); });
    for (QLineEdit* edit : {m_title, m_footer})
        connect(edit, &QLineEdit::textChanged, this, [this] { changed(); });
    connect(m_auto, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            setAutoGrid();
        changed();
    });
    // The two size buttons exclude each other within their parent, so this one signal covers a
    // switch in both directions. Leaving the default size brings back the printer size through
    // syncPageSize().
    connect(m_defaultSize, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            m_width->setValue(1024);
            m_height->setValue(1280);
        }
        syncPageSize();
    });
    // The stored printer size belongs to the current state of this box, so a toggle has to scale
    // it. The factor applies to each side: 2480 by 3508 becomes 620 by 877, and turning the box
    // off gives 2480 by 3508 again.
    connect(m_quarter, &QCheckBox::toggled, this, [this](bool on) {
        // Turning it off shows the whole printer page, turning it on a quarter of it.
        if (on) {
            m_printerWidth /= 4;
            m_printerHeight /= 4;
        } else {
            m_printerWidth *= 4;
            m_printerHeight *= 4;
        }
        syncPageSize();
    });
    // The click handler below calls this through the member, so another callable can take the
    // dialog's place. It must return false to cancel, which leaves the page size untouched.
    pageSetup = [this](int& paperWidth, int& paperHeight, int& dpiX, int& dpiY) {
        QPrinter printer(QPrinter::HighResolution);
        QPageSetupDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // This is the whole sheet including its margins, in inches; a width of 8.5 becomes 8500.
        const QRectF paper = printer.pageLayout().fullRect(QPageLayout::Inch);
        paperWidth = int(std::lround(paper.width() * 1000));
        paperHeight = int(std::lround(paper.height() * 1000));
        dpiX = dpiY = printer.resolution();
        return true;
    };
    connect(m_pageSetup, &QPushButton::clicked, this, [this] {
        int paperWidth = 0, paperHeight = 0, dpiX = 0, dpiY = 0;
        if (!pageSetup || !pageSetup(paperWidth, paperHeight, dpiX, dpiY))
            return;
        // The state of the quarter box goes into the conversion because the stored size has to
        // match it; the toggle handler scales from there.
        const MosaicPageSize size = MosaicPrinterPageSize(paperWidth, paperHeight, dpiX, dpiY,
                                                          m_quarter->isChecked());
        m_printerWidth = size.width;
        m_printerHeight = size.height;
        m_paperText->setText(QStringLiteral("%1 x %2").arg(paperWidth).arg(paperHeight));
        syncPageSize();
    });
    connect(fontButton, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, m_font, this);
        if (!ok)
            return;
        m_font = chosen;
        // A font set in points has a pixel size of -1. Its point size is then shown, rounded up:
        // 10.5 reads as 11.
        const int size =
            m_font.pixelSize() > 0 ? m_font.pixelSize() : int(std::ceil(m_font.pointSizeF()));
        m_fontText->setText(QStringLiteral("%1  %2").arg(m_font.family()).arg(size));
        changed();
    });
    // These calls end in or trigger changed(), which reads the fields and the Apply button, so
    // they have to wait until the controls exist. The earlier setChecked() calls came before the
    // connections and updated nothing.
    syncPageSize();
    setAutoGrid();
    m_dirty = false;
    i18n_dialog(this, QStringLiteral("IDD_PROPPAGE_MOSAICSET"));
}

void CMosaicSheet::syncPageSize()
{
    const bool printer = m_printerSize->isChecked();
    m_width->setEnabled(!printer);
    m_height->setEnabled(!printer);
    m_quarter->setEnabled(printer);
    m_pageSetup->setEnabled(printer);
    if (printer) {
        // Quartering a side below 4 gives 0, so the value is raised to 1, the lowest the box
        // takes.
        m_width->setValue(std::max(1, m_printerWidth));
        m_height->setValue(std::max(1, m_printerHeight));
    }
    changed();
}

void CMosaicSheet::setAutoGrid()
{
    const MosaicGrid grid = AutoMosaicGrid(int(m_lists->chosen().size()));
    m_syncing = true;
    m_rows->setValue(m_lists->chosen().empty() ? 1 : grid.rows);
    m_columns->setValue(m_lists->chosen().empty() ? 1 : grid.columns);
    m_syncing = false;
    m_rows->setEnabled(!m_auto->isChecked());
    m_columns->setEnabled(!m_auto->isChecked());
}

// Stores the fields in the shared settings at once, not on Apply, so Cancel does not take edits
// back. The grid, the Auto state and the font are not among them. Without a chosen image the sheet
// does not become dirty, and Apply stays disabled.
void CMosaicSheet::changed()
{
    m_rows->setEnabled(!m_auto->isChecked());
    m_columns->setEnabled(!m_auto->isChecked());
    MosaicSettings& s = TheMosaicSettings();
    s.title = m_title->text();
    s.footer = m_footer->text();
    s.rowSpacing = m_rowSpacing->value();
    s.columnSpacing = m_columnSpacing->value();
    s.pageWidth = m_width->value();
    s.pageHeight = m_height->value();
    m_dirty = !m_lists->chosen().empty();
    m_apply->setEnabled(m_dirty);
}

MosaicPageSpec CMosaicSheet::pageSpec() const
{
    MosaicPageSpec spec;
    spec.width = m_width->value();
    spec.height = m_height->value();
    spec.rowSpacing = m_rowSpacing->value();
    spec.columnSpacing = m_columnSpacing->value();
    spec.titleHeight = QFontMetrics(m_font).height();
    spec.automatic = m_auto->isChecked();
    spec.grid = {m_columns->value(), m_rows->value()};
    return spec;
}

bool CMosaicSheet::Apply()
{
    // Comes before the dirty test and the layout, which must see the committed numbers. A refusal
    // returns false and so keeps the dialog open on OK.
    if (!CommitWholeNumberBoxes(this))
        return false;
    // Nothing new to draw counts as success: OK right after Apply closes the dialog without
    // posting the same pages twice.
    if (!m_dirty || m_lists->chosen().empty())
        return true;
    const MosaicPageSpec spec = pageSpec();
    MosaicGrid used;
    // A first layout pass without drawing. It reports the grid that really fits in used, and an
    // empty result ends the attempt before a page is allocated.
    if (LayoutMosaicPages(spec, int(m_lists->chosen().size()), &used).empty())
        return false;
    if (!spec.automatic && (used.rows != spec.grid.rows || used.columns != spec.grid.columns)) {
        // The page holds no more cells of at least one pixel: the grid is cut back to it.
        m_rows->setValue(used.rows);
        m_columns->setValue(used.columns);
    }
    // The specification is built afresh, since the grid boxes may just have been cut back.
    std::vector<PackedDibPtr> pages =
        RenderMosaicPages(m_lists->chosen(), pageSpec(), m_font, TheMosaicSettings());
    const bool complete = !pages.empty();
    // Ownership of a page moves into its message block. The messages are queued, so the main frame
    // handles them after this call and the pages must not depend on the dialog.
    for (PackedDibPtr& page : pages)
        PostMessage(m_mainFrame, 1141, 0, MakeMessageBlock<PackedDibPtr>(std::move(page)));
    // Has to come after the grid correction, whose setValue() calls run changed() and mark the
    // sheet as dirty again.
    m_dirty = false;
    m_apply->setEnabled(false);
    return complete;
}
