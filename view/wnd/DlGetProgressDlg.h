// CDlGetProgressDlg: the modal progress dialog of a URL download, with the worker thread behind it.
#pragma once

#include "view/UrlDownload.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <vector>

class MessageWindow;
class QProgressBar;

class CDlGetProgressDlg : public QDialog {
public:
    CDlGetProgressDlg(UrlDownloadContext& context, QWidget* parent = nullptr);
    ~CDlGetProgressDlg() override;

    // Starts the worker and runs the dialog; the worker has ended when this returns.
    int RunAndWait();
    int position() const;

protected:
    void reject() override;

private:
    UrlDownloadContext& m_context;
    MessageWindow* m_window;
    QProgressBar* m_bar;
};

// Window message from the worker: wParam a percentage, lParam non-zero when it finished.
inline constexpr uint32_t MsgDownloadProgress = 1929;

struct UrlDownloadResult {
    int result = 0;
    long httpStatus = 0;
    std::vector<uint8_t> data;
};

// Downloads the URL behind the modal dialog (libcurl initialised once per process).
UrlDownloadResult RunDownloadDialog(const QString& url, QWidget* parent,
                                    uint64_t maxBytes = MaxUrlDownloadBytes);
