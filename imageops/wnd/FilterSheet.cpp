// The filter sheet: pages, Apply with its undo steps, the sheet's own Undo.
#include "imageops/wnd/FilterSheet.h"

#include "imageops/ImageOpsHooks.h"
#include "imageops/ImageOpsKey.h"
#include "imageops/wnd/FilterPages.h"
#include "imageops/wnd/FilterPreviewBox.h"
#include "imageops/wnd/KerPage.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogLayout.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Runs the active page's filter on the view's image and counts the results so that they can be
// taken back. Apply has the page accept its values through OnKillActive, filters a copy, swaps it
// into the target slot, then redraws, pushes an undo step and refreshes the previews. OnUndo drops
// the newest step and refreshes in the same way. m_active guides both tab switching and Apply,
// m_modified keeps an unchanged page from being filtered twice, and m_closed lets the pages be
// closed once, whichever way the dialog ends.
constexpr int UndoCommandId = 8192;

} // namespace

CFilterSheet::CFilterSheet(const QString& caption, PreviewTarget target, QWidget* parent)
    : QDialog(parent), m_target(std::move(target))
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    // Array position and tab index must agree, since OnTabChanged uses the index to find the page.
    m_pages = {new CEnhancePage(*this, m_tabs), new CEdgePage(*this, m_tabs),
               new CMorPage(*this, m_tabs), new CKerPage(*this, m_tabs)};
    for (CFilterPage* p : m_pages)
        m_tabs->addTab(p, p->caption());
    layout->addWidget(m_tabs, 1);

    auto* row = new QHBoxLayout;
    m_undo = new QPushButton(i18n_string(QStringLiteral("ids_pdundo")), this);
    SetControlId(m_undo, UndoCommandId);
    m_undo->setEnabled(false);
    row->addWidget(m_undo);
    row->addStretch(1);
    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_apply = buttons->button(QDialogButtonBox::Apply);
    SetControlId(m_ok, IDOK);
    m_ok->setAutoDefault(false);
    row->addWidget(buttons);
    layout->addLayout(row);
    connect(buttons, &QDialogButtonBox::accepted, this, &CFilterSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFilterSheet::reject);
    connect(m_apply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(m_undo, &QPushButton::clicked, this, [this] { OnUndo(); });
    // Apply is enabled from the start.
    m_apply->setEnabled(true);

    // The sheet opens on the page used last.
    m_active = StartPage(ImageOpsKey());
    // Set before the signal is connected, so opening the sheet does not count as leaving a page;
    // OnSetActive is then called by hand.
    m_tabs->setCurrentIndex(m_active);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int i) { OnTabChanged(i); });
    m_pages[size_t(m_active)]->OnSetActive();
}

CFilterSheet::~CFilterSheet()
{
    // The pages are child widgets and still exist here; Qt deletes them later, in the base
    // destructor.
    ClosePages();
}

const PackedDib* CFilterSheet::image() const
{
    // Read through the slot each time, because Apply replaces the image; a pointer kept across an
    // Apply would dangle.
    return m_target.slot ? m_target.slot->get() : nullptr;
}

void CFilterSheet::SetModified()
{
    m_modified = true;
    m_apply->setEnabled(true);
}

void CFilterSheet::SelectPage(int index)
{
    m_tabs->setCurrentIndex(index);
}

void CFilterSheet::OnTabChanged(int index)
{
    if (index == m_active || index < 0)
        return;
    if (!m_pages[size_t(m_active)]->OnKillActive()) {
        // A value out of range keeps the page it is on.
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(m_active);
        return;
    }
    m_active = index;
    m_pages[size_t(index)]->OnSetActive();
}

bool CFilterSheet::Apply()
{
    CFilterPage* page = m_pages[size_t(m_active)];
    if (!page->OnKillActive())
        return false;
    // Once per change: an Apply followed by OK runs the filter once.
    if (!m_modified)
        return true;
    // Cleared before the filter runs, so a filter that changes nothing is not run again until
    // SetModified.
    m_modified = false;
    m_apply->setEnabled(false);
    if (!m_target.slot || !*m_target.slot)
        return true;
    // Other depths return true without filtering, since false is kept for rejected values and
    // would stop OK from closing the sheet.
    const int bits = (*m_target.slot)->header.biBitCount;
    if (bits != 8 && bits != 24)
        return true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // On a copy: a filter that fails half way never leaves a half-filtered image.
    PackedDibPtr copy = CopyDib(m_target.slot->get());
    const int done = copy ? page->ApplyFilter(copy.get()) : 0;
    QApplication::restoreOverrideCursor();
    if (!done)
        return true; // nothing changed: no step, no redraw
    *m_target.slot = std::move(copy);
    if (m_target.refresh)
        m_target.refresh();
    // Pushed after the swap, so the hook receives the filtered image.
    const UndoHooks& hooks = TheUndoHooks();
    if (hooks.push)
        hooks.push(m_target.view, page->undoLabel(), m_target.slot->get());
    ++m_applied;
    m_undo->setEnabled(m_applied != 0);
    for (CFilterPage* p : m_pages)
        if (p->previewBox())
            p->previewBox()->Invalidate();
    return true;
}

void CFilterSheet::OnUndo()
{
    if (m_applied == 0)
        return;
    // The sheet does not put the old image back itself. The drop hook runs before the redraw and
    // the previews, so that they read the slot as the hook leaves it.
    const UndoHooks& hooks = TheUndoHooks();
    if (hooks.drop)
        hooks.drop(m_target.view);
    --m_applied;
    m_undo->setEnabled(m_applied != 0);
    if (m_target.refresh)
        m_target.refresh();
    for (CFilterPage* p : m_pages)
        if (p->previewBox())
            p->previewBox()->Invalidate();
}

void CFilterSheet::ClosePages()
{
    if (m_closed)
        return;
    m_closed = true;
    for (CFilterPage* p : m_pages)
        p->OnClose();
}

void CFilterSheet::accept()
{
    if (!Apply())
        return;
    ClosePages();
    QDialog::accept();
}

void CFilterSheet::reject()
{
    // Filters already applied are not undone here.
    ClosePages();
    QDialog::reject();
}
