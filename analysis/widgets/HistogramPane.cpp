// The histogram pane, its toolbar, options and export.
#include "analysis/widgets/HistogramPane.h"

#include "analysis/AnalysisLog.h"
#include "analysis/widgets/HistogramCtrl.h"
#include "image/ImageServices.h"
#include "platform/i18n/I18n.h"
#include "platform/win/WholeFileWrite.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolBar>

namespace {

// Ties a toolbar to the histogram display and chooses what feeds it: a still image's counts or one
// followed camera. Camera frames bypass the pane, because Register hands the registrar the
// control's static callback with m_ctrl as context. A followed camera is registered while the pane
// is shown and not paused; AttachCamera, SetShown and the pause command each work this out again.
// Toolbar actions go by number through OnCommand, which ends by refreshing the buttons from the
// control's data and zoom.
CHistogramPane* g_pane = nullptr;

QString HistogramPaneText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// Profile section "Histogram".
int ReadHistogramSetting(const char* name)
{
    return ImageProfileInt(QStringLiteral("Histogram"), QLatin1String(name), 0);
}

void WriteHistogramSetting(const char* name, int value)
{
    ImageWriteProfileInt(QStringLiteral("Histogram"), QLatin1String(name), value);
}

} // namespace

QByteArray HistogramExportText(const std::vector<uint32_t>& counts, int bins, bool mono)
{
    QByteArray text;
    // Colour needs three full blocks, so 256 bins require 768 counts. Too few counts give an empty
    // text rather than a partial one.
    if (bins <= 0 || counts.size() < size_t(bins) * (mono ? 1 : 3))
        return text;
    for (int i = 0; i < bins; ++i) {
        // Colour blocks lie one after another: with 256 bins, level 10 takes counts 10, 266 and
        // 522.
        if (mono)
            text += QByteArray::number(i) + ' ' + QByteArray::number(counts[size_t(i)]) + "\r\n";
        else
            text += QByteArray::number(i) + ' ' + QByteArray::number(counts[size_t(i)]) + ' ' +
                    QByteArray::number(counts[size_t(bins + i)]) + ' ' +
                    QByteArray::number(counts[size_t(2 * bins + i)]) + "\r\n";
    }
    return text;
}

CHistogramPane::CHistogramPane(CameraHistogramRegistrar registrar, QWidget* parent)
    : QWidget(parent), m_registrar(std::move(registrar))
{
    g_pane = this;
    m_toolbar = new QToolBar(this);
    m_toolbar->setOrientation(Qt::Vertical);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Id 0 stands for a separator. The other ids become the actions' data, by which action() finds
    // them, and must match the cases in OnCommand.
    const struct {
        int id;
        QString tip;
        QString text;
    } buttons[] = {
        {31473, HistogramPaneText("ids_pause"), QStringLiteral("||")},
        {0, {}, {}},
        {31469, HistogramPaneText("ids_options"), QStringLiteral("…")},
        {0, {}, {}},
        {31472, HistogramPaneText("ids_pdbestfit"), QStringLiteral("[ ]")},
        {31459, QStringLiteral("X ") + HistogramPaneText("ids_zoomin"), QStringLiteral("X+")},
        {31460, QStringLiteral("X ") + HistogramPaneText("ids_zoomout"), QStringLiteral("X−")},
        {31461, QStringLiteral("Y ") + HistogramPaneText("ids_zoomin"), QStringLiteral("Y+")},
        {31462, QStringLiteral("Y ") + HistogramPaneText("ids_zoomout"), QStringLiteral("Y−")},
        {0, {}, {}},
        {31659, HistogramPaneText("ids_export"), QStringLiteral("↧")},
    };
    for (const auto& b : buttons) {
        if (b.id == 0) {
            m_toolbar->addSeparator();
            continue;
        }
        QAction* a = m_toolbar->addAction(b.text);
        a->setToolTip(b.tip);
        a->setData(b.id);
        a->setCheckable(b.id == 31473);
        connect(a, &QAction::triggered, this, [this, id = b.id] { OnCommand(id); });
    }
    m_ctrl = new CHistogramCtrl(this);
    // A setting that was never stored reads as 0, so the pane starts with a logarithmic axis and
    // no statistics.
    m_ctrl->setLinear(ReadHistogramSetting("Linear") != 0);
    m_ctrl->setShowStats(ReadHistogramSetting("Var") != 0);
    m_ctrl->onViewChanged = [this] { UpdateToolbarState(); };
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 1, 1, 1);
    layout->setSpacing(1);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_ctrl, 1);
    // Needs both the actions and m_ctrl, so it comes last.
    UpdateToolbarState();
}

CHistogramPane::~CHistogramPane()
{
    // The camera holds m_ctrl as its callback context. It must be unregistered here, before the
    // QWidget destructor deletes the control.
    Register(false);
    // A pane made later has taken over g_pane, and destroying an older one must not clear it.
    if (g_pane == this)
        g_pane = nullptr;
}

CHistogramPane* CHistogramPane::Instance()
{
    return g_pane;
}

QAction* CHistogramPane::action(int command) const
{
    for (QAction* a : m_toolbar->actions())
        if (a->data().toInt() == command)
            return a;
    return nullptr;
}

void CHistogramPane::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    // The outline falls in the one-pixel gap the layout leaves round the control. A control
    // covering columns 30 to 229 gets its lines at 29 and 230.
    p.drawRect(m_ctrl->geometry().adjusted(-1, -1, 0, 0));
}

void CHistogramPane::Register(bool on)
{
    if (!m_camera || !m_registrar)
        return;
    if (on)
        m_registrar(m_camera, &CHistogramCtrl::OnCameraHistogram, m_ctrl);
    else
        m_registrar(m_camera, nullptr, nullptr);
}

void CHistogramPane::ShowImageHistogram(int bitDepth, bool mono, const uint32_t* counts)
{
    // Must come before PushCounts, which takes the depth and colour mode from the configured
    // queues.
    m_ctrl->Configure(bitDepth, mono, false);
    m_ctrl->PushCounts(counts);
    // PushCounts does not repaint, so the new counts would otherwise wait for some other repaint.
    m_ctrl->update();
    UpdateToolbarState();
}

void CHistogramPane::AttachCamera(void* camera, int32_t kind)
{
    qCDebug(lcAnalysis, "histogram pane: camera %p kind %d (shown %d, paused %d)", camera, kind,
            int(m_shown), int(m_paused));
    if (kind == 1 && camera) {
        // Register works on m_camera, so the old camera has to be released before the pointer is
        // replaced.
        if (m_camera && m_camera != camera)
            Register(false);
        m_camera = camera;
        // The format is not known yet. The first frame does not match depth 0, and
        // OnHistogramMessage then configures the control with that frame's depth and colour.
        m_ctrl->Configure(0, false, true);
        Register(m_shown && !m_paused);
    } else if (kind == -1) {
        // Kind 2 with no camera falls through to the last branch, which unregisters and empties
        // the graph. The closing of some other camera changes nothing.
        if (camera && camera == m_camera)
            AttachCamera(nullptr, 2);
        return;
    } else if (kind == 0 && camera) {
        if (m_camera) {
            // Unregistered on the camera passed in; the curves stay.
            if (m_registrar)
                m_registrar(camera, nullptr, nullptr);
            m_camera = nullptr;
        }
    } else {
        if (m_camera) {
            Register(false);
            m_camera = nullptr;
            m_ctrl->Configure(0, false, false);
        }
    }
    UpdateToolbarState();
}

void CHistogramPane::ForgetCamera()
{
    // The registrar is not called here, unlike in AttachCamera. With the pointer cleared, later
    // Register calls return at once.
    m_camera = nullptr;
    m_ctrl->Configure(0, false, false);
    UpdateToolbarState();
}

void CHistogramPane::SetShown(bool shown)
{
    m_shown = shown;
    // With no camera the state is only remembered, and AttachCamera uses it when one arrives.
    if (m_camera)
        Register(m_shown && !m_paused);
}

void CHistogramPane::OnCommand(int command)
{
    switch (command) {
    case 31473:
        m_paused = !m_paused;
        // Keeps the button in step when the command comes from code instead of a click. setChecked
        // does not emit triggered, so OnCommand is not entered again.
        if (QAction* a = action(31473))
            a->setChecked(m_paused);
        if (m_camera)
            Register(m_shown && !m_paused);
        break;
    case 31469:
        OnOptions();
        break;
    case 31472:
        m_ctrl->BestFit();
        break;
    case 31459:
        m_ctrl->ZoomIn(true);
        break;
    case 31460:
        m_ctrl->ZoomOut(true);
        break;
    case 31461:
        m_ctrl->ZoomIn(false);
        break;
    case 31462:
        m_ctrl->ZoomOut(false);
        break;
    case 31659:
        OnExport();
        break;
    default:
        break;
    }
    UpdateToolbarState();
}

void CHistogramPane::UpdateToolbarState()
{
    // The zoom buttons need only counts on display, while best fit and export also require a
    // nonzero depth through hasData().
    const bool data = m_ctrl->queues().current() != nullptr;
    const HistogramView& v = m_ctrl->view();
    auto enable = [this](int id, bool on) {
        if (QAction* a = action(id))
            a->setEnabled(on);
    };
    // Each button goes off at its limit: at zoomX 100 the X− button is disabled.
    enable(31459, data && v.zoomX < HistogramMaxZoom);
    enable(31460, data && v.zoomX > 100);
    enable(31461, data && v.zoomY < HistogramMaxZoom);
    enable(31462, data && v.zoomY > 100);
    enable(31472, m_ctrl->hasData());
    enable(31659, m_ctrl->hasData());
}

bool CHistogramPane::ExportTo(const QString& path) const
{
    const HistogramQueues& q = m_ctrl->queues();
    const std::vector<uint32_t> counts = m_ctrl->currentCounts();
    // Without data no file is created or overwritten.
    if (counts.empty())
        return false;
    return WriteWholeFile(path, HistogramExportText(counts, q.bins(), q.mono()), nullptr);
}

void CHistogramPane::OnExport()
{
    if (!m_ctrl->hasData())
        return;
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(
        {QStringLiteral("TXT Files (*.txt)"), HistogramPaneText("ids_allfiles") + " (*)"});
    // Added when the typed name has no suffix: "levels" becomes "levels.txt".
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // A file that cannot be written ends the export without a message.
    ExportTo(dialog.selectedFiles().front());
}

void CHistogramPane::OnOptions()
{
    CHistogramOptionDlg dialog(m_ctrl->linear(), m_ctrl->showStats(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Reached only after OK, so Cancel leaves both the display and the stored settings as they
    // were.
    m_ctrl->setLinear(dialog.linear());
    m_ctrl->setShowStats(dialog.showStats());
    WriteHistogramSetting("Linear", dialog.linear() ? 1 : 0);
    WriteHistogramSetting("Var", dialog.showStats() ? 1 : 0);
}

CHistogramOptionDlg::CHistogramOptionDlg(bool linear, bool showStats, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Options"));
    setObjectName(QStringLiteral("IDD_HISTOGRAM_OPTION"));
    auto* form = new QFormLayout(this);
    m_axis = new QComboBox(this);
    m_axis->addItems({HistogramPaneText("ids_linear"), HistogramPaneText("ids_log")});
    // linear() reads the choice back by position, so the linear entry must stay first in the list.
    m_axis->setCurrentIndex(linear ? 0 : 1);
    form->addRow(QStringLiteral("Y axis:"), m_axis);
    m_stats = new QCheckBox(QStringLiteral("Show Avg and Std, etc"), this);
    m_stats->setChecked(showStats);
    form->addRow(m_stats);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept() makes exec() return Accepted, the one result on which OnOptions reads the two
    // fields.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

bool CHistogramOptionDlg::linear() const
{
    return m_axis->currentIndex() == 0;
}

bool CHistogramOptionDlg::showStats() const
{
    return m_stats->isChecked();
}
