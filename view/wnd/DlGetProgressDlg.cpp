// The URL download's progress dialog and its worker thread.
#include "view/wnd/DlGetProgressDlg.h"

#include "platform/i18n/I18n.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/WindowMessages.h"

#include <QDialogButtonBox>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <thread>

CDlGetProgressDlg::CDlGetProgressDlg(UrlDownloadContext& context, QWidget* parent)
    : QDialog(parent), m_context(context), m_window(new MessageWindow(this)),
      m_bar(new QProgressBar(this))
{
    setObjectName(QStringLiteral("IDD_PROGRESS"));
    setWindowTitle(i18n_string(QStringLiteral("ids_progress")));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(i18n_string(QStringLiteral("ids_cancel")));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addWidget(buttons);
    setModal(true);
    resize(360, sizeHint().height());

    // Messages posted by the worker are handled here, so the bar is touched only from the dialog's
    // side. The closing message ends the dialog with Rejected even after a successful download;
    // the outcome has to be read from the context, not from the dialog's answer.
    m_window->onMessage(MsgDownloadProgress, [this](WindowMessage& m) -> intptr_t {
        if (m.lParam != 0) {
            m_context.stop.store(1);
            done(QDialog::Rejected);
        } else {
            m_bar->setValue(int(m.wParam));
        }
        return 0;
    });
}

CDlGetProgressDlg::~CDlGetProgressDlg() = default;

int CDlGetProgressDlg::position() const
{
    return m_bar->value();
}

// Cancel and the Escape key both arrive here. Setting the flag only asks the worker to stop;
// RunAndWait() still waits for its end.
void CDlGetProgressDlg::reject()
{
    m_context.stop.store(1);
    QDialog::reject();
}

int CDlGetProgressDlg::RunAndWait()
{
    // The worker only reads its context and posts to this dialog's message window.
    const WindowHandle window = m_window->handle();
    // The callback must be in place before the thread starts. It captures the window handle by
    // value, and posting does not wait for the dialog, so the worker cannot block on a thread that
    // is itself waiting in join().
    m_context.notify = [window](int percent, bool finished) {
        PostMessage(window, MsgDownloadProgress, uintptr_t(percent), finished ? 1 : 0);
    };
    std::thread worker([context = &m_context] { RunUrlDownload(*context); });
    const int answer = exec();
    // The worker uses the context by pointer and posts to this dialog's window, so neither may go
    // away before it ends. After a cancel this line blocks until the worker has noticed the stop
    // flag.
    worker.join();
    return answer;
}

UrlDownloadResult RunDownloadDialog(const QString& url, QWidget* parent, uint64_t maxBytes)
{
    InitUrlDownloadLibrary();
    UrlDownloadContext context;
    // Encoding turns characters a URL cannot carry into escapes, so a space in the path becomes
    // %20.
    context.url = QUrl(url).toEncoded().toStdString();
    context.maxBytes = maxBytes;
    {
        // The dialog's answer is ignored. Once this block ends the worker has been joined, so the
        // results can be read and the data moved out without a lock.
        CDlGetProgressDlg dialog(context, parent);
        dialog.RunAndWait();
    }
    UrlDownloadResult out;
    out.result = context.result;
    out.httpStatus = context.httpStatus;
    out.data = std::move(context.data);
    return out;
}
