// CTriggerSheet: the pages of triggered capture in one modal sheet.
#include "view/wnd/TriggerSheet.h"

#include "platform/i18n/I18n.h"
#include "platform/win/RegistryProfile.h"
#include "view/wnd/TriggerPages.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// The result is 0 or 1 whatever was stored, so the sheet opens on one of its first two pages: a
// stored 3 opens page 1.
int TriggerSheetStartPage(int32_t stored)
{
    return stored < 0 ? 0 : stored >= 2 ? 1 : stored;
}

// The pages keep a reference to the context they are given, so they must be built from m_context,
// not from the parameter, which has been moved from.
CTriggerSheet::CTriggerSheet(TriggerSheetContext context, QWidget* parent)
    : QDialog(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("CTriggerSheet"));
    setWindowTitle(i18n_string(QStringLiteral("ids_options")));
    m_tabs = new QTabWidget(this);
    const auto add = [this](CTriggerPage* page, const char* captionKey, const char* name) {
        page->setObjectName(QString::fromLatin1(name));
        m_pages.push_back(page);
        // addTab makes the tab widget the page's parent and so its owner. m_pages only points to
        // the pages, in tab order, so one index serves both.
        m_tabs->addTab(page, i18n_string(QString::fromLatin1(captionKey)));
    };
    add(new CSequencePage(m_context), "ids_options", "CSequencePage");
    add(new CSequencerPage(m_context), "ids_seqopt", "CSequencerPage");
    // Without IO lines the advanced page moves up from index 3 to 2, so look a page up with pageOf
    // rather than by a fixed index.
    if (m_context.ioCount != 0)
        add(new CIoControlPage(m_context), "ids_ioctrl", "CIoControlPage");
    if (m_context.sequencerSupported)
        add(new CIoAdvancedPage(m_context), "ids_adv", "CIoAdvancedPage");
    m_buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &CTriggerSheet::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &CTriggerSheet::reject);
    connect(m_buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            [this] { ApplyPages(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_buttons);
    // Connected only after the tabs are added: the first addTab already makes tab 0 current, which
    // would initialise that page even when the sheet starts on another.
    connect(m_tabs, &QTabWidget::currentChanged, this, &CTriggerSheet::ShowPage);
    const int32_t stored =
        m_context.profile
            ? m_context.profile->getInt(QStringLiteral("IoControl"), QStringLiteral("Page"), 0)
            : 0;
    const int start = std::min(TriggerSheetStartPage(stored), pageCount() - 1);
    m_tabs->setCurrentIndex(start);
    // setCurrentIndex sends no signal when the index stays the same, as with start 0, so the page
    // is initialised here directly. If the signal did come, the initialised flag makes this call
    // do nothing.
    ShowPage(start);
}

int CTriggerSheet::pageCount() const
{
    return int(m_pages.size());
}

CTriggerPage* CTriggerSheet::page(int index) const
{
    return index >= 0 && index < pageCount() ? m_pages[size_t(index)] : nullptr;
}

CTriggerPage* CTriggerSheet::pageOf(const char* className) const
{
    for (CTriggerPage* p : m_pages)
        if (p->objectName() == QLatin1String(className))
            return p;
    return nullptr;
}

int CTriggerSheet::activePage() const
{
    return m_tabs->currentIndex();
}

void CTriggerSheet::setActivePage(int index)
{
    m_tabs->setCurrentIndex(index);
}

void CTriggerSheet::ShowPage(int index)
{
    // A page reads the camera only when it is first shown.
    CTriggerPage* p = page(index);
    if (p && !p->initialised) {
        // Set before the call, so a page that causes another ShowPage while it fills its controls
        // is not initialised twice.
        p->initialised = true;
        p->OnInitDialog();
    }
}

bool CTriggerSheet::ApplyPages()
{
    for (int i = 0; i < pageCount(); ++i) {
        CTriggerPage* p = m_pages[size_t(i)];
        // The controls of a page never shown were not filled from the settings, so applying them
        // would overwrite stored values.
        if (!p->initialised)
            continue;
        if (!p->OnApply()) {
            // The pages before this one have already been applied and stay so; the refusing page
            // comes to the front for the user to correct.
            m_tabs->setCurrentIndex(i);
            return false;
        }
    }
    // The options and IO pages remember the page the sheet was left on.
    const CTriggerPage* options = pageOf("CSequencePage");
    const CTriggerPage* io = pageOf("CIoControlPage");
    if (m_context.profile && ((options && options->initialised) || (io && io->initialised)))
        m_context.profile->writeInt(QStringLiteral("IoControl"), QStringLiteral("Page"),
                                    activePage());
    return true;
}

void CTriggerSheet::accept()
{
    if (ApplyPages())
        QDialog::accept();
}
