// The modal progress dialog of a multi-image worker: it resumes the suspended worker once its
// window exists, shows the worker's percentage, and on Cancel or the worker's end raises the
// cancel flag and waits, with the user interface alive, until the worker thread has ended.
#pragma once

#include "libsrc/kelvo/core/usys_smartptr.h"
#include "multiimage/ProcessContextBase.h"
#include "platform/win/WindowMessage.h"

#include <QDialog>

#include <functional>

class MessageWindow;
class QProgressBar;

// Posted by the worker to the progress window: wParam 0..100 is a percentage, above 100 the end.
inline constexpr uint32_t MsgProgressPercent = 1929;

class CProgressDlg : public QDialog {
public:
    // Holds one reference to the context until it is destroyed.
    explicit CProgressDlg(ProcessContextBase* context, QWidget* parent = nullptr);
    ~CProgressDlg() override;

    // Runs the dialog; when it returns the worker thread has ended. Always IDCANCEL (2): both
    // ways of ending go through Cancel.
    int DoModal();

    WindowHandle handle() const;
    QProgressBar* progressBar() const { return m_bar; }
    bool closing() const { return m_closing; }

    void reject() override; // Cancel button, Escape, close box: OnCancel

private:
    void OnInitDialog();
    intptr_t OnProgress(uintptr_t percent);
    void OnCancel();
    // Ends the dialog once the worker's function has returned; raiseCancel asks it to stop.
    void WaitForWorker(bool raiseCancel);
    void OnWorkerEnded();

    usys_ref<ProcessContextBase> m_context;
    MessageWindow* m_hub;
    QProgressBar* m_bar;
    bool m_closing = false;
    bool m_initialised = false;
    bool m_ending = false;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

// The caller's side: the context is given a worker thread, created suspended, that runs work;
// when no thread can be made, failureText is shown with the stop icon and false returned;
// otherwise the progress dialog runs it to its end. The context must hold the caller's
// reference.
bool RunWorkerWithProgress(ProcessContextBase* context, std::function<void()> work,
                           const QString& failureText, QWidget* parent);

// The worker's side: the percentage (or 101 at the end) to the context's progress window, if
// that window still exists.
void PostProgress(const ProcessContextBase& context, uint32_t percent);
