// The preset list manager.
#include "ui/widgets/PresetListManDlg.h"

#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogLayout.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Shows a subclass's presets as numbered rows and enables Rename and Remove while one valid row is
// selected. The rows mirror the subclass's copy, reached through its virtual methods: Refill reads
// it, while OnRename and OnRemove change it first and then bring the list into line. The subclass
// has to call Refill itself, because its overrides are not yet in place while this constructor
// runs.
CPresetListManDlg::CPresetListManDlg(const QString& idd, QWidget* parent) : QDialog(parent)
{
    setObjectName(idd);
    setWindowTitle(QStringLiteral("Management"));
    setSizeGripEnabled(true);
    auto* layout = new QHBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHeaderLabels(
        {i18n_string(QStringLiteral("ids_index")), i18n_string(QStringLiteral("ids_name"))});
    // The number column is 50 pixels wide at 96 DPI and scales from there: at 144 DPI, 50 * 144 /
    // 96 gives 75.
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
    i18n_dialog(this, idd);
    // With no row selected, SelectedRow returns -1 before it reaches Count(), which is pure
    // virtual and must not be called from this constructor.
    UpdateButtons();
}

void CPresetListManDlg::Refill()
{
    m_list->clear();
    for (int i = 0; i < Count(); ++i)
        new QTreeWidgetItem(m_list, {QString::number(i + 1), NameAt(i)});
    // Clearing the list dropped the selection, so both buttons go grey until a row is selected
    // again.
    UpdateButtons();
}

int CPresetListManDlg::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.size() != 1)
        return -1;
    const int row = m_list->indexOfTopLevelItem(selected.front());
    // Refill adds the rows in index order, so a row's position is its preset's index. With 3
    // presets, 0 to 2 pass and anything else becomes -1.
    return row >= 0 && row < Count() ? row : -1;
}

void CPresetListManDlg::UpdateButtons()
{
    const bool one = SelectedRow() >= 0;
    m_rename->setEnabled(one);
    m_remove->setEnabled(one);
}

void CPresetListManDlg::OnRename()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    const std::optional<QString> name = AskNewName(row);
    if (!name)
        return;
    // The copy changes first, then the one cell that shows it; without a Refill the row stays
    // selected.
    SetNameAt(row, *name);
    m_list->topLevelItem(row)->setText(1, *name);
}

void CPresetListManDlg::OnRemove()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // The first column holds positions, so the rows after the removed one need new numbers; Refill
    // rebuilds them all from the shortened copy.
    RemoveAt(row);
    Refill();
}
