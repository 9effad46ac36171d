// The measurement-sheet page of the measurement options.
#include "measure/panes/MeasureListPage.h"

#include "measure/layers/MeasureHost.h"
#include "measure/panes/LuamanDlg.h"
#include "measure/panes/MeasurementPane.h"
#include "measure/panes/TypeListDlgs.h"
#include "measure/props/MeasureSettingsStore.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/table/ListCatalogues.h"
#include "measure/table/ListLayoutEditing.h"
#include "measure/table/MeasureTableBundle.h"
#include "platform/i18n/I18n.h"
#include "platform/win/RegistryKey.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Edits the statistics and columns of the measurement list and puts them in force in OnApply. The
// page works on m_layout, its own copy of the live layout: moves and defaults change only that
// copy, and TakeChecks carries the check marks from the list widget into it. The statistic
// switches wait in their check boxes until OnApply passes them to ApplyStatisticSwitches. An
// import does not wait: it takes effect at once, and the working copy is read again from the live
// layout.
struct StatSwitch {
    int id;
    const char* value;
    uint8_t MeasureStyleDefaults::*flag;
    const char* text;
};
// The position in this table is also the index into StatisticSwitches and m_stats, so its rows
// cannot be reordered without changing what callers of those arrays see.
const std::array<StatSwitch, 6> kStatSwitches{{
    {1059, "StaCount", &MeasureStyleDefaults::StaCount, "Count"},
    {1066, "StaMean", &MeasureStyleDefaults::StaMean, "Mean"},
    {1172, "StaPopulation", &MeasureStyleDefaults::StaPopulation, "Standard deviation"},
    {1064, "StaMax", &MeasureStyleDefaults::StaMax, "Maximum"},
    {1067, "StaMin", &MeasureStyleDefaults::StaMin, "Minimum"},
    {1076, "StaSample", &MeasureStyleDefaults::StaSample, "Sample standard deviation"},
}};

QString ListPageText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

} // namespace

StatisticSwitches CurrentStatisticSwitches()
{
    StatisticSwitches s{};
    for (size_t i = 0; i < kStatSwitches.size(); ++i)
        s[i] = MeasureDefaults.*kStatSwitches[i].flag != 0;
    return s;
}

bool ApplyStatisticSwitches(const StatisticSwitches& on)
{
    bool changed = false;
    const std::optional<RegistryKey>& key = MeasureModuleKey();
    for (size_t i = 0; i < kStatSwitches.size(); ++i) {
        uint8_t& flag = MeasureDefaults.*kStatSwitches[i].flag;
        // Compared as booleans, so a flag holding 2 counts as on and is not rewritten when the
        // switch is on.
        if ((flag != 0) == on[i])
            continue;
        flag = on[i] ? 1 : 0;
        // Without an open registry key the writer gets null; the flag in memory has been changed
        // either way.
        WriteMeasureSwitch(key ? &*key : nullptr, QString::fromLatin1(kStatSwitches[i].value),
                           on[i]);
        changed = true;
    }
    if (changed) {
        // The statistic row types are brought up to date first, because the list reset after this
        // shows them.
        RefreshStatisticRowTypes();
        if (CMeasurementPane* pane = MeasurementPane()) {
            pane->list()->ResetItems();
        }
    }
    return changed;
}

CMeasureListPage::CMeasureListPage(QWidget* parent) : QWidget(parent), m_layout(LiveListLayout())
{
    setObjectName(QStringLiteral("IDD_MEASURELIST"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    m_columns = new QListWidget(this);
    SetControlId(m_columns, 1136);
    left->addWidget(m_columns, 1);
    auto* moves = new QHBoxLayout;
    // Inside the constructor this lambda hides the member function of the same name. The lambda
    // creates a button and records it in m_buttons; this->button(id) looks up one that was
    // recorded, so the connections below must come after the creation and keep the this->.
    auto button = [this](int id, const char* text) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        SetControlId(b, id);
        m_buttons.push_back(b);
        return b;
    };
    moves->addWidget(button(1092, "Up"));
    moves->addWidget(button(1101, "Down"));
    moves->addWidget(button(1131, "Default"));
    left->addLayout(moves);
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* stats = new QGroupBox(QStringLiteral("Statistics"), this);
    auto* statsLayout = new QVBoxLayout(stats);
    const StatisticSwitches on = CurrentStatisticSwitches();
    for (size_t i = 0; i < kStatSwitches.size(); ++i) {
        m_stats[i] = new QCheckBox(QString::fromLatin1(kStatSwitches[i].text), stats);
        SetControlId(m_stats[i], kStatSwitches[i].id);
        m_stats[i]->setChecked(on[i]);
        statsLayout->addWidget(m_stats[i]);
    }
    right->addWidget(stats);
    right->addWidget(button(1111, "Custom Object..."));
    right->addWidget(button(1095, "Custom Column..."));
    right->addWidget(button(1636, "Custom Row..."));
    right->addWidget(button(1093, "Custom Calculation..."));
    right->addStretch(1);
    right->addWidget(button(1123, "Import..."));
    right->addWidget(button(1115, "Export..."));
    layout->addLayout(right);

    connect(this->button(1092), &QPushButton::clicked, this, [this] { OnUp(); });
    connect(this->button(1101), &QPushButton::clicked, this, [this] { OnDown(); });
    connect(this->button(1131), &QPushButton::clicked, this, [this] { OnDefault(); });
    connect(this->button(1123), &QPushButton::clicked, this, [this] { OnImport(); });
    connect(this->button(1115), &QPushButton::clicked, this, [this] { OnExport(); });
    for (int id : {1111, 1095, 1636, 1093})
        connect(this->button(id), &QPushButton::clicked, this, [this, id] { OnCustom(id); });
    // Connected only now because UpdateButtons dereferences the Up and Down buttons, which must
    // exist by then.
    connect(m_columns, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    i18n_dialog(this, QStringLiteral("IDD_MEASURELIST"));
    Refill(-1);
}

// Gives null for an id that was not created in the constructor.
QPushButton* CMeasureListPage::button(int id) const
{
    for (QPushButton* b : m_buttons)
        if (ControlId(b) == id)
            return b;
    return nullptr;
}

// Rebuilds the widget so that item i stands for slot i, the match on which TakeChecks and the
// moves rely. A select of -1 leaves no row current.
void CMeasureListPage::Refill(int select)
{
    m_columns->clear();
    const int32_t used = UsedListSlots(m_layout);
    for (int32_t slot = 0; slot < used; ++slot) {
        auto* item = new QListWidgetItem(m_layout.caption[size_t(slot)], m_columns);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(m_layout.visible[size_t(slot)] ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, m_layout.key[size_t(slot)]);
    }
    m_columns->setCurrentRow(select);
    // Called directly as well, since currentRowChanged is not sent when the current row stays the
    // same, as with -1 on a list that had no selection.
    UpdateButtons();
}

// Until this runs, a click on a check box is known only to the widget, and a Refill would lose it.
// Slots beyond the listed ones keep their visibility.
void CMeasureListPage::TakeChecks()
{
    for (int i = 0; i < m_columns->count() && i < kListSlots; ++i)
        m_layout.visible[size_t(i)] = m_columns->item(i)->checkState() == Qt::Checked ? 1 : 0;
}

// Rows 0 and 1 cannot be moved, and row 2 is the highest place another column can reach. With 6
// rows, row 2 can only go down, rows 3 and 4 go both ways and row 5 only up. No current row gives
// -1, which disables both buttons.
void CMeasureListPage::UpdateButtons()
{
    const int a = m_columns->currentRow();
    button(1092)->setEnabled(a >= 3);
    button(1101)->setEnabled(a >= 2 && a + 1 < m_columns->count());
}

void CMeasureListPage::OnUp()
{
    TakeChecks();
    const int a = m_columns->currentRow();
    // The selection follows the moved column to its new row, so repeated clicks carry it on. When
    // the move is refused the list stays as it is.
    if (MoveListSlotUp(m_layout, a))
        Refill(a - 1);
}

void CMeasureListPage::OnDown()
{
    TakeChecks();
    const int a = m_columns->currentRow();
    if (MoveListSlotDown(m_layout, a))
        Refill(a + 1);
}

// The check marks are not taken first, because Refill overwrites them from the reset layout. The
// live layout stays unchanged until OnApply.
void CMeasureListPage::OnDefault()
{
    ResetListLayout(m_layout);
    Refill(-1);
}

// The working layout is read again from the live one on success and on failure, so moves and check
// marks not yet applied are dropped in both cases.
bool CMeasureListPage::ImportFile(const QString& path)
{
    // Done before the import, because the list's columns are rebuilt further down.
    if (CMeasurementPane* pane = MeasurementPane())
        pane->list()->SaveColumnWidths();
    QString error;
    const bool ok = ImportMeasureTable(path, &error);
    if (!ok)
        ShowDialogMessage(this, MsgIcon::Stop,
                          QStringLiteral("%1\n%2\n\n%3\n%4")
                              .arg(ListPageText("ids_errmeasuretable"), path, error,
                                   ListPageText("ids_nothingchanged")));
    // The page and the list follow what is in force now, whatever the import did.
    m_layout = LiveListLayout();
    Refill(-1);
    if (CMeasurementPane* pane = MeasurementPane()) {
        // The columns are rebuilt from the imported layout before the rows are reset.
        pane->list()->InsertColumns();
        pane->list()->ResetItems();
    }
    InvalidateAllMeasureViews();
    return ok;
}

void CMeasureListPage::OnImport()
{
    const QString path = QFileDialog::getOpenFileName(
        this, QString(), QString(),
        QStringLiteral("Measure Table Files (*.jmt);;%1 (*)").arg(ListPageText("ids_allfiles")));
    if (!path.isEmpty())
        ImportFile(path);
}

// Writes the working layout, so moves and check marks that have not been applied yet go into the
// file too.
void CMeasureListPage::OnExport()
{
    TakeChecks();
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("jmt"));
    dialog.setNameFilters({QStringLiteral("Measure Table File (*.jmt)"),
                           QStringLiteral("%1 (*)").arg(ListPageText("ids_allfiles"))});
    dialog.selectFile(QCoreApplication::applicationName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().front();
    if (!ExportMeasureTable(m_layout, path))
        ShowDialogMessage(this, MsgIcon::Stop,
                          QStringLiteral("%1\n%2").arg(ListPageText("ids_erropenfile"), path));
}

void CMeasureListPage::OnCustom(int id)
{
    switch (id) {
    case 1111: {
        CMeatypeDlg dlg(this);
        dlg.exec();
        break;
    }
    // The one dialog here with a follow-up: user columns may have come or gone, so the working
    // layout has to be matched to them.
    case 1095: {
        CColtypeDlg dlg(this);
        if (dlg.exec() == QDialog::Accepted) {
            // The marks are taken while list rows and slots still agree; after the sync the same
            // row could stand for another column.
            TakeChecks();
            SyncUserColumnSlots(m_layout);
            Refill(-1);
        }
        break;
    }
    case 1636: {
        CRowtypeDlg dlg(this);
        dlg.exec();
        break;
    }
    case 1093: {
        CLuamanDlg dlg(this);
        dlg.exec();
        break;
    }
    default:
        break;
    }
}

// The statistics go first and stand apart from the layout: they are compared and stored on their
// own, even when the columns have not changed. The answer is true in both cases.
bool CMeasureListPage::OnApply()
{
    StatisticSwitches on{};
    for (size_t i = 0; i < m_stats.size(); ++i)
        on[i] = m_stats[i]->isChecked();
    ApplyStatisticSwitches(on);
    TakeChecks();
    // An unchanged layout skips the rebuild of the list's columns and rows.
    if (ListLayoutsDiffer(m_layout, LiveListLayout())) {
        // The live layout must be replaced before InsertColumns, which takes the shown slots from
        // it and not from this page.
        LiveListLayout() = m_layout;
        RefreshListColumnNames(LiveListLayout());
        if (CMeasurementPane* pane = MeasurementPane()) {
            pane->list()->InsertColumns();
            pane->list()->ResetItems();
        }
    }
    return true;
}
