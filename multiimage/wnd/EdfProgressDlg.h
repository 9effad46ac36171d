// The progress dialog of an EDF job over still images: it submits the job to the EDF engine,
// follows it, and hands the result (or the failure) to the main frame.
#pragma once

#include "image/PackedDib.h"
#include "multiimage/edf/EdfTypes.h"
#include "multiimage/wnd/EdfPropertySheet.h"
#include "platform/win/WindowMessage.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QStringList>

#include <memory>
#include <vector>

class MessageWindow;
class QProgressBar;

// The result that travels to the main frame (message 2028).
struct EdfResultRecord {
    PackedDibPtr image;
    double pixelScale = 0.0;
    int32_t captured = 0;
};

// What the engine's thread shares with the dialog: the window to post to and, for a files job,
// the result block it asked for.
struct EdfJobShared;

class CEDFProgessDlg : public QDialog {
public:
    // Files job (mode 0) over fileNames, or a frames job over images (24-bit, one size).
    // mainFrame receives the result (2028) and the failures of a files job (1933).
    CEDFProgessDlg(EdfSheetMode mode, QStringList fileNames, std::vector<const PackedDib*> images,
                   int method, int alignment, const EdfParams& params, bool captured,
                   double pixelScale, WindowHandle mainFrame, QWidget* parent = nullptr);
    ~CEDFProgessDlg() override;

    WindowHandle handle() const;
    QProgressBar* progressBar() const { return m_bar; }
    void reject() override; // Cancel

    // Message numbers of the result and the failure report at the main frame.
    static constexpr uint32_t ResultMessage = 2028;
    static constexpr uint32_t FailureMessage = 1933;
    static constexpr uint32_t ProgressMessage = 2030;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SubmitJob();
    intptr_t OnEdfProgress(uintptr_t buffer, int32_t code);
    void StopJob();

    EdfSheetMode m_mode;
    QStringList m_fileNames;
    std::vector<std::u16string> m_names; // the job's zero-terminated copies
    std::vector<const PackedDib*> m_images;
    int m_method;
    int m_alignment;
    EdfParams m_params;
    int32_t m_captured;
    double m_pixelScale;
    WindowHandle m_mainFrame;
    PackedDibPtr m_outputImage;
    std::unique_ptr<EdfJobShared> m_shared;
    MessageWindow* m_hub;
    QProgressBar* m_bar;
    bool m_submitted = false;
    bool m_running = false;
    bool m_cancelled = false; // the user's Cancel was taken: nothing of the job is handed on
    QElapsedTimer m_clock; // from the submission to the result, for the log
};
