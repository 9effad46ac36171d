// The kernel editor and its fill dialog.
#include "imageops/wnd/KerStructDlg.h"

#include "imageops/wnd/NumberBox.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"
#include "ui/widgets/FieldRefusal.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The band that holds the cell boxes; it frames the anchor cell.
class CellBand : public QWidget {
public:
    explicit CellBand(QWidget* parent) : QWidget(parent) {}
    // Asked anew at each paint, so the frame follows what the anchor boxes say at that moment.
    // When it is not set or returns null, no frame is drawn.
    std::function<QWidget*()> anchor;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QWidget* cell = anchor ? anchor() : nullptr;
        if (!cell)
            return;
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        // The cells are children of the band, so their geometry is already in its coordinates. The
        // frame must lie outside the cell, because a child is painted over its parent.
        const QRect r = cell->geometry().adjusted(-3, -2, 3, 2);
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size. A 40 x 20
        // cell gives r as 46 x 24; drawing 45 x 23 covers exactly that.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    }
};

bool StructMessage(QWidget* parent, const char* key, MsgIcon icon = MsgIcon::Exclamation)
{
    return ShowDialogMessage(parent, icon, i18n_string(QString::fromLatin1(key)));
}

// The fallback stands in for text that is not a whole number and for values outside 32 bits, such
// as 3000000000. Callers choose it to suit: -1 for an anchor means no cell, 0 for a size means no
// grid.
int32_t TextValue(const QLineEdit* edit, int32_t fallback)
{
    const std::optional<int64_t> v = ParseWholeNumber(edit->text());
    return v && *v >= INT32_MIN && *v <= INT32_MAX ? int32_t(*v) : fallback;
}

} // namespace

// Builds the controls, fills them from the kernel, records the opening name and cells, and
// attaches the size and anchor handlers last, so that they cannot run on a half-built dialog. The
// list is held by reference and must outlive the dialog.
CKerStructDlg::CKerStructDlg(const OwnedKernel* kernel, bool structuring, const KernelList& list,
                             QWidget* parent)
    : QDialog(parent), m_list(list), m_structuring(structuring)
{
    setWindowTitle(QStringLiteral("Edit Kernel"));
    resize(440, 430);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    m_name = new QLineEdit(this);
    m_name->setMaxLength(MaxKernelNameLength);
    top->addWidget(new QLabel(QStringLiteral("Name"), this), 0, 0);
    top->addWidget(m_name, 0, 1, 1, 4);
    m_width = new CNumberBox(1, MaxKernelSide, this);
    m_height = new CNumberBox(1, MaxKernelSide, this);
    m_fill = new QPushButton(QStringLiteral("Fill"), this);
    top->addWidget(new QLabel(QStringLiteral("Kernel Size"), this), 1, 0);
    top->addWidget(m_width, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("X"), this), 1, 2);
    top->addWidget(m_height, 1, 3);
    top->addWidget(m_fill, 1, 4);
    layout->addLayout(top);
    auto* band = new CellBand(this);
    band->anchor = [this] { return AnchorCell(); };
    band->setMinimumHeight(230);
    m_band = band;
    layout->addWidget(m_band, 1);
    auto* bottom = new QHBoxLayout;
    // This range fits a 3 x 3 grid; BuildCellGrid sets it anew for each grid size.
    m_anchorX = new CNumberBox(0, 2, this);
    m_anchorY = new CNumberBox(0, 2, this);
    m_bias = new CNumberBox(-255, 255, this);
    bottom->addWidget(new QLabel(QStringLiteral("X Offset"), this));
    bottom->addWidget(m_anchorX);
    bottom->addWidget(new QLabel(QStringLiteral("Y Offset"), this));
    bottom->addWidget(m_anchorY);
    auto* boostLabel = new QLabel(QStringLiteral("Boost"), this);
    bottom->addWidget(boostLabel);
    bottom->addWidget(m_bias);
    bottom->addStretch(1);
    layout->addLayout(bottom);
    // The bias passes through unchanged; it is never shown.
    boostLabel->hide();
    m_bias->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    SetControlId(buttons->button(QDialogButtonBox::Ok), IDOK);
    connect(buttons, &QDialogButtonBox::accepted, this, &CKerStructDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    i18n_dialog(this, QStringLiteral("IDD_KERSTRUCT"));

    const int32_t w = kernel ? kernel->width() : 3, h = kernel ? kernel->height() : 3;
    m_name->setText(kernel ? kernel->displayName() : QString());
    m_width->SetValue(w);
    m_height->SetValue(h);
    m_anchorX->SetValue(kernel ? kernel->anchorX() : 1);
    m_anchorY->SetValue(kernel ? kernel->anchorY() : 1);
    m_bias->SetValue(kernel ? kernel->bias() : 0);
    // The grid is held within MaxKernelSide, while the size boxes were given the kernel's own
    // figures. A new kernel passes no texts, so its nine cells start as 0.
    BuildCellGrid(std::clamp(w, 0, MaxKernelSide), std::clamp(h, 0, MaxKernelSide),
                  kernel ? CellTextsOfKernel(*kernel, std::clamp(w, 0, MaxKernelSide),
                                             std::clamp(h, 0, MaxKernelSide), structuring)
                         : QStringList());
    // Read back from the controls, not from the kernel, so that accept compares like with like.
    m_openedName = m_name->text();
    for (QLineEdit* c : m_cells)
        m_openedCells << c->text();

    m_width->onFocusOut = [this] { OnSizeKillFocus(); };
    m_height->onFocusOut = [this] { OnSizeKillFocus(); };
    m_width->onSpin = [this] { OnSpin(true); };
    m_height->onSpin = [this] { OnSpin(true); };
    m_anchorX->onSpin = [this] { OnSpin(false); };
    m_anchorY->onSpin = [this] { OnSpin(false); };
    connect(m_fill, &QPushButton::clicked, this, [this] { OnFill(); });
}

// Replaces all cells; texts typed before are lost unless passed in values. Cells run row by row,
// and missing values become 0. m_cells and the grid sizes must change together, because AnchorCell
// computes its index from them.
void CKerStructDlg::BuildCellGrid(int32_t width, int32_t height, const QStringList& values)
{
    for (QLineEdit* c : m_cells)
        delete c;
    m_cells.clear();
    m_gridWidth = std::max(width, 0);
    m_gridHeight = std::max(height, 0);
    // The last valid anchor is one less than the side: width 5 allows 0 to 4. A width of 0 gives
    // the range 0 to 0 instead of ending at -1.
    m_anchorX->SetRange(0, std::max(m_gridWidth - 1, 0));
    m_anchorY->SetRange(0, std::max(m_gridHeight - 1, 0));
    for (int32_t i = 0; i < m_gridWidth * m_gridHeight; ++i) {
        auto* cell = new QLineEdit(m_band);
        cell->setFrame(true);
        cell->setAlignment(Qt::AlignCenter);
        cell->setText(i < values.size() ? values[i] : QStringLiteral("0"));
        // A child added to a parent that is already visible stays hidden until it is shown.
        cell->show();
        m_cells.push_back(cell);
    }
    LayoutCells();
}

void CKerStructDlg::LayoutCells()
{
    const std::vector<QRect> rects =
        CellGridRects(m_band->width(), 0, m_band->height(), m_gridWidth, m_gridHeight);
    for (size_t i = 0; i < m_cells.size() && i < rects.size(); ++i)
        m_cells[i]->setGeometry(rects[i]);
    // The anchor frame is painted by the band, so it must be redrawn when the cells move.
    m_band->update();
}

QLineEdit* CKerStructDlg::AnchorCell() const
{
    const int32_t ax = TextValue(m_anchorX->edit(), -1), ay = TextValue(m_anchorY->edit(), -1);
    if (ax < 0 || ay < 0 || ax >= m_gridWidth || ay >= m_gridHeight)
        return nullptr; // no mark for a cell that does not exist
    // Row by row: in a grid 3 wide, anchor X 1 and Y 2 give 2 * 3 + 1 = 7.
    return m_cells[size_t(ay * m_gridWidth + ax)];
}

void CKerStructDlg::OnSizeKillFocus()
{
    // The message box takes the focus from the box the user went on to: that is no leaving of
    // a size box by the user, and it would say the same again.
    if (m_sizeMessageShown)
        return;
    // An empty or unreadable size counts as 0 and gives a grid without cells.
    const int32_t w = TextValue(m_width->edit(), 0), h = TextValue(m_height->edit(), 0);
    if (w > MaxKernelSide || h > MaxKernelSide) {
        // The flag is set only while the message runs its own event loop, where a further loss of
        // focus can arrive.
        m_sizeMessageShown = true;
        StructMessage(this, "ids_pdexceed");
        m_sizeMessageShown = false;
        return;
    }
    BuildCellGrid(w, h, {});
    // Set after the grid is built, since that gives the anchor boxes their new range. The lower
    // limit of 1 gives MiddleAnchor a real side even when the grid is empty.
    m_anchorX->SetValue(MiddleAnchor(std::max(w, 1)));
    m_anchorY->SetValue(MiddleAnchor(std::max(h, 1)));
    m_band->update();
}

// A turned size box rebuilds the grid with zeros and derives the anchor from the present one,
// where leaving the box puts it in the middle. A turned anchor box only moves the frame.
void CKerStructDlg::OnSpin(bool size)
{
    m_modified = true;
    const int32_t w = TextValue(m_width->edit(), m_gridWidth);
    const int32_t h = TextValue(m_height->edit(), m_gridHeight);
    if (size) {
        // Read before BuildCellGrid, which changes the range of both anchor boxes.
        const int32_t ax = TextValue(m_anchorX->edit(), 0), ay = TextValue(m_anchorY->edit(), 0);
        BuildCellGrid(std::clamp(w, 0, MaxKernelSide), std::clamp(h, 0, MaxKernelSide), {});
        m_anchorX->SetValue(AnchorAfterSpin(ax, w));
        m_anchorY->SetValue(AnchorAfterSpin(ay, h));
    }
    m_band->update();
}

void CKerStructDlg::OnFill()
{
    CFillDialog fill(this);
    if (fill.exec() != QDialog::Accepted)
        return;
    // Takes the size from the boxes, which may differ from the grid shown. The clamp also bounds
    // the loop below: a 3 x 3 size with fill value 5 makes nine texts "5".
    const int32_t w = std::clamp(TextValue(m_width->edit(), m_gridWidth), 0, MaxKernelSide);
    const int32_t h = std::clamp(TextValue(m_height->edit(), m_gridHeight), 0, MaxKernelSide);
    QStringList values;
    for (int32_t i = 0; i < w * h; ++i)
        values << QString::number(fill.value());
    BuildCellGrid(w, h, values);
    m_modified = true;
}

// The dialog closes only through QDialog::accept; each earlier return leaves it open with the
// entries kept. The order is number format, draft check, name lookup, overwrite question, and
// storing last.
void CKerStructDlg::accept()
{
    // Read as far as its digits go, a number with a separator or an exponent would be another
    // one ("2,5" a cell of 0): it is refused first.
    std::vector<QLineEdit*> numbers = {m_width->edit(), m_height->edit(), m_anchorX->edit(),
                                       m_anchorY->edit(), m_bias->edit()};
    // The hidden bias box is checked along with the visible ones, as its value goes into the
    // kernel too.
    numbers.insert(numbers.end(), m_cells.begin(), m_cells.end());
    for (QLineEdit* e : numbers)
        if (RefuseNotWholeNumber(this, e, MsgIcon::Exclamation))
            return;
    KernelDraft draft;
    draft.name = m_name->text().trimmed();
    // The typed size and the size of the grid shown both go into the draft, so the check can
    // compare them. The fallbacks are values that cannot pass as a real size or anchor.
    draft.width = TextValue(m_width->edit(), 0);
    draft.height = TextValue(m_height->edit(), 0);
    draft.gridWidth = m_gridWidth;
    draft.gridHeight = m_gridHeight;
    draft.anchorX = TextValue(m_anchorX->edit(), -1);
    draft.anchorY = TextValue(m_anchorY->edit(), -1);
    draft.bias = TextValue(m_bias->edit(), 0);
    for (QLineEdit* c : m_cells)
        draft.cells << c->text();
    switch (CheckKernelDraft(draft)) {
    case KernelStoreError::EmptyName:
        StructMessage(this, "ids_pdmustname");
        return;
    case KernelStoreError::NoSize:
        StructMessage(this, "ids_pdkernelsize");
        return;
    case KernelStoreError::SizeNotTaken:
        StructMessage(this, "ids_pdexceed");
        return;
    case KernelStoreError::NoMember:
        StructMessage(this, "ids_pdinputvalue");
        return;
    case KernelStoreError::AnchorOutside: {
        // Validate is called for its effect on the anchor boxes; the number it yields is not used.
        int32_t v = 0;
        if (!m_anchorX->Validate(this, v) || !m_anchorY->Validate(this, v))
            return;
        return;
    }
    case KernelStoreError::None:
        break;
    }
    QStringList cells;
    for (QLineEdit* c : m_cells)
        cells << c->text();
    // The flag covers spins and fills, the comparisons typed names and cells. Filling with 1 a
    // kernel that was all ones leaves the texts equal, yet the flag still counts it as modified.
    const bool modified = m_modified || m_name->text() != m_openedName || cells != m_openedCells;
    // Looked up by the trimmed name, the one that would be stored. The position holds for the list
    // as it is now, so the caller must use it before changing the list.
    m_replaces = FindKernelByName(m_list, draft.name);
    if (m_replaces >= 0) {
        if (!modified) {
            m_stored.reset(); // the same kernel: nothing to store
            QDialog::accept();
            return;
        }
        if (!AskBeforeLosingData(this, i18n_string(QStringLiteral("ids_pdoverwrite"))))
            return;
    }
    // Also reached without any edit when the name is not in the list; the kernel is then stored as
    // a new one.
    m_stored = KernelOfDraft(draft);
    QDialog::accept();
}

void CKerStructDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The cells are in no layout, so they have to be placed by hand whenever the dialog changes
    // size.
    LayoutCells();
}

CFillDialog::CFillDialog(QWidget* parent) : QDialog(parent), m_box(new CNumberBox(0, 100, this))
{
    setWindowTitle(QStringLiteral("Fill Value"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_box);
    m_box->SetValue(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CFillDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    i18n_dialog(this, QStringLiteral("IDD_FILLDIALOG"));
}

// Validate puts the number into m_value, which value() returns after exec. A refused entry keeps
// the dialog open.
void CFillDialog::accept()
{
    if (!m_box->Validate(this, m_value))
        return;
    QDialog::accept();
}
