// CStackingDlg: a video file averaged into one still.
#include "app/StackingDlg.h"

#include "platform/i18n/I18n.h"
#include "platform/win/FileNameText.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"
#include "ui/widgets/ModalChoosers.h"

#include <QDialogButtonBox>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

// Averages a video as a chain of numbered steps on the UI thread, while the frames are summed on
// the stream's decoding thread. Step 0 opens the stream and asks for the first frame; the frame
// callback sums or skips a frame and posts step 3, which asks for the next one. The end of the
// stream leads to step 2, a failed start to step 1, and both stop the stream before they close the
// dialog. The stack has no lock, so OnStep reads its counts only after that stop.
Q_LOGGING_CATEGORY(lcStacking, "orbelund.stacking")

CStackingDlg::CStackingDlg(QString path, StackingStream stream, QWidget* parent)
    : QDialog(parent), m_path(std::move(path)), m_stream(std::move(stream))
{
    setObjectName(QStringLiteral("IDD_STACKING"));
    setWindowTitle(QStringLiteral("Image Stacking"));
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setMinimumWidth(320);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &CStackingDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_progress);
    layout->addWidget(buttons);
    i18n_dialog(this, "IDD_STACKING");
    // Queued, so the video is opened once an event loop runs and not inside the constructor; a
    // failed start can then close a dialog that is already in exec().
    Post(0);
}

CStackingDlg::~CStackingDlg()
{
    StopStream();
}

// Posting does not wait for the UI thread. The decoding thread can therefore finish its callback
// while the UI thread is blocked in StopStream(); a blocking call here would lock both up.
void CStackingDlg::Post(int step)
{
    // The dialog as context: a step posted after it is gone is dropped.
    QMetaObject::invokeMethod(
        this, [this, step] { OnStep(step); }, Qt::QueuedConnection);
}

void CStackingDlg::StopStream()
{
    // Stopping waits for the decoding thread: no callback runs afterwards.
    if (m_handle && m_stream.stop)
        m_stream.stop(m_handle);
    // Cleared so that a second call, such as the destructor's after reject(), does nothing, and a
    // step 3 still in the queue asks for no further frame.
    m_handle = nullptr;
}

void CStackingDlg::reject()
{
    StopStream();
    QDialog::reject();
}

void CStackingDlg::OnFrame(const void* pixels, const BitmapInfoHeader* header, void* context)
{
    auto* self = static_cast<CStackingDlg*>(context);
    if (!pixels || !header) {
        // A call without pixels or header carries no frame: it marks the end of the stream.
        self->Post(2);
        return;
    }
    const auto* rows = static_cast<const uint8_t*>(pixels);
    const int32_t width = header->biWidth, height = header->biHeight;
    const int32_t bits = header->biBitCount;
    FrameStack& stack = self->m_stack;
    if (stack.empty()) {
        if (stack.Begin(rows, width, height, bits) != FrameStack::Result::Added) {
            self->Post(1);
            return;
        }
        // Sized once from the first frame, which stays the reference that later frames are aligned
        // to.
        self->m_work.assign(stack.reference().size(), 0);
    } else if (!stack.Accepts(width, height, bits)) {
        // Buffers are sized by the first frame: another size or depth is left out.
        stack.Skip();
    } else {
        // The match works in place and the decoder's pixels are read-only, so it gets a copy.
        // Accepts() has already made sure that the frame has the reference's size and depth.
        std::memcpy(self->m_work.data(), rows, self->m_work.size());
        if (!self->m_stream.match ||
            self->m_stream.match(self->m_work.data(), stack.reference().data(), width, height) >= 0)
            stack.Accumulate(self->m_work.data());
        else
            stack.Skip();
    }
    self->Post(3);
}

void CStackingDlg::OnStep(int step)
{
    switch (step) {
    case 0: {
        // By the name's bytes: the video may lie in a folder whose name is not text.
        const QByteArray local = EncodeFileNameQt(m_path);
        m_handle = m_stream.open ? m_stream.open(local.constData()) : nullptr;
        if (!m_handle) {
            OnStep(1);
            return;
        }
        // Without a reported duration, m_duration keeps its initial 100 and m_durationKnown stays
        // false.
        int duration = 0;
        if (m_stream.getDuration && m_stream.getDuration(m_handle, &duration) >= 0) {
            m_duration = duration;
            m_durationKnown = true;
        }
        if (!m_stream.startPush || m_stream.startPush(m_handle, &CStackingDlg::OnFrame, this) < 0 ||
            !m_stream.step || m_stream.step(m_handle) < 0)
            OnStep(1);
        return;
    }
    case 1:
        if (m_ended)
            return;
        // Set before the message is shown, so a step 2 or 3 that runs in the meantime returns at
        // once.
        m_ended = true;
        StopStream();
        ShowDialogMessage(this, MsgIcon::Exclamation,
                          QStringLiteral("%1\n%2").arg(
                              i18n_string(QStringLiteral("ids_videofilestartfail")), m_path));
        QDialog::reject();
        return;
    case 2:
        if (m_ended)
            return;
        m_ended = true;
        // Has to come before the counts are read, because the decoding thread changes them.
        StopStream();
        qCInfo(lcStacking) << "stacked" << m_stack.count() << "frames," << m_stack.skipped()
                           << "left out";
        if (m_stack.count() < 2) {
            ShowDialogMessage(this, MsgIcon::Exclamation,
                              i18n_string(QStringLiteral("ids_stackingfail")));
            QDialog::reject();
        } else {
            accept();
        }
        return;
    case 3: {
        if (m_ended || !m_handle)
            return;
        // Asks for one more frame only now that the last one is done, so frames cannot pile up.
        // The function is known to be set: step 0 ends the run without it.
        m_stream.step(m_handle);
        int position = 0;
        if (m_stream.getPosition && m_stream.getPosition(m_handle, &position) >= 0)
            m_progress->setValue(StackProgressPercent(position, m_duration, m_durationKnown));
        return;
    }
    default:
        return;
    }
}

void RunImageStacking(QWidget* parent, const StackingStream& stream,
                      const std::function<void(PackedDibPtr)>& open)
{
    ChooserRequest request;
    request.kind = ChooserKind::OpenFile;
    request.filter =
        QStringLiteral("%1 (*.wmv *.asf *.avi *.mp4 *.m4v *.3gp *.3g2 *.3gp2 *.3gpp *.mov *.mkv "
                       "*.flv *.rm *.rmvb *.264 *.h264 *.265 *.h265);;%2 (*)")
            .arg(i18n_string(QStringLiteral("ids_videofiles")),
                 i18n_string(QStringLiteral("ids_allfiles")));
    const std::optional<ChooserAnswer> answer = RunChooser(parent, request);
    if (!answer || answer->path.isEmpty())
        return;
    CStackingDlg dlg(answer->path, stream, parent);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Null when there was no memory for the mean, and then nothing is opened; otherwise open
    // receives the ownership.
    if (PackedDibPtr image = dlg.BuildAverageImage(); image && open)
        open(std::move(image));
}
