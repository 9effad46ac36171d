// The preferences sheet and the registry of its pages.
#include "ui/widgets/PreferencesSheet.h"

#include "platform/i18n/I18n.h"
#include "platform/win/ScreenDpi.h"
#include "ui/widgets/DialogLayout.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <map>
#include <string>

namespace {

// Shared by the registration functions and each sheet. The map sorts by class name, but that order
// is not seen: the pages follow the slot table.
std::map<std::string, PreferencesPageFactory>& Factories()
{
    static std::map<std::string, PreferencesPageFactory> factories;
    return factories;
}

} // namespace

void CPreferencesPage::SetModified(bool modified)
{
    // The flag is stored before the callback runs, because the sheet's updateApply reads
    // IsModified() again from inside it.
    m_modified = modified;
    if (m_changed)
        m_changed();
}

// A second registration under one name replaces the first. A sheet copies the factories it needs
// while it is constructed, so registering or unregistering later does not change one that is
// already open.
void RegisterPreferencesPage(const char* pageClass, PreferencesPageFactory factory)
{
    Factories()[pageClass] = std::move(factory);
}

void UnregisterPreferencesPage(const char* pageClass)
{
    Factories().erase(pageClass);
}

bool IsPreferencesPageRegistered(const char* pageClass)
{
    return Factories().count(pageClass) != 0;
}

CPreferencesSheet::CPreferencesSheet(QWidget* parent, PreferencesContext context, int startPage)
    : QDialog(parent), m_context(std::move(context))
{
    setWindowTitle(i18n_string(QStringLiteral("ids_preferences")));
    int start = 0;
    const auto& table = PreferencesPageSlots(m_context.astro);
    for (size_t i = 0; i < table.size(); ++i) {
        const auto it = Factories().find(table[i].pageClass);
        if (it == Factories().end() || !it->second)
            continue; // that page's subsystem is not in this build
        // startPage counts slots of the full table, while start counts the pages present. With
        // startPage 3 and slot 1 absent, slots 0, 2 and 3 move start to 0, 1 and 2. If the wanted
        // slot is absent, the nearest present one before it is used, or page 0.
        if (int(i) <= startPage)
            start = int(m_slots.size());
        m_slots.push_back(table[i]);
        m_factories.push_back(it->second);
    }
    // m_slots, m_factories, m_pages, the list rows and the stack positions share one index, so a
    // page has to be added to all of them in the same order.
    m_pages.assign(m_slots.size(), nullptr);

    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    m_list = new QListWidget(this);
    m_stack = new QStackedWidget(this);
    const int rowHeight = QFontMetrics(m_list->font()).height() + 12;
    for (const PreferencesPageSlot& s : m_slots) {
        auto* item = new QListWidgetItem(i18n_string(QString::fromLatin1(s.captionKey)), m_list);
        item->setSizeHint(QSize(0, rowHeight));
        m_stack->addWidget(new QWidget(m_stack)); // stands in until the page is made
    }
    // Width: the widest of the edition's seven reference captions.
    int widest = 0;
    const QFontMetrics fm(m_list->font());
    // These captions are measured whether or not their pages are present, so the list keeps its
    // width when some are absent.
    for (const char* key : NavigationWidthCaptionKeys(m_context.astro))
        widest = std::max(widest, fm.horizontalAdvance(i18n_string(QString::fromLatin1(key))));
    m_list->setFixedWidth(PreferencesNavigationWidth(widest));
    // Height: every caption shows; the sheet grows instead of scrolling the list.
    const int needed = int(m_slots.size()) * (fm.height() + 12) + 2 * m_list->frameWidth();
    // Five rows with a font height of 16 need 5 * 28 = 140 pixels plus the frame at top and
    // bottom. The 12 is the padding used in rowHeight and must stay equal to it.
    m_list->setMinimumHeight(needed);
    body->addWidget(m_list);
    body->addWidget(m_stack, 1);
    layout->addLayout(body, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                             QDialogButtonBox::Apply | QDialogButtonBox::Help,
                                         this);
    SetControlId(buttons->button(QDialogButtonBox::Ok), IDOK);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
    m_apply = buttons->button(QDialogButtonBox::Apply);
    SetControlId(m_apply, 12321);
    SetControlId(buttons->button(QDialogButtonBox::Help), 9);
    buttons->button(QDialogButtonBox::Help)->setEnabled(false);
    // Nothing is modified yet; updateApply enables the button once a page reports a change.
    m_apply->setEnabled(false);
    layout->addWidget(buttons);
    // OK goes through the sheet's own accept, which applies the pages first and may keep the sheet
    // open.
    connect(buttons, &QDialogButtonBox::accepted, this, &CPreferencesSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, [this] { ApplyPages(); });
    // setCurrentPage sets the row in turn, which can call back here; its comparison with the
    // current row ends that loop.
    connect(m_list, &QListWidget::currentRowChanged, this,
            [this](int row) { setCurrentPage(row); });

    // Room for the largest of the program's pages.
    resize(std::max(width(), ScaleDpiX(640)), std::max(height(), ScaleDpiY(440)));
    // Done last because it makes the first page, whose change callback may use m_apply at once.
    if (!m_slots.empty())
        setCurrentPage(start);
}

int CPreferencesSheet::pageCount() const
{
    return int(m_slots.size());
}

int CPreferencesSheet::currentPage() const
{
    return m_list->currentRow();
}

bool CPreferencesSheet::pageMade(int index) const
{
    return index >= 0 && size_t(index) < m_pages.size() && m_pages[size_t(index)];
}

// A page is made the first time it is asked for. If its factory returns null, the placeholder
// stays and the next call tries again.
CPreferencesPage* CPreferencesSheet::page(int index)
{
    if (index < 0 || size_t(index) >= m_pages.size())
        return nullptr;
    if (!m_pages[size_t(index)]) {
        CPreferencesPage* made = m_factories[size_t(index)](m_context);
        if (!made)
            return nullptr;
        made->setModifiedChanged([this] { updateApply(); });
        QWidget* placeholder = m_stack->widget(index);
        // The page goes in at the placeholder's index and pushes that one place on; removing the
        // placeholder then puts the later pages back on their own indexes. removeWidget does not
        // delete the widget, so that is done separately.
        m_stack->insertWidget(index, made);
        m_stack->removeWidget(placeholder);
        delete placeholder;
        m_pages[size_t(index)] = made;
    }
    return m_pages[size_t(index)];
}

void CPreferencesSheet::setCurrentPage(int index)
{
    if (index < 0 || index >= pageCount())
        return;
    // Called for its effect, so that the real page is in the stack before that index is shown.
    page(index);
    m_stack->setCurrentIndex(index);
    if (m_list->currentRow() != index)
        m_list->setCurrentRow(index);
}

void CPreferencesSheet::updateApply()
{
    bool any = false;
    for (const CPreferencesPage* p : m_pages)
        any = any || (p && p->IsModified());
    m_apply->setEnabled(any);
}

bool CPreferencesSheet::ApplyPages()
{
    for (size_t i = 0; i < m_pages.size(); ++i) {
        CPreferencesPage* p = m_pages[i];
        if (!p)
            continue; // never shown: nothing to write
        // Pages are applied in list order, and the first refusal stops the run with that page in
        // front. Pages before it are already applied and stay so; those after it are not asked.
        if (!p->OnApply()) {
            setCurrentPage(int(i));
            return false;
        }
        // Clears the flag also for a page whose OnApply does not do so itself.
        p->SetModified(false);
    }
    updateApply();
    return true;
}

void CPreferencesSheet::accept()
{
    // A refused page leaves the sheet open with its edits intact.
    if (ApplyPages())
        QDialog::accept();
}
