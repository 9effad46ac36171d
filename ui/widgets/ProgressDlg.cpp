// The worker progress dialog.
#include "ui/widgets/ProgressDlg.h"

#include "platform/win/MessageWindow.h"
#include "platform/win/WindowMessages.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include "platform/win/ScreenDpi.h"

CProgressDlg::CProgressDlg(ProcessContextBase* context, QWidget* parent)
    : QDialog(parent), m_context(context), m_hub(new MessageWindow(this))
{
    setWindowTitle(QStringLiteral("Progress"));
    setModal(true);
    auto* layout = new QHBoxLayout(this);
    m_bar = new QProgressBar(this);
    SetControlId(m_bar, 1169);
    m_bar->setTextVisible(false);
    m_bar->setMinimumWidth(ScaleDpiX(360));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(cancel, IDCANCEL);
    layout->addWidget(m_bar, 1);
    layout->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &CProgressDlg::reject);
    m_hub->onMessage(MsgProgressPercent, [this](WindowMessage& m) { return OnProgress(m.wParam); });
}

CProgressDlg::~CProgressDlg() = default;

WindowHandle CProgressDlg::handle() const
{
    return m_hub->handle();
}

int CProgressDlg::DoModal()
{
    exec();
    // Cancel ended the dialog only after the thread's function returned; the thread itself
    // is joined here so that nothing of it runs after DoModal.
    if (m_context)
        m_context->thread.Join();
    return IDCANCEL;
}

void CProgressDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
}

void CProgressDlg::OnInitDialog()
{
    i18n_dialog(this, QStringLiteral("IDD_PROGRESS"));
    m_bar->setRange(0, 100);
    if (!m_context)
        return;
    m_context->progressWindow.store(handle().id);
    m_context->thread.Resume();
}

intptr_t CProgressDlg::OnProgress(uintptr_t percent)
{
    m_bar->setValue(int(std::min<uintptr_t>(percent, 100))); // the bar shows its range only
    if (percent > 100)
        WaitForWorker(false); // the worker is done: its cancel flag tells the user's choice

    return 0;
}

void CProgressDlg::reject()
{
    OnCancel();
}

void CProgressDlg::closeEvent(QCloseEvent* event)
{
    event->ignore(); // the dialog ends only once the worker has
    OnCancel();
}

void CProgressDlg::OnCancel()
{
    WaitForWorker(true);
}

void CProgressDlg::WaitForWorker(bool raiseCancel)
{
    if (m_closing)
        return;
    m_closing = true;
    if (!m_context || !m_context->thread.HasThread()) {
        OnWorkerEnded();
        return;
    }
    if (raiseCancel)
        m_context->cancel.store(1);
    // The dialog's own loop keeps running (paint, other windows, the worker's last posts)
    // until the thread's function has returned; then it ends.
    QPointer<CProgressDlg> self(this);
    m_context->thread.OnFinished([self] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self)
                    self->OnWorkerEnded();
            },
            Qt::QueuedConnection);
    });
}

void CProgressDlg::OnWorkerEnded()
{
    if (m_ending)
        return;
    m_ending = true;
    QDialog::done(QDialog::Rejected);
    m_closing = false;
}

bool RunWorkerWithProgress(ProcessContextBase* context, std::function<void()> work,
                           const QString& failureText, QWidget* parent)
{
    if (!context || !context->thread.CreateSuspended(std::move(work))) {
        ShowDialogMessage(parent, MsgIcon::Stop, failureText);
        return false;
    }
    CProgressDlg dialog(context, parent);
    dialog.DoModal();
    return true;
}

void PostProgress(const ProcessContextBase& context, uint32_t percent)
{
    if (const WindowHandle window = context.ProgressWindow())
        PostMessage(window, MsgProgressPercent, percent, 0);
}
