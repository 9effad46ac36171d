// The compare picker.
#include "ui/widgets/CompareDlg.h"

#include "platform/i18n/I18n.h"
#include "ui/DialogRules.h"
#include "ui/widgets/DialogLayout.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Shows the candidates that have a path as a list of checkable file names and hands back the
// checked ones. The constructor filters the candidates into m_entries and adds one list row for
// each in the same order, so a row number is also an index into m_entries. Each change of a check
// mark runs updateOk, and accept copies the checked entries to m_chosen before the dialog closes.
CCompareDlg::CCompareDlg(std::vector<CompareCandidate> candidates, const QString& currentFileName,
                         QWidget* parent)
    : QDialog(parent)
{
    for (CompareCandidate& c : candidates) {
        if (!c.path.isEmpty())
            m_entries.push_back(std::move(c));
    }
    setWindowTitle(QStringLiteral("Compare"));
    auto* layout = new QVBoxLayout(this);
    m_tip = new QLabel(this);
    SetControlId(m_tip, 1141);
    m_tip->setWordWrap(true);
    m_list = new QListWidget(this);
    SetControlId(m_list, 1136);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setCenterButtons(true);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    SetControlId(m_ok, IDOK);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
    layout->addWidget(m_tip);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CCompareDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    i18n_dialog(this, QStringLiteral("IDD_COMPARE"));
    m_tip->setText(CompareTipText(i18n_string(QStringLiteral("ids_cmptip")), currentFileName));
    for (const CompareCandidate& c : m_entries) {
        auto* item = new QListWidgetItem(QFileInfo(c.path).fileName(), m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // A single candidate starts out checked. The change signal isn't connected yet, so the
    // updateOk call at the end of the constructor sets the button's first state.
    if (m_list->count() == 1)
        m_list->item(0)->setCheckState(Qt::Checked);
    // An empty list has no row to measure and gives -1; the font height plus 4 then serves
    // instead.
    const int rowHeight =
        m_list->sizeHintForRow(0) > 0 ? m_list->sizeHintForRow(0) : fontMetrics().height() + 4;
    // Room for twelve rows and the frame at both edges: rows of 20 and a frame of 1 give 242.
    const int height = 12 * rowHeight + 2 * m_list->frameWidth();
    m_list->setMinimumHeight(CompareListHeight(m_list->count(), height));
    connect(m_list, &QListWidget::itemChanged, this, [this] { updateOk(); });
    updateOk();
}

void CCompareDlg::updateOk()
{
    int checked = 0;
    for (int i = 0; i < m_list->count(); ++i)
        checked += m_list->item(i)->checkState() == Qt::Checked ? 1 : 0;
    m_ok->setEnabled(CompareOkEnabled(checked));
}

void CCompareDlg::accept()
{
    // Starts from empty so that a repeated accept doesn't add the same entries twice.
    m_chosen.clear();
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->checkState() == Qt::Checked)
            m_chosen.push_back(m_entries[size_t(i)]);
    }
    QDialog::accept();
}
