// The export's wait for the Lua values of its table.
#include "measure/panes/LuaWaitDlg.h"

#include "measure/shapes/LuaEvaluations.h"
#include "platform/i18n/I18n.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// Holds a callback back until no Lua evaluation is pending. With nothing pending the callback runs
// at once and its answer is returned; otherwise a window-modal dialog takes the callback over, and
// true comes back before it has run. OnArrived then moves the bar or, once nothing is left, ends
// the subscription, closes the dialog and runs the callback. Cancelling drops the callback unrun.
bool CLuaWaitDlg::RunWhenSettled(QWidget* parent, std::function<bool()> then)
{
    if (LuaEvaluations::Pending() == 0)
        return then();
    auto* dlg = new CLuaWaitDlg(parent, std::move(then));
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowModality(Qt::WindowModal);
    dlg->show();
    return true;
}

CLuaWaitDlg::CLuaWaitDlg(QWidget* parent, std::function<bool()> then)
    : QDialog(parent), m_then(std::move(then)), m_total(LuaEvaluations::Pending()),
      m_text(new QLabel(this)), m_bar(new QProgressBar(this))
{
    setObjectName(QStringLiteral("LuaWaitDlg"));
    setWindowTitle(i18n_string(QStringLiteral("ids_progress")));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(i18n_string(QStringLiteral("ids_cancel")));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addWidget(buttons);
    m_bar->setRange(0, int(std::min<size_t>(m_total, 1'000'000)));
    m_listener = LuaEvaluations::Subscribe([this] { OnArrived(); });
    // Shows the first count without waiting for a notice.
    OnArrived();
}

CLuaWaitDlg::~CLuaWaitDlg()
{
    LuaEvaluations::Unsubscribe(m_listener);
}

void CLuaWaitDlg::OnArrived()
{
    const size_t left = LuaEvaluations::Pending();
    if (left == 0) {
        LuaEvaluations::Unsubscribe(m_listener);
        m_listener = 0;
        // The export runs after this dialog has gone, so its own dialogs and messages stand
        // over the window.
        const std::function<bool()> then = std::move(m_then);
        // Closing a visible dialog goes through reject(), which clears m_then, so the callback
        // must already sit in a local.
        close();
        then();
        return;
    }
    // The total follows values queued meanwhile, so total minus left cannot wrap below zero: with
    // total 10 and left 12 the total becomes 12 and the bar stands at 0.
    m_total = std::max(m_total, left);
    m_bar->setMaximum(int(std::min<size_t>(m_total, 1'000'000)));
    m_bar->setValue(int(std::min<size_t>(m_total - left, 1'000'000)));
    m_text->setText(i18n_string(QStringLiteral("ids_luawait")).arg(left));
}

void CLuaWaitDlg::reject()
{
    LuaEvaluations::Unsubscribe(m_listener);
    m_listener = 0;
    m_then = nullptr;
    QDialog::reject();
    deleteLater();
}
