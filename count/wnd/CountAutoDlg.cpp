// The automatic counting dialog: categories of the view, their tool dialogs, presets and the
// segmentation with all of them.
#include "count/wnd/CountAutoDlg.h"

#include "count/CountDepth.h"
#include "count/wnd/CountAutoListCtrl.h"
#include "count/wnd/CountColorCubeDlg.h"
#include "count/wnd/CountHistogramDlg.h"
#include "count/wnd/CountPresetUi.h"
#include "platform/i18n/I18n.h"
#include "platform/pixolan/ZivaSegm.h"
#include "ui/widgets/DialogLayout.h"
#include "view/wnd/ScopeView.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// Builds the controls, wires them and fills them from the view's categories and the stored
// presets. The dialog holds no categories of its own; it edits those of the view, which must
// therefore outlive it. The list has to exist before Refill and UpdateButtons, since both go
// through m_list.
CCountAutoDlg::CCountAutoDlg(CScopeView* view) : QDialog(view), m_view(view)
{
    // Closing destroys the dialog, so it has to be created on the heap and must not be used after
    // close().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Count"));
    auto* layout = new QHBoxLayout(this);
    m_list = new CCountAutoListCtrl(this, this);
    layout->addWidget(m_list, 1);
    auto* column = new QVBoxLayout;
    m_add = new QPushButton(QStringLiteral("Add"), this);
    SetControlId(m_add, 1092);
    auto* addMenu = new QMenu(m_add);
    const struct {
        uint32_t command;
        const char* key;
    } adds[] = {{CountAutoCmd::AddRgb, "ids_menu_countrgb"},
                {CountAutoCmd::AddHsv, "ids_menu_counthsv"},
                {CountAutoCmd::AddColorCube, "ids_menu_countcube"}};
    for (const auto& a : adds) {
        QAction* action = addMenu->addAction(i18n_string(QString::fromLatin1(a.key)));
        // Copied so that the lambda holds its own value; the loop variable and the local table are
        // gone when the action is triggered.
        const uint32_t command = a.command;
        connect(action, &QAction::triggered, this, [this, command] { OnAdd(command); });
    }
    m_add->setMenu(addMenu);
    m_delete = new QPushButton(QStringLiteral("Delete"), this);
    SetControlId(m_delete, 1101);
    m_edit = new QPushButton(QStringLiteral("Edit..."), this);
    SetControlId(m_edit, 1131);
    m_options = new QPushButton(QStringLiteral("Options..."), this);
    SetControlId(m_options, 1093);
    m_preset = new CountPresetButton(this);
    column->addWidget(m_add);
    column->addWidget(m_delete);
    column->addWidget(m_edit);
    column->addWidget(m_options);
    column->addStretch(1);
    column->addWidget(m_preset);
    layout->addLayout(column);
    // No button is the default: Return, like Escape, only closes the window.
    for (QPushButton* b : {m_add, m_delete, m_edit, m_options, static_cast<QPushButton*>(m_preset)})
        b->setAutoDefault(false);
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(m_options, &QPushButton::clicked, this, [this] { OnOptions(); });
    connect(m_list, &QTableWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    // Each call reads m_presets and the image afresh, so a preset saved or loaded later appears
    // without further wiring. Names and bit depths are pushed in step, and a depth of 0 stands for
    // a view without an image.
    m_preset->items = [this] {
        std::vector<QString> names;
        std::vector<int32_t> bits;
        for (const CountAutoSave& p : m_presets) {
            names.push_back(p.name);
            bits.push_back(p.bits);
        }
        const int32_t imageBits = m_view->image() ? m_view->image()->header.biBitCount : 0;
        return CountPresetMenuItems(names, bits, imageBits,
                                    i18n_string(QStringLiteral("ids_countpresetmore")));
    };
    m_preset->chosen = [this](uint32_t command) { OnPreset(command); };

    i18n_dialog(this, QStringLiteral("IDD_COUNT_AUTO"));
    m_presets = LoadCountAutoPresets();
    m_list->Refill();
    UpdateButtons();
    resize(ScaleDialogWidth(), sizeHint().height());
}

// Repeats the clean-up of closeEvent for a dialog that is deleted without being closed. The view
// is told only while it still names this dialog, so a newer one is not unregistered by mistake.
CCountAutoDlg::~CCountAutoDlg()
{
    CloseToolDialogs();
    if (m_view && m_view->countAutoDialog() == this)
        m_view->OnCountAutoDialogGone();
}

int CCountAutoDlg::ScaleDialogWidth()
{
    return 420;
}

// Hands out the view's own vector, so a change takes effect there at once. Adding or erasing an
// entry can invalidate references obtained earlier.
std::vector<CountAutoCategory>& CCountAutoDlg::categories()
{
    return m_view->autoCountCategories();
}

// Gives a row only when exactly one is selected: no selection, two rows, or a row beyond the
// category list all yield -1, which the callers treat as nothing to do.
int CCountAutoDlg::SelectedRow() const
{
    const QList<QTableWidgetSelectionRange> ranges = m_list->selectedRanges();
    if (ranges.size() != 1 || ranges[0].rowCount() != 1)
        return -1;
    const int row = ranges[0].topRow();
    return row < int(m_view->autoCountCategories().size()) ? row : -1;
}

void CCountAutoDlg::UpdateButtons()
{
    const bool one = SelectedRow() >= 0;
    m_delete->setEnabled(one);
    m_edit->setEnabled(one);
    m_options->setEnabled(one && TheCountDialogHooks().runOptionsDialog != nullptr);
}

// Only one tool dialog may be open at a time, whichever kind it is. The category is not created
// here but in the handler that runs when the tool closes.
void CCountAutoDlg::OnAdd(uint32_t command)
{
    if (m_histogram || m_colorCube)
        return;
    if (command == CountAutoCmd::AddRgb || command == CountAutoCmd::AddHsv) {
        m_histogram = new CCountHistogramDlg(this, command == CountAutoCmd::AddRgb);
        m_histogram->show();
    } else if (command == CountAutoCmd::AddColorCube) {
        m_colorCube = new CCountColorCubeDlg(this);
        m_colorCube->show();
    }
}

// Reopens the tool that matches the category's method: 0 is the RGB histogram, 1 the HSV histogram
// and 2 the colour cube. The row index goes along, because the closing handler uses classIndex()
// to choose between replacing and appending.
void CCountAutoDlg::OnEdit()
{
    const int i = SelectedRow();
    if (i < 0 || m_histogram || m_colorCube)
        return;
    const CountAutoCategory& c = categories()[size_t(i)];
    if (c.param.method == 0 || c.param.method == 1) {
        // The limits are passed in the order b, g, r, so index 0 takes bmin and bmax, and index 2
        // takes rmin and rmax.
        const uint16_t low[3] = {uint16_t(c.param.r.bmin), uint16_t(c.param.r.gmin),
                                 uint16_t(c.param.r.rmin)};
        const uint16_t high[3] = {uint16_t(c.param.r.bmax), uint16_t(c.param.r.gmax),
                                  uint16_t(c.param.r.rmax)};
        m_histogram = new CCountHistogramDlg(this, c.param.method == 0, i, low, high, c.category,
                                             c.color, c.extra);
        m_histogram->show();
    } else if (c.param.method == 2) {
        m_colorCube = new CCountColorCubeDlg(this, i, c.category, c.color, c.extra, c.param.v);
        m_colorCube->show();
    }
}

void CCountAutoDlg::AfterLibraryChange()
{
    m_view->OnSegmentationChanged();
}

// Categories, table rows and library classes share one numbering, so the same index is removed
// from all three. After deleting 1 of 0, 1, 2, the former 2 is 1 everywhere. The library call
// takes the place of a posted segmentation here.
void CCountAutoDlg::OnDelete()
{
    const int i = SelectedRow();
    if (i < 0)
        return;
    // A rename under way ends with its row: left open, it would name the row that moves up.
    m_list->EndNameEdit(false);
    categories().erase(categories().begin() + i);
    m_list->removeRow(i);
    if (ZivaSegmHandle handle = m_view->segmHandle()) {
        ziva_segm_del(handle, m_view->mutableImage(), i);
        AfterLibraryChange();
    }
    UpdateButtons();
}

void CCountAutoDlg::SetToolWindowsClosable(bool closable)
{
    if (m_view)
        m_view->SetToolWindowsClosable(closable);
}

void CCountAutoDlg::OnOptions()
{
    const int i = SelectedRow();
    if (i < 0 || !TheCountDialogHooks().runOptionsDialog)
        return;
    CountAutoCategory& c = categories()[size_t(i)];
    // The options dialog works on copies, so cancelling leaves the category as it was.
    uint32_t color = c.color;
    CountOptions options = c.extra;
    bool accepted = false;
    {
        // The lock is confined to this block, so it ends as soon as the modal dialog returns and
        // before the list is changed.
        ToolWindowsLock lock([this](bool closable) { SetToolWindowsClosable(closable); });
        accepted = TheCountDialogHooks().runOptionsDialog(this, color, options);
    }
    // Events are handled while the modal dialog runs, and the list may have shrunk meanwhile. The
    // index is therefore checked again and the category looked up anew, not reached through the
    // earlier reference.
    if (!accepted || size_t(i) >= categories().size())
        return;
    categories()[size_t(i)].color = color;
    categories()[size_t(i)].extra = options;
    m_list->RedrawRow(i);
    PostResegment();
}

// The two fixed commands are tested first; what remains is mapped to a preset index, and a command
// outside that range gives a negative index and is ignored.
void CCountAutoDlg::OnPreset(uint32_t command)
{
    if (command == CountPresetCmd::Save)
        SavePreset();
    else if (command == CountPresetCmd::Manage)
        ManagePresets();
    else if (const int index = CountPresetIndexOfCommand(command); index >= 0)
        LoadPreset(index);
}

// Stores the current categories under a new name, then writes the complete preset list, since the
// profile value holds all presets in one block. At the limit of MaxPresets it returns before
// asking for a name.
void CCountAutoDlg::SavePreset()
{
    if (int(m_presets.size()) >= CountPresetCmd::MaxPresets)
        return;
    QStringList used;
    for (const CountAutoSave& p : m_presets)
        used << p.name;
    CCountPresetNameDlg dialog(QString(), QString(), used, this);
    int result = 0;
    {
        ToolWindowsLock lock([this](bool closable) { SetToolWindowsClosable(closable); });
        result = dialog.exec();
    }
    if (result != QDialog::Accepted)
        return;
    CountAutoSave preset;
    preset.name = dialog.name();
    // The depth is kept with the preset because the preset menu is built from these depths and
    // that of the current image.
    preset.bits = m_view->image() ? m_view->image()->header.biBitCount : 0;
    preset.vec = categories();
    m_presets.push_back(std::move(preset));
    WriteCountPresetBlob(QStringLiteral("CountAutoDlg"), QStringLiteral("preset1"),
                         WriteCountAutoPresets(m_presets));
}

// The manager starts from the stored list, not from m_presets. Only an accepted result is written,
// and it is then read back, so that the menu offers what the profile really holds. Cancelling
// changes neither.
void CCountAutoDlg::ManagePresets()
{
    CCountPreset<CountAutoSave> manager(QStringLiteral(".capst"), LoadCountAutoPresets(),
                                        &ReadCountAutoPresets, &WriteCountAutoPresets, this);
    int result = 0;
    {
        ToolWindowsLock lock([this](bool closable) { SetToolWindowsClosable(closable); });
        result = manager.exec();
    }
    if (result != QDialog::Accepted)
        return;
    WriteCountPresetBlob(QStringLiteral("CountAutoDlg"), QStringLiteral("preset1"),
                         WriteCountAutoPresets(manager.presets()));
    m_presets = LoadCountAutoPresets();
}

void CCountAutoDlg::LoadPreset(int index)
{
    if (index < 0 || size_t(index) >= m_presets.size())
        return;
    // A copy replaces all current categories, without merging. Later edits in the dialog leave the
    // preset itself untouched.
    categories() = m_presets[size_t(index)].vec;
    m_list->Refill();
    UpdateButtons();
    PostResegment();
}

// Defers the run until control is back in the event loop, so three changes made in one handler
// cost a single segmentation.
void CCountAutoDlg::PostResegment()
{
    if (m_resegmentPosted)
        return;
    m_resegmentPosted = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the run, so a change made during it can post another one. The timer is
        // bound to this object and does not fire once the dialog is destroyed.
        m_resegmentPosted = false;
        RunSegmentation();
    });
}

// Builds two parallel arrays in which entry i belongs to category i. Disabled categories are
// included too, since leaving them out would shift the numbering that OnDelete relies on.
void CCountAutoDlg::RunSegmentation()
{
    const std::vector<CountAutoCategory>& list = categories();
    const PackedDib* image = m_view->image();
    const int32_t scale = GetChannelScale(image ? image->header.biBitCount : 24);
    std::vector<SegmRequest> requests;
    std::vector<SegmParams> params;
    for (const CountAutoCategory& c : list) {
        requests.push_back(BuildSegmRequest(c.param));
        params.push_back(BuildSegmParams(c.color, c.extra, scale));
    }
    m_view->StartSegmentation();
    // The handle is fetched only after StartSegmentation; if there is none, the run ends here and
    // the categories stay as they are.
    ZivaSegmHandle handle = m_view->segmHandle();
    if (!handle)
        return;
    // An empty list is still sent, as a count of 0 with null pointers, so removing the last
    // category reaches the library as well.
    ziva_segm_pro(handle, m_view->mutableImage(), int32_t(requests.size()),
                  requests.empty() ? nullptr : requests.data(),
                  params.empty() ? nullptr : params.data());
    AfterLibraryChange();
}

// Takes the result of the histogram tool into the category list. The pointer is cleared first,
// which lets OnAdd and OnEdit open a tool again and turns a repeated report into a no-op.
void CCountAutoDlg::OnHistogramDlgClosed(bool accepted)
{
    CCountHistogramDlg* dialog = m_histogram;
    m_histogram = nullptr;
    if (!dialog)
        return;
    // Cancelling leaves the categories alone; the library is only asked to output the image again,
    // and the view is then notified.
    if (!accepted) {
        if (ZivaSegmHandle handle = m_view->segmHandle()) {
            ziva_segm_outimg(handle, m_view->mutableImage());
            AfterLibraryChange();
        }
        return;
    }
    CountAutoCategory c;
    c.category = dialog->category().trimmed();
    c.color = dialog->objectColor();
    c.extra = dialog->options();
    c.param.enable = 1;
    c.param.method = dialog->rgbMode() ? 0 : 1;
    c.param.r = dialog->BuildRequest().r;
    const int index = dialog->classIndex();
    // A valid index replaces that category: with three categories, 1 rewrites the second row. An
    // index of -1, or one the list no longer reaches, appends a new category instead.
    if (index >= 0 && size_t(index) < categories().size()) {
        categories()[size_t(index)] = c;
        m_list->RedrawRow(index);
    } else {
        categories().push_back(c);
        m_list->Refill();
    }
    PostResegment();
}

// Follows the same steps as the histogram handler, but stores method 2 with the colour samples in
// v, and leaves the threshold ranges at their defaults.
void CCountAutoDlg::OnColorCubeDlgClosed(bool accepted)
{
    CCountColorCubeDlg* dialog = m_colorCube;
    m_colorCube = nullptr;
    if (!dialog)
        return;
    if (!accepted) {
        if (ZivaSegmHandle handle = m_view->segmHandle()) {
            ziva_segm_outimg(handle, m_view->mutableImage());
            AfterLibraryChange();
        }
        return;
    }
    CountAutoCategory c;
    c.category = dialog->category().trimmed();
    c.color = dialog->objectColor();
    c.extra = dialog->options();
    c.param.enable = 1;
    c.param.method = 2;
    c.param.v = dialog->samples();
    const int index = dialog->classIndex();
    if (index >= 0 && size_t(index) < categories().size()) {
        categories()[size_t(index)] = c;
        m_list->RedrawRow(index);
    } else {
        categories().push_back(c);
        m_list->Refill();
    }
    PostResegment();
}

// The cube is asked before the histogram, the same precedence ShowPixelColor uses, so the reported
// tool is the one that receives the readings.
CountDialogLink::Tool CCountAutoDlg::OpenTool() const
{
    if (m_colorCube)
        return Tool::ColorCube;
    if (m_histogram)
        return m_histogram->rgbMode() ? Tool::HistogramRgb : Tool::HistogramHsv;
    return Tool::None;
}

void CCountAutoDlg::ShowPixelColor(int32_t c0, int32_t c1, int32_t c2)
{
    if (m_colorCube)
        m_colorCube->ShowReading(c0, c1, c2);
    else if (m_histogram)
        m_histogram->ShowPixelValue(c0, c1, c2);
}

// Samples matter to the colour cube alone; with a histogram or no tool open the call does nothing.
void CCountAutoDlg::AddColorSample(const int32_t reading[3])
{
    if (m_colorCube)
        m_colorCube->AddColorSample(reading);
}

// Deletes the tools directly, and the QPointer members become null as the objects die. A second
// call, from the destructor after closeEvent, therefore finds nothing to delete.
void CCountAutoDlg::CloseToolDialogs()
{
    if (CCountColorCubeDlg* cube = m_colorCube)
        delete cube;
    if (CCountHistogramDlg* histogram = m_histogram)
        delete histogram;
}

// Return is caught before QDialog sees it and closes the window; the other keys, Escape among
// them, keep their usual handling.
void CCountAutoDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The tools go and the view is told at once, because the deletion requested by WA_DeleteOnClose
// comes later and the view should not go on naming a closed dialog in between.
void CCountAutoDlg::closeEvent(QCloseEvent* event)
{
    CloseToolDialogs();
    if (m_view && m_view->countAutoDialog() == this)
        m_view->OnCountAutoDialogGone();
    QDialog::closeEvent(event);
}
