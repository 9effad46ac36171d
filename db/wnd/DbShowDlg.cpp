// The column visibility dialog.
#include "db/wnd/DbShowDlg.h"

#include "db/Db.h"
#include "db/DbColumnCommands.h"
#include "ui/widgets/DialogLayout.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Lists the database's columns as checkable rows in column order, so a row number is also the
// column's index. A change to a row recounts the checks and sets whether OK is enabled. accept()
// writes the differences back to the columns and saves them, while Cancel leaves them untouched.
CDbShowDlg::CDbShowDlg(CDb& db, QWidget* parent) : QDialog(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("Show/Hide Column"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    SetControlId(m_list, 1136);
    for (const DbColumn& c : db.columns) {
        auto* item = new QListWidgetItem(c.displayName, m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(c.visible ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(m_list, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected only after the fill, so setting up the rows does not reach updateOk() while m_ok
    // is still null.
    connect(m_list, &QListWidget::itemChanged, this, [this] { updateOk(); });
    i18n_dialog(this, QStringLiteral("IDD_DBSHOW"));
    updateOk();
}

void CDbShowDlg::updateOk()
{
    int checked = 0;
    for (int i = 0; i < m_list->count(); ++i)
        checked += m_list->item(i)->checkState() == Qt::Checked ? 1 : 0;
    // With one column checked OK is grey; with two it is enabled.
    m_ok->setEnabled(checked >= 2);
}

void CDbShowDlg::accept()
{
    m_changed = false;
    for (int i = 0; i < m_list->count() && size_t(i) < m_db.columns.size(); ++i) {
        const bool on = m_list->item(i)->checkState() == Qt::Checked;
        // Unchanged columns are skipped, so only real differences are saved and set m_changed.
        if (on == m_db.columns[size_t(i)].visible)
            continue;
        m_db.columns[size_t(i)].visible = on;
        m_changed = true;
        SaveColumnVisible(m_db, size_t(i));
    }
    QDialog::accept();
}
