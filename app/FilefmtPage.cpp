/*
 * Shows the browse formats as rows with a check box and hands the ticked states back when the user
 * applies. Rows are created once, in the constructor, from the table hook; after that row order is
 * the only link to the caller's table, because OnApply passes bare flags from top to bottom. The
 * Options button and a double-click both end in ShowFormatOptions, which opens either the FITS
 * dialog or the image library's own. RegisterFilefmtPage installs the factory that builds the page
 * with its hooks.
 */
#include "app/FilefmtPage.h"

#include "platform/i18n/I18n.h"
#include "platform/imgora/Imgora.h"
#include "platform/imgora/ImgoraFormats.h"
#include "platform/win/ScreenDpi.h"
#include "view/wnd/FitsDlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Searches the library's table in order and takes the first match, so ".JPG" and "jpg" give the
// same id.
int32_t FormatIdOfExtension(const QString& ext)
{
    const QString bare = ext.startsWith(QLatin1Char('.')) ? ext.mid(1) : ext;
    // The table ends at a row with a null ext; a null table simply yields 0.
    for (const ImgoraExtFmt* row = Imgora_ExtFmt(); row && row->ext; ++row)
        if (QString::fromUtf16(row->ext).compare(bare, Qt::CaseInsensitive) == 0)
            return row->fmt;
    return 0;
}

bool IsFitsOptionsRow(const QString& ext, bool astro)
{
    // An exact comparison, unlike FormatIdOfExtension: neither ".fit" nor "FIT" counts.
    return astro && (ext == QLatin1String("fit") || ext == QLatin1String("fits"));
}

bool FormatOptionsOffered(const QString& ext, bool astro)
{
    return IsFitsOptionsRow(ext, astro) || iopt_bDlg(FormatIdOfExtension(ext));
}

CFilefmtPage::CFilefmtPage(FilefmtPageHooks hooks, QWidget* parent)
    : CPreferencesPage(parent), m_hooks(std::move(hooks)), m_list(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("IDD_FILEFMT"));
    auto* layout = new QVBoxLayout(this);
    m_list->setObjectName(QStringLiteral("List1080"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({i18n_string(QStringLiteral("ids_filefmtcol0")),
                             i18n_string(QStringLiteral("ids_format")),
                             i18n_string(QStringLiteral("ids_filefmtcol2")),
                             i18n_string(QStringLiteral("ids_browse"))});
    // Widths before scaling; ScaleDpiX fits them to the screen.
    const int widths[] = {90, 180, 80, 48};
    for (int c = 0; c < 4; ++c)
        m_list->setColumnWidth(c, ScaleDpiX(widths[c]));
    m_list->headerItem()->setTextAlignment(3, Qt::AlignCenter);
    if (m_hooks.table) {
        for (const BrowseFormatRow& row : m_hooks.table().rows) {
            auto* item = new QTreeWidgetItem(m_list, {row.ext, row.name, row.description, {}});
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // The state lives in column 3, the column OnApply reads and double-clicks leave alone.
            item->setCheckState(3, row.enabled ? Qt::Checked : Qt::Unchecked);
        }
    }
    // Connected after the rows are filled, because setCheckState emits itemChanged too; connected
    // earlier, merely opening the page would mark it modified.
    connect(m_list, &QTreeWidget::itemChanged, this, [this] { SetModified(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            &CFilefmtPage::OnSelectionChanged);
    // The check box column toggles; a double-click elsewhere on the row opens the options.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int column) {
                if (column <= 2)
                    ShowFormatOptions(m_list->indexOfTopLevelItem(item));
            });
    layout->addWidget(m_list);
    m_options = new QPushButton(
        i18n_dialog_text(QStringLiteral("IDD_FILEFMT"), QStringLiteral("1087"))
            .value_or(QStringLiteral("&Options...")),
        this);
    m_options->setObjectName(QStringLiteral("Button1087"));
    // No row is selected yet; OnSelectionChanged enables the button once exactly one suitable row
    // is.
    m_options->setEnabled(false);
    connect(m_options, &QPushButton::clicked, this, [this] {
        const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
        if (selected.size() == 1)
            ShowFormatOptions(m_list->indexOfTopLevelItem(selected.front()));
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_options);
    layout->addLayout(buttons);
}

void CFilefmtPage::OnSelectionChanged()
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    m_options->setEnabled(selected.size() == 1 &&
                          FormatOptionsOffered(selected.front()->text(0), m_hooks.astro));
}

void CFilefmtPage::ShowFormatOptions(int row)
{
    // Gives null for -1 or a row past the end, so callers may pass an index unchecked.
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    if (!item)
        return;
    const QString ext = item->text(0);
    if (IsFitsOptionsRow(ext, m_hooks.astro)) {
        CFitsDlg dlg(true, 12, this);
        dlg.exec();
        return;
    }
    ImgoraOptions options{};
    iopt_Dlg(&options, FormatIdOfExtension(ext), this, 1);
}

bool CFilefmtPage::OnApply()
{
    std::vector<bool> enabled;
    // Sorting is not switched on for the list, so row i is still entry i of the table it was
    // filled from.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        enabled.push_back(m_list->topLevelItem(i)->checkState(3) == Qt::Checked);
    if (m_hooks.apply)
        m_hooks.apply(enabled);
    SetModified(false);
    return true;
}

void RegisterFilefmtPage(std::function<FilefmtPageHooks()> makeHooks)
{
    // A second call is ignored together with its makeHooks; the first registration stays.
    if (IsPreferencesPageRegistered("CFilefmtPage"))
        return;
    // makeHooks runs each time a page is created, so every new page reads the table afresh.
    RegisterPreferencesPage("CFilefmtPage", [makeHooks](const PreferencesContext&) {
        return new CFilefmtPage(makeHooks ? makeHooks() : FilefmtPageHooks{});
    });
}
