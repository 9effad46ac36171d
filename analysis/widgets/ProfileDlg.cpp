// The line profile dialog.
#include "analysis/widgets/ProfileDlg.h"

#include "analysis/ImageDialogHooks.h"
#include "analysis/ProfileSamples.h"
#include "analysis/ProfileSheet.h"
#include "analysis/widgets/ChannelDlg.h"
#include "analysis/widgets/GraphCtrl.h"
#include "image/DibQImage.h"
#include "imageops/ImageOpsKey.h"
#include "platform/i18n/I18n.h"
#include "platform/win/WholeFileWrite.h"
#include "ui/widgets/DesktopDocuments.h"
#include "ui/widgets/DialogMessages.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QColorDialog>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Shows the colour curves along a line of an image in one modeless window, tracked by a pointer
// that turns null if the window is destroyed. The caller opens it, binds a view and refreshes;
// RefreshProfile fetches samples from that view through the dialog hooks, converts them to curves
// and hands them to the graph. Toolbar actions carry numeric ids that pass through OnCommand,
// which ends by bringing the buttons in line with the graph. The exports read the samples back
// from the graph, not from the view.
QPointer<CProfileDlg> g_profile;

QString ProfileText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// Returns an empty string when the user cancels, which callers take as the end of the command. A
// name typed without an extension gets the suffix.
QString SaveName(QWidget* parent, const QString& filter, const QString& suffix)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filter.split(QStringLiteral(";;")));
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

} // namespace

CProfileDlg::CProfileDlg(bool showStats, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Profile"));
    setObjectName(QStringLiteral("IDD_PROFILE"));
    setSizeGripEnabled(true);
    m_toolbar = new QToolBar(this);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // An id of 0 marks a separator; the other ids tie each button to its case in OnCommand.
    const struct {
        int id;
        QString tip;
        QString text;
    } buttons[] = {
        {31468, ProfileText("ids_pdbestfit"), QStringLiteral("[ ]")},
        {0, {}, {}},
        {31459, QStringLiteral("X ") + ProfileText("ids_zoomin"), QStringLiteral("X+")},
        {31460, QStringLiteral("X ") + ProfileText("ids_zoomout"), QStringLiteral("X−")},
        {31461, QStringLiteral("Y ") + ProfileText("ids_zoomin"), QStringLiteral("Y+")},
        {31462, QStringLiteral("Y ") + ProfileText("ids_zoomout"), QStringLiteral("Y−")},
        {0, {}, {}},
        {31463, ProfileText("ids_copy"), QStringLiteral("Copy")},
        {31467, ProfileText("ids_capture"), QStringLiteral("Capture")},
        {31464, ProfileText("ids_saveas"), QStringLiteral("Save")},
        {0, {}, {}},
        {31518, ProfileText("ids_exportexcel"), QStringLiteral("Sheet")},
        {31466, ProfileText("ids_export"), QStringLiteral("Text")},
        {0, {}, {}},
        {31465, ProfileText("ids_background"), QStringLiteral("Bg")},
        {0, {}, {}},
        {31454, ProfileText("ids_stat"), QStringLiteral("Σ")},
    };
    for (const auto& b : buttons) {
        if (b.id == 0) {
            m_toolbar->addSeparator();
            continue;
        }
        QAction* a = m_toolbar->addAction(b.text);
        a->setToolTip(b.tip);
        a->setData(b.id);
        a->setCheckable(b.id == 31454);
        // The id is captured by value because the table is gone once the constructor returns.
        connect(a, &QAction::triggered, this, [this, id = b.id] { OnCommand(id); });
    }
    m_graph = new CGraphImpl(showStats, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_graph, 1);
    resize(640, 400);
    UpdateToolbarState();
}

CProfileDlg::~CProfileDlg() = default;

// Null before the first opening; a hidden window is still returned.
CProfileDlg* CProfileDlg::Instance()
{
    return g_profile.data();
}

// Separators carry no data, which reads as 0, so 0 cannot serve as a command id.
QAction* CProfileDlg::action(int command) const
{
    for (QAction* a : m_toolbar->actions())
        if (a->data().toInt() == command)
            return a;
    return nullptr;
}

// Stores the view only; the curves change with the next RefreshProfile.
void CProfileDlg::setBoundView(QWidget* view)
{
    m_boundView = view;
}

// Escape and the window's close button both lead here, so the window and its curves survive
// closing.
void CProfileDlg::reject()
{
    // Closing hides the window; the next opening shows the tip again if no line is selected.
    m_tipPending = true;
    hide();
}

void CProfileDlg::RefreshProfile()
{
    const ImageDialogHooks& hooks = TheImageDialogHooks();
    if (!m_boundView || !hooks.getProfileSamples)
        return;
    std::vector<COLORREF16> samples;
    const int r = hooks.getProfileSamples(m_boundView, samples);
    // A negative result keeps the old curves and may bring up the tip; zero or no samples clears
    // the graph; a positive one is passed to SetData with the curves.
    if (r < 0) {
        if (m_tipPending) {
            // Cleared before the timer runs, so refreshes arriving meanwhile queue no second tip.
            m_tipPending = false;
            // Shown after the current message, once per opening.
            QTimer::singleShot(0, this, [this] {
                ShowTitledMessage(this, MsgIcon::Information, windowTitle(),
                                  ProfileText("ids_lptips"));
            });
        }
        return;
    }
    if (r == 0 || samples.empty()) {
        m_graph->SetData(nullptr, nullptr, nullptr, nullptr, 0, 0);
        m_graph->update();
        UpdateToolbarState();
        return;
    }
    m_tipPending = false;
    const ProfileCurves c = ConvertProfileSamples(samples);
    m_graph->SetData(c.red.data(), c.green.data(), c.blue.data(), c.luma.data(),
                     int(samples.size()), r);
    m_graph->update();
    UpdateToolbarState();
}

// Copy, Capture, Save and the background button are left out and so stay enabled without data.
void CProfileDlg::UpdateToolbarState()
{
    auto enable = [this](int id, bool on) {
        if (QAction* a = action(id))
            a->setEnabled(on);
    };
    enable(31459, m_graph->CanZoomIn(true));
    enable(31460, m_graph->CanZoomOut(true));
    enable(31461, m_graph->CanZoomIn(false));
    enable(31462, m_graph->CanZoomOut(false));
    enable(31468, m_graph->HasData());
    enable(31466, m_graph->HasData());
    enable(31518, m_graph->HasData());
    // setChecked does not emit triggered, so OnCommand is not called again.
    if (QAction* a = action(31454))
        a->setChecked(m_graph->GetShowStats());
}

void CProfileDlg::OnCommand(int command)
{
    switch (command) {
    case 31468:
        m_graph->BestFit();
        break;
    case 31459:
        m_graph->ZoomIn(true);
        break;
    case 31460:
        m_graph->ZoomOut(true);
        break;
    case 31461:
        m_graph->ZoomIn(false);
        break;
    case 31462:
        m_graph->ZoomOut(false);
        break;
    case 31463:
        OnCopy(false);
        break;
    case 31467:
        OnCopy(true);
        break;
    case 31464:
        OnSave();
        break;
    case 31518:
        OnExportSheet();
        break;
    case 31466:
        OnExportText();
        break;
    case 31465: {
        const COLORREF bg = m_graph->GetBackgroundColor();
        const QColor c = QColorDialog::getColor(ToQColor(bg), this);
        if (c.isValid())
            m_graph->SetBackgroundColor(RGB(c.red(), c.green(), c.blue()));
        break;
    }
    case 31454: {
        // The new state comes from the graph, not from the button, which the click has already
        // toggled; UpdateToolbarState then sets the button to match.
        const bool show = !m_graph->GetShowStats();
        m_graph->SetShowStats(show);
        // Kept for the next time OpenProfileDialog creates the window.
        WriteImageOpsInt(ImageOpsKey(), QStringLiteral("Profile"), QStringLiteral("Stat"),
                         show ? 1 : 0);
        break;
    }
    default:
        break;
    }
    UpdateToolbarState();
}

// Captures the graph widget through the hook, then opens the picture as a new image or puts it on
// the clipboard; an unset hook or an empty capture ends the command quietly.
void CProfileDlg::OnCopy(bool toNewImage)
{
    const ImageDialogHooks& hooks = TheImageDialogHooks();
    if (!hooks.captureWindow)
        return;
    const PackedDibPtr shot = hooks.captureWindow(m_graph);
    if (!shot)
        return;
    if (toNewImage) {
        if (hooks.openNewImage)
            hooks.openNewImage(shot.get());
        return;
    }
    QApplication::clipboard()->setImage(DibToQImage(shot.get()));
}

void CProfileDlg::OnSave()
{
    const QString path = SaveName(this,
                                  QStringLiteral("PNG Files (*.png);;Bitmap Files (*.bmp);;") +
                                      ProfileText("ids_allfiles") + QStringLiteral(" (*)"),
                                  QStringLiteral("png"));
    if (path.isEmpty())
        return;
    const PackedDibPtr image = m_graph->RenderToDib();
    if (!image)
        return;
    // The name decides the format: shot.BMP gives a bitmap, any other ending PNG data.
    const QByteArray format = path.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive)
                                  ? QByteArray("BMP")
                                  : QByteArray("PNG");
    // Encoded in memory first, so a failed encoding leaves an existing file at path untouched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (buffer.open(QIODevice::WriteOnly) &&
        DibToQImage(image.get()).save(&buffer, format.constData()))
        WriteWholeFile(path, bytes, nullptr);
}

bool CProfileDlg::ExportTextTo(const QString& path, bool red, bool green, bool blue,
                               bool brightness)
{
    std::vector<COLORREF16> samples;
    const int level = m_graph->GetSamples(samples);
    // Without samples nothing is written, not even an empty file.
    if (samples.empty())
        return false;
    return WriteWholeFile(path,
                          ProfileText(samples, level, ProfileIsColour(samples),
                                      ProfileColumns{red, green, blue, brightness}),
                          nullptr);
}

void CProfileDlg::OnExportText()
{
    std::vector<COLORREF16> samples;
    // Fetched here for the emptiness and colour checks; ExportTextTo reads the graph again, so the
    // file holds what the graph has after the dialogs close.
    m_graph->GetSamples(samples);
    if (samples.empty())
        return;
    ProfileColumns columns;
    // Only colour samples raise the channel question; others go out with the default columns.
    if (ProfileIsColour(samples)) {
        CChannelDlg channels(this);
        if (channels.exec() != QDialog::Accepted)
            return;
        columns = {channels.red, channels.green, channels.blue, channels.brightness};
    }
    const QString path = SaveName(this,
                                  QStringLiteral("Text Files (*.txt);;") +
                                      ProfileText("ids_allfiles") + QStringLiteral(" (*)"),
                                  QStringLiteral("txt"));
    if (path.isEmpty())
        return;
    // A file that cannot be written ends the export without a message.
    ExportTextTo(path, columns.red, columns.green, columns.blue, columns.brightness);
}

void CProfileDlg::OnExportSheet()
{
    // No spreadsheet program to drive here: the samples go into a workbook, kept beside the
    // user's reports under the dialog's name, that opens in the desktop's spreadsheet program.
    // A workbook that cannot be written ends it silently; a desktop without a program for it
    // says so and where the workbook is.
    std::vector<COLORREF16> samples;
    const int level = m_graph->GetSamples(samples);
    if (samples.empty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString path = NewWrittenDocumentPath(windowTitle(), QStringLiteral(".xlsx"));
    // An empty path skips the writing and counts as not written.
    const bool written = !path.isEmpty() && WriteProfileWorkbook(path, samples, level);
    // Restored before the document opens, so that a message there appears with the normal cursor.
    QApplication::restoreOverrideCursor();
    if (written)
        OpenWrittenDocument(path, ProfileText("ids_noexcel"), this);
}

CProfileDlg* OpenProfileDialog()
{
    if (!g_profile) {
        // The statistics show unless a stored 0 says otherwise; the value is read only when the
        // window is created.
        const bool stat = ReadImageOpsInt(ImageOpsKey(), QStringLiteral("Profile"),
                                          QStringLiteral("Stat"), 1) != 0;
        g_profile = new CProfileDlg(stat, nullptr);
        // The window has no parent; without this it would keep the application running after the
        // last main window closes.
        g_profile->setAttribute(Qt::WA_QuitOnClose, false);
    }
    g_profile->show();
    g_profile->raise();
    return g_profile.data();
}

void RefreshProfileDialog(QWidget* view)
{
    // A hidden window is skipped, so its curves may be older than the image until the next
    // refresh.
    if (g_profile && g_profile->boundView() == view && g_profile->isVisible())
        g_profile->RefreshProfile();
}

void ForgetProfileView(QWidget* view)
{
    if (g_profile && g_profile->boundView() == view) {
        // Once unbound, later RefreshProfileDialog calls for this view no longer match, and the
        // hook is not asked about it.
        g_profile->setBoundView(nullptr);
        g_profile->RefreshProfile();
    }
}
