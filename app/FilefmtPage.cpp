#include "app/FilefmtPage.h"

#include "platform/i18n/I18n.h"
#include "platform/win/ScreenDpi.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

CFilefmtPage::CFilefmtPage(FilefmtPageHooks hooks, QWidget* parent)
    : CPreferencesPage(parent), m_hooks(std::move(hooks)), m_list(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("IDD_FILEFMT"));
    auto* layout = new QVBoxLayout(this);
    m_list->setObjectName(QStringLiteral("List1080"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({i18n_string(QStringLiteral("ids_filefmtcol0")),
                             i18n_string(QStringLiteral("ids_format")),
                             i18n_string(QStringLiteral("ids_filefmtcol2")),
                             i18n_string(QStringLiteral("ids_browse"))});
    const int widths[] = {90, 180, 80, 48};
    for (int c = 0; c < 4; ++c)
        m_list->setColumnWidth(c, ScaleDpiX(widths[c]));
    m_list->headerItem()->setTextAlignment(3, Qt::AlignCenter);
    if (m_hooks.table) {
        for (const BrowseFormatRow& row : m_hooks.table().rows) {
            auto* item = new QTreeWidgetItem(m_list, {row.ext, row.name, row.description, {}});
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(3, row.enabled ? Qt::Checked : Qt::Unchecked);
        }
    }
    connect(m_list, &QTreeWidget::itemChanged, this, [this] { SetModified(); });
    layout->addWidget(m_list);
}

bool CFilefmtPage::OnApply()
{
    std::vector<bool> enabled;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        enabled.push_back(m_list->topLevelItem(i)->checkState(3) == Qt::Checked);
    if (m_hooks.apply)
        m_hooks.apply(enabled);
    SetModified(false);
    return true;
}

void RegisterFilefmtPage(std::function<FilefmtPageHooks()> makeHooks)
{
    if (IsPreferencesPageRegistered("CFilefmtPage"))
        return;
    RegisterPreferencesPage("CFilefmtPage", [makeHooks](const PreferencesContext&) {
        return new CFilefmtPage(makeHooks ? makeHooks() : FilefmtPageHooks{});
    });
}
