// The column preset dialogs.
#include "measure/panes/ColpresetDlgs.h"

#include "measure/table/CatalogueFiles.h"
#include "measure/table/ColumnPresets.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

CColumnPresetNameDlg::CColumnPresetNameDlg(const QString& initial, const QString& original,
                                           const std::vector<ColumnPreset>& presets, int maxLength,
                                           QWidget* parent)
    : CNameDlg(i18n_string(QStringLiteral("ids_name")), initial, true, parent),
      m_original(original), m_presets(presets), m_maxLength(maxLength)
{
    edit()->setMaxLength(maxLength - 1);
}

void CColumnPresetNameDlg::accept()
{
    QString name;
    const QString error = CheckPresetName(edit()->text(), m_presets, m_original, m_maxLength, name);
    if (error == QLatin1String("ids_errnullname"))
        return;
    if (!error.isEmpty()) {
        ShowDialogMessage(this, MsgIcon::Information, i18n_string(error));
        return;
    }
    m_checked = name;
    QDialog::accept();
}

CColpresetManDlg::CColpresetManDlg(QWidget* parent)
    : QDialog(parent), m_copy(ColumnPresetCatalogue())
{
    setObjectName(QStringLiteral("IDD_COLPRESETMAN"));
    setWindowTitle(QStringLiteral("Preset Management"));
    setSizeGripEnabled(true);
    auto* layout = new QHBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHeaderLabels(
        {i18n_string(QStringLiteral("ids_index")), i18n_string(QStringLiteral("ids_name"))});
    m_list->header()->resizeSection(0, 50 * logicalDpiX() / 96);
    m_list->header()->setStretchLastSection(true);
    layout->addWidget(m_list, 1);
    auto* side = new QVBoxLayout;
    m_rename = new QPushButton(QStringLiteral("Rename..."), this);
    SetControlId(m_rename, 1340);
    m_remove = new QPushButton(QStringLiteral("Remove"), this);
    SetControlId(m_remove, 1343);
    side->addWidget(m_rename);
    side->addWidget(m_remove);
    side->addStretch(1);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    side->addWidget(buttons);
    layout->addLayout(side);
    connect(m_rename, &QPushButton::clicked, this, [this] { OnRename(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnRename(); });
    i18n_dialog(this, objectName());
    Refill();
}

void CColpresetManDlg::Refill()
{
    m_list->clear();
    for (size_t i = 0; i < m_copy.size(); ++i)
        new QTreeWidgetItem(m_list, {QString::number(i + 1), m_copy[i].name});
    UpdateButtons();
}

void CColpresetManDlg::UpdateButtons()
{
    const bool one = m_list->selectedItems().size() == 1;
    m_rename->setEnabled(one);
    m_remove->setEnabled(one);
}

void CColpresetManDlg::OnRename()
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.size() != 1)
        return;
    const int row = m_list->indexOfTopLevelItem(selected.front());
    if (row < 0 || row >= int(m_copy.size()))
        return;
    CColpresetRenameDlg dlg(m_copy[size_t(row)].name, m_copy, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    m_copy[size_t(row)].name = dlg.checkedName();
    selected.front()->setText(1, dlg.checkedName());
}

void CColpresetManDlg::OnRemove()
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.size() != 1)
        return;
    const int row = m_list->indexOfTopLevelItem(selected.front());
    if (row < 0 || row >= int(m_copy.size()))
        return;
    m_copy.erase(m_copy.begin() + row);
    Refill();
}

void CColpresetManDlg::accept()
{
    if (m_copy != ColumnPresetCatalogue()) {
        ColumnPresetCatalogue() = m_copy;
        if (!SaveCatalogue(CatalogueKind::ColumnPresets))
            ShowDialogMessage(this, MsgIcon::Exclamation,
                              i18n_string(QStringLiteral("ids_savefilefail2"))
                                  .arg(CataloguePath(CatalogueKind::ColumnPresets)));
    }
    QDialog::accept();
}
