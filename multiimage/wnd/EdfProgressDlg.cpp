// The EDF progress dialog.
#include "multiimage/wnd/EdfProgressDlg.h"

#include "image/ImageMemory.h"
#include "multiimage/edf/EdfEngine.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/WindowMessages.h"
#include "ui/widgets/DialogLayout.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>

#include <cstdlib>
#include <cstring>
#include <mutex>

// Runs one EDF job behind a modal progress bar and hands its outcome to the main frame as a posted
// message. The first show submits the job; the engine then calls EdfProgressCallback, which posts
// to the dialog's message window, and OnEdfProgress handles the codes there. A frames job writes
// into a block made by the constructor, while a files job asks the callback for one during the
// run. EdfJobShared links the two sides and must outlive the job, so both Cancel and the
// destructor go through StopJob.
Q_LOGGING_CATEGORY(lcEdfJob, "orbelund.multiimage.edf")

struct EdfJobShared {
    // Set by the dialog's constructor before a job can start, and only read afterwards, so the
    // callback uses it without the lock.
    WindowHandle window;
    std::mutex lock;
    PackedDibPtr block; // files job: the result block handed to the engine
};

namespace {

// Engine thread: hands out the result block of a files job and posts everything else.
void* EdfProgressCallback(void* arg, int32_t width, int32_t height, uint64_t cookie, int32_t code)
{
    // The cookie is the address of the dialog's m_shared, as passed by SubmitJob.
    auto* shared = reinterpret_cast<EdfJobShared*>(cookie);
    // This request is answered directly by the return value, since the engine needs the address at
    // once; null tells it there is no block.
    if (code == EdfCodeAllocResult) {
        const int64_t bytes = DibBlockSize(width, height, 24);
        if (bytes < EdfResultBlockBytes(width, height))
            return nullptr;
        PackedDibPtr block(static_cast<PackedDib*>(AllocateImageMemory(size_t(bytes))));
        if (!block)
            return nullptr;
        // The lock covers block because OnEdfProgress may take it from the dialog's side. The
        // engine gets a bare pointer and ownership stays here.
        std::lock_guard guard(shared->lock);
        shared->block = std::move(block);
        return shared->block.get();
    }
    if (code < 0) {
        // The block the engine was given is no longer used.
        std::lock_guard guard(shared->lock);
        shared->block.reset();
    }
    // The code and its argument travel as the two message parameters, so the widgets are touched
    // only in the dialog's handler.
    PostMessage(shared->window, CEDFProgessDlg::ProgressMessage, uintptr_t(arg), intptr_t(code));
    return nullptr;
}

} // namespace

// The images are held as bare pointers, so the caller must keep them alive until the job has
// ended.
CEDFProgessDlg::CEDFProgessDlg(EdfSheetMode mode, QStringList fileNames,
                               std::vector<const PackedDib*> images, int method, int alignment,
                               const EdfParams& params, bool captured, double pixelScale,
                               WindowHandle mainFrame, QWidget* parent)
    : QDialog(parent), m_mode(mode), m_fileNames(std::move(fileNames)), m_images(std::move(images)),
      m_method(method), m_alignment(alignment), m_params(params), m_captured(captured ? 1 : 0),
      m_pixelScale(pixelScale), m_mainFrame(mainFrame), m_shared(std::make_unique<EdfJobShared>()),
      m_hub(new MessageWindow(this))
{
    setWindowTitle(QStringLiteral("EDF"));
    setModal(true);
    auto* layout = new QHBoxLayout(this);
    m_bar = new QProgressBar(this);
    SetControlId(m_bar, 1169);
    m_bar->setRange(0, 100);
    m_bar->setMinimumWidth(360);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(cancel, 1216);
    layout->addWidget(m_bar, 1);
    layout->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &CEDFProgessDlg::reject);
    m_shared->window = m_hub->handle();
    m_hub->onMessage(ProgressMessage, [this](WindowMessage& m) {
        return OnEdfProgress(m.wParam, int32_t(m.lParam));
    });
    // A frames job knows its size from the first image, so its result block is made here. A files
    // job has no size yet and leaves m_outputImage null.
    if (m_mode != EdfSheetFiles && !m_images.empty() && m_images.front()) {
        const BitmapInfoHeader& first = m_images.front()->header;
        const int32_t height = std::abs(first.biHeight);
        m_outputImage = AllocateDib(first.biWidth, height, 24);
        if (m_outputImage) {
            // The first image's header describes the result (resolution included).
            const uint32_t sizeImage = m_outputImage->header.biSizeImage;
            // The copy also brings the first image's bit count, which fits the 24-bit block
            // because SubmitJob starts no job unless each frame has 24 bits. The lines below
            // restore what describes this block: a positive height (-1024 becomes 1024), its own
            // data size, no compression and no palette.
            m_outputImage->header = first;
            m_outputImage->header.biHeight = height;
            m_outputImage->header.biSizeImage = sizeImage;
            m_outputImage->header.biSize = 40;
            m_outputImage->header.biCompression = 0;
            m_outputImage->header.biClrUsed = 0;
        }
    }
    i18n_dialog(this, QStringLiteral("IDD_EDF_SELECT"));
}

// After a Cancel, a failure or a delivered result m_running is already false and StopJob returns
// at once; this call covers a dialog destroyed in the middle of a job.
CEDFProgessDlg::~CEDFProgessDlg()
{
    // The engine's callback uses the shared record until the job has ended.
    StopJob();
}

WindowHandle CEDFProgessDlg::handle() const
{
    return m_hub->handle();
}

// Hiding and showing the dialog again does not submit a second job, and a dialog that is never
// shown starts none.
void CEDFProgessDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_submitted) {
        m_submitted = true;
        SubmitJob();
    }
}

void CEDFProgessDlg::SubmitJob()
{
    m_bar->setValue(0);
    m_clock.start();
    const int32_t methodWord = EdfMethodWord(m_method, m_alignment);
    const uint64_t cookie = reinterpret_cast<uint64_t>(m_shared.get());
    const size_t count = m_mode == EdfSheetFiles ? size_t(m_fileNames.size()) : m_images.size();
    // Too many items end the dialog before the engine is called. This -11 is posted for a frames
    // job too, and the cast through intptr_t keeps its sign.
    if (count > EdfMaxItems) {
        PostMessage(m_mainFrame, FailureMessage, uintptr_t(intptr_t(-11)), 0);
        reject();
        return;
    }
    if (m_mode == EdfSheetFiles) {
        // All names are copied before the first pointer is taken: a growing vector moves its
        // strings, and pointers to short ones would then be stale.
        for (const QString& name : m_fileNames)
            m_names.push_back(name.toStdU16String());
        std::vector<const char16_t*> pointers;
        for (const std::u16string& name : m_names)
            pointers.push_back(name.c_str());
        m_running = EdfSubmitFileJob(pointers.data(), pointers.size(), methodWord, m_params,
                                     &EdfProgressCallback, cookie);
        return;
    }
    if (!m_outputImage)
        return; // stays at 0 until the user cancels
    const int32_t width = m_outputImage->header.biWidth;
    const int32_t height = m_outputImage->header.biHeight;
    std::vector<const uint8_t*> frames;
    for (const PackedDib* image : m_images) {
        // Every frame is read as 24-bit rows of the result's size.
        if (!image || image->header.biBitCount != 24 || image->header.biWidth != width ||
            std::abs(image->header.biHeight) != height)
            return;
        frames.push_back(DibBits(image));
    }
    // If the engine refuses the job, m_running stays false and there is nothing for StopJob to
    // cancel.
    m_running = EdfSubmitFrameJob(frames.data(), frames.size(), width, height, methodWord, m_params,
                                  DibBits(m_outputImage.get()), &EdfProgressCallback, cookie);
}

// Sorts the codes in order: negative ones end the dialog as a failure, a loaded frame is ignored,
// and the rest move the bar. Only a result that matches the job's own block closes the dialog with
// success.
intptr_t CEDFProgessDlg::OnEdfProgress(uintptr_t buffer, int32_t code)
{
    // Once the user cancelled, what the job still sends is dropped: a job that ended just
    // before the Cancel was taken opens nothing (its result block goes with the dialog).
    if (m_cancelled)
        return 0;
    if (code < 0) {
        m_running = false;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        EdfEngineCancel();
        QApplication::restoreOverrideCursor();
        if (m_mode == EdfSheetFiles) {
            // For an open or size error the buffer argument is not an address but the index of the
            // file. It is checked against the list, and other errors send an empty block instead
            // of a name.
            const qsizetype index = qsizetype(buffer);
            MessageBlock name;
            if ((code == EdfErrOpen || code == EdfErrSize) && index >= 0 &&
                index < m_fileNames.size())
                name = MakeMessageBlock<QString>(m_fileNames[index]);
            PostMessage(m_mainFrame, FailureMessage, uintptr_t(intptr_t(code)), std::move(name));
        }
        // The base version is called because the dialog's own reject would mark the job as
        // cancelled by the user.
        QDialog::reject();
        return 0;
    }
    if (code == EdfCodeFrameLoaded)
        return 0;
    m_bar->setValue(std::min(code, 100));
    // The final call is code 0 with the result the job was given; anything else is progress.
    PackedDibPtr result;
    // Code 0 alone is not enough, as it can also be progress at 0 percent. The buffer must be the
    // address of the block this job was given, and moving that block out makes the dialog its
    // owner.
    if (code == EdfCodeDone && buffer != 0) {
        if (m_mode == EdfSheetFiles) {
            std::lock_guard guard(m_shared->lock);
            if (buffer == reinterpret_cast<uintptr_t>(m_shared->block.get()))
                result = std::move(m_shared->block);
        } else if (m_outputImage &&
                   buffer == reinterpret_cast<uintptr_t>(DibBits(m_outputImage.get()))) {
            result = std::move(m_outputImage);
        }
    }
    if (!result)
        return 0;
    m_running = false;
    qCInfo(lcEdfJob, "EDF of %lld images (%d x %d): %lld ms",
           qlonglong(m_mode == EdfSheetFiles ? m_fileNames.size() : qsizetype(m_images.size())),
           int(result->header.biWidth), int(std::abs(result->header.biHeight)),
           qlonglong(m_clock.elapsed()));
    // The record owns the image and goes with the message, so the result does not depend on the
    // dialog, which closes next.
    auto record = std::make_unique<EdfResultRecord>();
    record->image = std::move(result);
    record->pixelScale = m_pixelScale;
    record->captured = m_captured;
    PostMessage(m_mainFrame, ResultMessage, 0, MessageBlock(std::move(record)));
    QDialog::accept();
    return 0;
}

void CEDFProgessDlg::StopJob()
{
    if (!m_running)
        return;
    // Cleared first, so a later call, such as the one from the destructor, does not cancel again.
    m_running = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    EdfEngineCancel();
    QApplication::restoreOverrideCursor();
}

void CEDFProgessDlg::reject()
{
    // Set before StopJob, so messages posted while the engine is being cancelled are dropped as
    // well. SubmitJob also comes this way when there are too many items.
    m_cancelled = true;
    StopJob();
    QDialog::reject();
}
