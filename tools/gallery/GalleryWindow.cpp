// The gallery window and its pages.
#include "GalleryWindow.h"

#include "GallerySamples.h"
#include "analysis/widgets/ChannelDlg.h"
#include "analysis/widgets/CurveDlg.h"
#include "analysis/widgets/GraphCtrl.h"
#include "analysis/widgets/HisDlg.h"
#include "analysis/widgets/HistogramGraph.h"
#include "analysis/widgets/HistogramPane.h"
#include "analysis/widgets/LevelDialogs.h"
#include "analysis/widgets/NumEdit.h"
#include "analysis/widgets/ProfileDlg.h"
#include "analysis/widgets/PseudoColorDlg.h"
#include "analysis/widgets/SurfaceDlg.h"
#include "count/wnd/CountGlobalDlg.h"
#include "count/wnd/CountManualAddDlg.h"
#include "count/wnd/CountOptionDlg.h"
#include "count/wnd/CountPresetUi.h"
#include "db/wnd/DbColumnDlg.h"
#include "db/wnd/DbInsertDlg.h"
#include "imageops/wnd/AdjustDlgs.h"
#include "imageops/wnd/AdvancedFilterDlg.h"
#include "imageops/wnd/AutoClippingDlg.h"
#include "imageops/wnd/ChoiceDlgs.h"
#include "imageops/wnd/FilterSheet.h"
#include "imageops/wnd/KerStructDlg.h"
#include "imageops/wnd/ResampleDlgs.h"
#include "measure/panes/ColpresetDlgs.h"
#include "measure/panes/LuaDlg.h"
#include "measure/panes/LuamanDlg.h"
#include "measure/panes/TypeListDlgs.h"
#include "multiimage/wnd/CompositePresetDlgs.h"
#include "multiimage/wnd/DialogDyeList.h"
#include "multiimage/wnd/DialogSelectColor.h"
#include "platform/win/ScreenDpi.h"
#include "ui/ThemeColors.h"
#include "ui/widgets/CheckComboBox.h"
#include "ui/widgets/ColorButton.h"
#include "ui/widgets/ColorDialogEx.h"
#include "ui/widgets/ColorPopupMenu.h"
#include "ui/widgets/CompareDlg.h"
#include "ui/widgets/DockablePaneEx.h"
#include "ui/widgets/EditControls.h"
#include "ui/widgets/ExportOptionsDlg.h"
#include "ui/widgets/ListCtrlCy.h"
#include "ui/widgets/PreferencesSheet.h"
#include "ui/widgets/ProgressDlg.h"
#include "ui/widgets/ResDlg.h"
#include "ui/widgets/SmallDialogs.h"
#include "ui/widgets/ThemedControls.h"
#include "ui/widgets/ToolBarEx.h"
#include "ui/widgets/TreeOptionsCtrl.h"
#include "ui/widgets/UiStyleSwitch.h"
#include "ui/widgets/VisualManagerDialog.h"
#include "ui/widgets/WholeNumberSpinBox.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

namespace {

// A colour image with a gradient, for the analysis dialogs.
PackedDibPtr SampleRgbImage()
{
    // The size keeps the three formulas within a byte without clamping: the highest values are 149
    // for r, 199 for x and 174 for their mean. A larger image would wrap around in the casts.
    PackedDibPtr d = AllocateDib(200, 150, 24);
    for (int r = 0; r < 150; ++r) {
        uint8_t* row = DibStoredRow(d.get(), r);
        for (int x = 0; x < 200; ++x) {
            row[3 * x] = uint8_t(r);
            row[3 * x + 1] = uint8_t(x);
            row[3 * x + 2] = uint8_t((x + r) / 2);
        }
    }
    return d;
}

// Gives the four histograms clearly different shapes, so that a dialog showing the wrong one can
// be told at sight: a hump, a rising line, a sawtooth and a falling line.
LevelHistograms SampleHistograms()
{
    LevelHistograms h{};
    for (int i = 0; i < 256; ++i) {
        // The hump is 1000 at level 128 and falls to 181 at level 0 (128 * 128 / 20 = 819). It
        // must stay above zero, because the difference is signed and a negative one would turn
        // into a huge count in the cast.
        h[0][size_t(i)] = uint32_t(1000 - (i - 128) * (i - 128) / 20);
        h[1][size_t(i)] = uint32_t(200 + i);
        // Restarts every 50 levels, running from 400 up to 596.
        h[2][size_t(i)] = uint32_t(400 + (i % 50) * 4);
        h[3][size_t(i)] = uint32_t(456 - i);
    }
    return h;
}

RangeDialogData SampleRangeData()
{
    RangeDialogData d;
    d.histograms = SampleHistograms();
    d.low = 30;
    d.high = 220;
    // Both actions work on the data passed to them and capture nothing, so they remain valid when
    // the structure is copied or moved. Best fit widens the range from 30..220 to 10..240; invert
    // is set but leaves the data as it is.
    d.bestFit = [](RangeDialogData& r) { r.low = 10, r.high = 240; };
    d.invert = [](RangeDialogData&) {};
    return d;
}

ThresholdDialogData SampleThresholdData()
{
    ThresholdDialogData d;
    d.histograms = SampleHistograms();
    d.colour = true;
    // Level 128 is also where the first sample histogram peaks, so the threshold cuts that hump in
    // half.
    d.threshold = 128;
    return d;
}

// The camera-panel look: a themed dialog embedded as a page.
class SamplePanel : public CVisualManagerDialog {
public:
    explicit SamplePanel(QWidget* parent) : CVisualManagerDialog(parent)
    {
        // Qt::Widget takes away the window type a dialog normally has. Without it the panel would
        // open as a window of its own instead of taking its place in the page's layout.
        setWindowFlags(Qt::Widget);
        auto* grid = new QGridLayout(this);
        auto* exposure = new QGroupBox(QStringLiteral("Exposure"), this);
        auto* form = new QFormLayout(exposure);
        auto* autoExposure = new QCheckBox(QStringLiteral("Auto exposure"), exposure);
        autoExposure->setChecked(true);
        form->addRow(autoExposure);
        auto* time = new QSlider(Qt::Horizontal, exposure);
        time->setRange(1, 1000);
        time->setValue(350);
        form->addRow(QStringLiteral("Time (ms):"), time);
        auto* gain = new WholeNumberSpinBox(exposure);
        gain->setRange(100, 500);
        gain->setValue(180);
        form->addRow(QStringLiteral("Gain (%):"), gain);
        auto* locked = new QCheckBox(QStringLiteral("Lock target (disabled)"), exposure);
        // The disabled controls in this panel are there for their look: the styles have to draw
        // that state too.
        locked->setEnabled(false);
        form->addRow(locked);
        grid->addWidget(exposure, 0, 0);

        auto* colour = new QGroupBox(QStringLiteral("Colour"), this);
        auto* colourForm = new QFormLayout(colour);
        auto* rgb = new QRadioButton(QStringLiteral("RGB"), colour);
        rgb->setChecked(true);
        colourForm->addRow(rgb);
        colourForm->addRow(new QRadioButton(QStringLiteral("Monochrome"), colour));
        auto* format = new CVisualManagerComboBox(colour);
        format->addItems(
            {QStringLiteral("RGB24"), QStringLiteral("RGB48"), QStringLiteral("RAW16")});
        colourForm->addRow(QStringLiteral("Format:"), format);
        auto* channels = new CCheckComboBox(colour);
        channels->addItems(
            {QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")});
        // Checks red and blue but not green, so the combo box has a partial selection to display.
        for (int i = 0; i < 3; ++i)
            channels->SetCheck(i, i != 1);
        colourForm->addRow(QStringLiteral("Channels:"), channels);
        grid->addWidget(colour, 0, 1);

        auto* buttons = new QHBoxLayout;
        buttons->addWidget(new QPushButton(QStringLiteral("White Balance"), this));
        buttons->addWidget(new QPushButton(QStringLiteral("Defaults"), this));
        auto* disabled = new QPushButton(QStringLiteral("Dark Field"), this);
        disabled->setEnabled(false);
        buttons->addWidget(disabled);
        // The buttons take row 1 and span both columns, below the two groups.
        grid->addLayout(buttons, 1, 0, 1, 2);
        // Called last, when all the controls of the panel exist; one added after this line would
        // not be there for the call to find.
        ThemeChildControls(false);
    }
};

} // namespace

// Builds the window in one go: toolbar, docked histogram, status bar, then the tabs. The widgets
// get the window or one of its children as parent, directly or through a layout or tab widget, so
// Qt deletes them with it. The page functions make unparented widgets that addTab takes over.
GalleryWindow::GalleryWindow()
{
    setWindowTitle(QStringLiteral("Widget gallery"));
    resize(ScaleDpiX(1000), ScaleDpiY(680));

    auto* bar = new CMFCToolBarEx(QStringLiteral("Pane toolbar"), this);
    // Static, so that the table outlives the constructor for a toolbar that refers to it later.
    // The entry with id 0 and no text key closes it.
    static const ToolTipEntry tips[] = {{30913, "ids_backward"},
                                        {30912, "ids_forward"},
                                        {30247, "ids_urtoolbarcopy"},
                                        {30246, "ids_remove"},
                                        {0, nullptr}};
    // The toolbar gets its actions from this function, one for each command id it passes. The id
    // is kept as the action's data; nothing is connected to the actions here, so the buttons are
    // for display.
    bar->LoadToolBarWithTips(288, true, tips, [this](uint32_t id) {
        auto* a = new QAction(this);
        a->setData(id);
        return a;
    });
    auto* style = new CMFCToolBarComboBoxButtonTooltip(0, bar);
    // The items are added in code order, starting at 0, so an item's index is its style code. The
    // current index and the change handler below both depend on that; sorting or skipping styles
    // would break them.
    for (int code = 0; code < UiStyleCount; ++code)
        style->addItem(QString::fromLatin1(UiStyleInfoFor(code).className) +
                       QStringLiteral(" (%1)").arg(code));
    // Set before the signal is connected, so that selecting the style already active doesn't apply
    // it again in the middle of construction.
    style->setCurrentIndex(ActiveUiStyle());
    style->setToolTip(QStringLiteral("UI style"));
    connect(style, &QComboBox::currentIndexChanged, this,
            [this](int code) { ApplyUiStyle(code, nullptr, this); });
    bar->addSeparator();
    bar->addWidget(style);
    addToolBar(bar);

    auto* pane = new CDockablePaneEx(QStringLiteral("Histogram"), this);
    auto* histogram = new CHistogramGraph(8, nullptr, pane);
    // The depth must be the same 8 as the graph's. SetCounts receives a bare pointer without a
    // length, and the graph can't notice a table that is too short for its levels.
    const std::vector<float> counts = MakeSampleHistogram(8);
    histogram->SetCounts(counts.data());
    histogram->hasData = true;
    pane->setWidget(histogram);
    addDockWidget(Qt::RightDockWidgetArea, pane);

    auto* progress = new QProgressBar(this);
    progress->setRange(0, 100);
    // A fixed value: nothing advances this bar, it only shows a partly filled one.
    progress->setValue(62);
    progress->setMaximumWidth(ScaleDpiX(160));
    statusBar()->showMessage(QStringLiteral("Ready"));
    statusBar()->addPermanentWidget(progress);

    m_tabs = new QTabWidget(this);
    m_tabs->addTab(makeControlsPage(), QStringLiteral("Controls"));
    m_tabs->addTab(makeTreePage(), QStringLiteral("Tree options"));
    m_tabs->addTab(makeGraphsPage(), QStringLiteral("Graphs"));
    // Has to run before makeDialogsPage, which creates one button for each entry of m_dialogs as
    // it finds them. With an empty list the page would have only the worker button.
    makeDialogs();
    m_tabs->addTab(makeDialogsPage(), QStringLiteral("Dialogs"));
    setCentralWidget(m_tabs);
}

// Puts single controls on one page with values already set: the themed panel on top, a grid of
// labelled inputs below it, and a list that takes the rest of the height.
QWidget* GalleryWindow::makeControlsPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new SamplePanel(page));

    auto* row = new QGridLayout;
    auto* colour = new CColorButton(RGB(255, 0, 0), page);
    colour->SetColor(RGB(0, 160, 230));
    // Kept for OpenSamplePopup, which casts this pointer back to CColorButton. Whatever is stored
    // here must therefore be exactly such a button or derived from it.
    m_colourButton = colour;
    row->addWidget(new QLabel(QStringLiteral("Overlay colour:"), page), 0, 0);
    row->addWidget(colour, 0, 1);
    auto* browse = new CMFCEditBrowseCtrlEx(page);
    browse->EnableFolderBrowseButton();
    browse->setText(QStringLiteral("/data/captures"));
    row->addWidget(new QLabel(QStringLiteral("Folder:"), page), 0, 2);
    row->addWidget(browse, 0, 3);
    auto* num = new CNumEdit(page);
    auto* spin = new CNumSpinCtrl(page);
    // The spin control is tied to its edit first, then gets range, step and position. From 0.05 it
    // can go up in steps of 0.01 to 0.09; the next step, 0.10, would lie above the limit of
    // 0.0999.
    spin->SetBuddyEdit(num);
    spin->SetRange(0, 0.0999f);
    spin->SetDelta(0.01f);
    spin->SetPos(0.05f);
    auto* numRow = new QHBoxLayout;
    // Without spacing the edit and its spin buttons look like a single control.
    numRow->setSpacing(0);
    numRow->addWidget(num);
    numRow->addWidget(spin);
    row->addWidget(new QLabel(QStringLiteral("Correction:"), page), 1, 0);
    row->addLayout(numRow, 1, 1);
    auto* name = new CMFCEditWithReturn(page);
    name->setPlaceholderText(QStringLiteral("Enter applies"));
    row->addWidget(new QLabel(QStringLiteral("Search:"), page), 1, 2);
    row->addWidget(name, 1, 3);
    layout->addLayout(row);

    auto* list = new CListCtrlCy(page);
    list->setHeaderLabels({QStringLiteral("#"), QStringLiteral("Shape"), QStringLiteral("Length"),
                           QStringLiteral("Area")});
    const char* shapes[] = {"Line", "Circle", "Polygon", "Rectangle", "Angle"};
    // A tree item created with the list as its parent adds itself to the list and is owned by it,
    // so the pointer isn't needed. The first row reads 12.50 um and 80.0 um2, the fifth 62.50 um
    // and 240.0 um2.
    for (int i = 0; i < 5; ++i)
        new QTreeWidgetItem(list, {QString::number(i + 1), QString::fromLatin1(shapes[i]),
                                   QStringLiteral("%1 um").arg(12.5 * (i + 1), 0, 'f', 2),
                                   QStringLiteral("%1 um2").arg(40.0 * (i + 2), 0, 'f', 1)});
    // Selects the second row, Circle, to show the selection colours; the rows must exist by then.
    list->topLevelItem(1)->setSelected(true);
    layout->addWidget(list, 1);
    return page;
}

QWidget* GalleryWindow::makeTreePage()
{
    // Created without a parent: the tab widget becomes the parent when the constructor adds the
    // page.
    auto* tree = new CTreeOptionsCtrl;
    FillSampleTree(tree);
    return tree;
}

// Shows the profile graph over the full width with its zoom buttons below, then two histograms set
// up to differ as much as possible. The grid has three columns because of the three buttons.
QWidget* GalleryWindow::makeGraphsPage()
{
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    auto* graph = new CGraphImpl(true, page);
    // MaxSamples is the longest profile used here, which gives zooming in the most detail to
    // reveal. The static copy is computed once and stays valid for the rest of the program.
    static const SampleProfile profile = MakeSampleProfile(CGraphModel::MaxSamples);
    // One length is passed for four arrays; that holds because MakeSampleProfile resizes all of
    // them to the same count. 255 is the upper limit its samples are clamped to.
    graph->SetData(profile.red.data(), profile.green.data(), profile.blue.data(),
                   profile.luma.data(), int(profile.luma.size()), 255);
    layout->addWidget(graph, 0, 0, 1, 3);
    auto* zoomIn = new QPushButton(QStringLiteral("Zoom in X"), page);
    auto* zoomOut = new QPushButton(QStringLiteral("Zoom out X"), page);
    auto* fit = new QPushButton(QStringLiteral("Best fit"), page);
    // The graph is given as the context object, so Qt drops the connection when the graph is
    // destroyed and the captured pointer can't be used afterwards. The argument true stands for
    // the X direction, as the button texts say.
    connect(zoomIn, &QPushButton::clicked, graph, [graph] { graph->ZoomIn(true); });
    connect(zoomOut, &QPushButton::clicked, graph, [graph] { graph->ZoomOut(true); });
    connect(fit, &QPushButton::clicked, graph, [graph] { graph->BestFit(); });
    layout->addWidget(zoomIn, 1, 0);
    layout->addWidget(zoomOut, 1, 1);
    layout->addWidget(fit, 1, 2);

    auto* colour = new CHistogramGraph(8, nullptr, page);
    // Static storage keeps the table at a fixed address after this function returns, since
    // SetCounts is handed only a pointer.
    static const std::vector<float> eight = MakeSampleHistogram(8);
    colour->SetCounts(eight.data());
    colour->hasData = true;
    colour->editable = true;
    // Twelve bits mean 4096 levels per channel, so this graph needs its own table of 4 * 4096
    // values. The first graph is an editable colour one; this one shows just the grey channel with
    // the linear scale switched off.
    auto* mono = new CHistogramGraph(12, nullptr, page);
    static const std::vector<float> twelve = MakeSampleHistogram(12);
    mono->SetCounts(twelve.data());
    mono->hasData = true;
    mono->mono = true;
    mono->channel = HC_GREY;
    mono->linear = false;
    layout->addWidget(colour, 2, 0, 1, 2);
    layout->addWidget(mono, 2, 2);
    // Extra height is shared 3 to 2 between the profile and the histograms. The button row between
    // them has no stretch and keeps its natural height.
    layout->setRowStretch(0, 3);
    layout->setRowStretch(2, 2);
    return page;
}

// Fills m_dialogs with pairs of a name and a function that builds the dialog for a given parent.
// No dialog is created here: a function runs when its dialog is wanted, so each opening starts
// with a new one. Data that a dialog may refer to, or that is costly to build, is static inside
// the function and is shared by later openings.
void GalleryWindow::makeDialogs()
{
    m_dialogs = {
        {QStringLiteral("colour"),
         [](QWidget* p) { return std::make_unique<CMFCColorDialogEx>(RGB(0, 160, 230), p); }},
        {QStringLiteral("resolution"),
         [](QWidget* p) {
             ResDlgSetup setup;
             // The number of each length unit says how many of them make a metre: 100 centimetres,
             // 1e6 micrometres. The pixel entry has 1.
             setup.units = {{"pixel", "px", 1, true},        {"metre", "m", 1, true},
                            {"centimetre", "cm", 100, true}, {"millimetre", "mm", 1000, true},
                            {"micrometre", "um", 1e6, true}, {"nanometre", "nm", 1e9, true}};
             setup.magnifications = {{"4x", 3.1e5}, {"10x", 7.7e5}, {"40x", 3.1e6}};
             // The starting resolution 7.7e5 equals the one listed for 10x, so the dialog opens on
             // a value that matches one of its magnifications.
             return std::make_unique<CResDlg>(7.7e5, setup, p);
         }},
        {QStringLiteral("dpi"), [](QWidget* p) { return std::make_unique<CDpiDlg>(300, p); }},
        {QStringLiteral("wait"), [](QWidget* p) { return std::make_unique<CWaitDlg>(5000, p); }},
        {QStringLiteral("compare"),
         [](QWidget* p) {
             // The four integers are never read here; their addresses serve as distinct identities
             // for the candidates. Being static, they keep those addresses after the function
             // returns.
             static int views[4];
             std::vector<CompareCandidate> c;
             // The candidates are slices 1 to 4; slice_0.tif, passed on its own below, is the
             // image they are compared with and so isn't among them.
             for (int i = 0; i < 4; ++i)
                 c.push_back(
                     {&views[i], QStringLiteral("/data/stack/slice_%1.tif").arg(i + 1), false});
             return std::make_unique<CCompareDlg>(c, QStringLiteral("slice_0.tif"), p);
         }},
        {QStringLiteral("exportoptions"),
         [](QWidget* p) { return std::make_unique<CExportOptionsDlg>(1024, nullptr, p); }},
        {QStringLiteral("dbcolumn"),
         [](QWidget* p) {
             // The lambda runs on the first opening and fills the fixed columns once. The list
             // stays alive after this function has returned the dialog, which a local one would
             // not.
             static std::vector<DbColumn> columns = [] {
                 std::vector<DbColumn> c;
                 AddFixedDbColumns(c);
                 return c;
             }();
             DbColumn stain;
             stain.name = QStringLiteral("Stain");
             stain.displayName = QStringLiteral("Stain");
             stain.kind = DbValueKind::Text;
             stain.defaultValue = DbLastInputDefault;
             return std::make_unique<CDbColumnDlg>(columns, -1, true, stain, p);
         }},
        {QStringLiteral("dbvalue"),
         [](QWidget* p) {
             // The ampersand in H&E is useful here: Qt takes a single & in label and button texts
             // as the mark of a shortcut letter, so a dialog that doesn't escape it shows the text
             // wrongly.
             return std::make_unique<CDbValueDlg>(
                 DbValueKind::Text, QStringList{QStringLiteral("H&E"), QStringLiteral("Gram")},
                 true, p);
         }},
        {QStringLiteral("dbinsert"),
         [](QWidget* p) {
             // A list separate from the one of the column dialog above, although both start with
             // the same fixed columns: this one is extended, and the other must not see the
             // additions.
             static std::vector<DbColumn> columns = [] {
                 std::vector<DbColumn> c;
                 AddFixedDbColumns(c);
                 // Five columns of five different kinds, so that the insert dialog has to offer an
                 // input for text, number, picture, time and yes/no.
                 const std::pair<const char*, DbValueKind> user[] = {
                     {"Sample", DbValueKind::Text},
                     {"Count", DbValueKind::Int},
                     {"Photo", DbValueKind::Image},
                     {"Taken", DbValueKind::Timestamp},
                     {"Checked", DbValueKind::Bit}};
                 for (const auto& [name, kind] : user) {
                     DbColumn u;
                     u.name = u.displayName = QString::fromLatin1(name);
                     u.kind = kind;
                     c.push_back(u);
                 }
                 return c;
             }();
             return std::make_unique<CDbInsertDlg>(columns, nullptr, p);
         }},
        {QStringLiteral("name"),
         [](QWidget* p) {
             return std::make_unique<CNameDlg>(QStringLiteral("New Preset"),
                                               QStringLiteral("Fluorescence"), true, p);
         }},
        {QStringLiteral("countpresets"),
         [](QWidget* p) {
             // The second name holds an ampersand, again to show how the dialog copes with one.
             std::vector<CountAutoSave> presets = {{QStringLiteral("Nuclei"), 24, {}},
                                                   {QStringLiteral("Cells & debris"), 48, {}}};
             // The dialog is a template over the preset type and learns the file extension and the
             // reading and writing functions from its arguments. The type and both functions have
             // to belong together.
             return std::make_unique<CCountPreset<CountAutoSave>>(QStringLiteral(".capst"), presets,
                                                                  &ReadCountAutoPresets,
                                                                  &WriteCountAutoPresets, p);
         }},
        {QStringLiteral("countoption"),
         [](QWidget* p) {
             // Only the minimum area is switched on and given a value; the other options keep the
             // defaults of the structure. The limit is passed as text, not as a number.
             CountOptions o;
             o.bEnableArea = 1;
             o.strminArea = QStringLiteral("10");
             return std::make_unique<CCountOptionDlg>(p, 0x0000FFu, o);
         }},
        {QStringLiteral("countglobal"),
         [](QWidget* p) { return std::make_unique<CCountGlobalDlg>(p); }},
        {QStringLiteral("countmanualadd"),
         [](QWidget* p) { return std::make_unique<CCountManualAddDlg>(0x0000FFu, p); }},
        {QStringLiteral("selectcolor"),
         [](QWidget* p) { return std::make_unique<CDialogSelectColor>(0x00FF00u, QString(), p); }},
        {QStringLiteral("addimage"),
         [](QWidget* p) {
             return std::make_unique<CDialogAddImage>(0x0000FFu, QString(), true, false, p);
         }},
        {QStringLiteral("dyelist"), [](QWidget* p) { return std::make_unique<CDialogDyeList>(p); }},
        {QStringLiteral("compositeman"),
         [](QWidget* p) {
             // Both presets get nothing but a name, so the list has entries to show while their
             // contents are empty.
             std::vector<CompositePreset> presets(2);
             presets[0].name = u"DAPI / FITC / TRITC";
             presets[1].name = u"R&D";
             return std::make_unique<CCompositeManDlg>(presets, p);
         }},
        {QStringLiteral("compositeava"),
         [](QWidget* p) {
             return std::make_unique<CCompositeAvaDlg>(QStringList{QStringLiteral("dapi.tif"),
                                                                   QStringLiteral("fitc.tif"),
                                                                   QStringLiteral("tritc.tif")},
                                                       p);
         }},
        {QStringLiteral("preferences"),
         [](QWidget* p) {
             // The sheet opens on the start page for the camera pane's Misc command, in the
             // variant without astro. The gallery's pages come from RegisterSamplePreferencePages,
             // which has to run before the sheet is opened.
             PreferencesContext context;
             return std::make_unique<CPreferencesSheet>(
                 p, context, PreferencesStartPage(PrefCmd::CameraPaneMisc, false));
         }},
        // The image operations' dialogs, on a sample image of their own.
        {QStringLiteral("adjustbc"),
         [](QWidget* p) { return std::make_unique<CAdjustBCDlg>(SamplePreviewTarget(), p); }},
        {QStringLiteral("adjustcolor"),
         [](QWidget* p) { return std::make_unique<CAdjustColorDlg>(SamplePreviewTarget(), p); }},
        {QStringLiteral("gamma"),
         [](QWidget* p) { return std::make_unique<CAdjustGammaDlg>(SamplePreviewTarget(), p); }},
        {QStringLiteral("hms"),
         [](QWidget* p) { return std::make_unique<CAdjustHmsDlg>(SamplePreviewTarget(), p); }},
        {QStringLiteral("autoclipping"),
         [](QWidget* p) { return std::make_unique<CAutoClippingDlg>(p); }},
        {QStringLiteral("clrquant"),
         [](QWidget* p) { return std::make_unique<CClrQuantDlg>(24, p); }},
        {QStringLiteral("colorbits"),
         [](QWidget* p) { return std::make_unique<CColorBitsDlg>(8, p); }},
        {QStringLiteral("colorselect"), [](QWidget* p) { return std::make_unique<CColorDlg>(p); }},
        {QStringLiteral("nlm"),
         [](QWidget* p) { return std::make_unique<CNlmDlg>(SamplePreviewTarget(), p); }},
        {QStringLiteral("unsharpmask"),
         [](QWidget* p) { return std::make_unique<CUnsharpmaskDlg>(SamplePreviewTarget(), p); }},
        {QStringLiteral("edgepreservingsmooth"),
         [](QWidget* p) {
             return std::make_unique<CEdgePreservingSmoothDlg>(SamplePreviewTarget(), p);
         }},
        {QStringLiteral("filtersheet"),
         [](QWidget* p) {
             // SamplePreviewTarget returns a target for the same static image at each call, so
             // this sheet and the adjustment dialogs preview on shared pixels, not on a copy for
             // each.
             return std::make_unique<CFilterSheet>(QStringLiteral("Filters"), SamplePreviewTarget(),
                                                   p);
         }},
        {QStringLiteral("kerneleditor"),
         [](QWidget* p) {
             // Static because the dialog is given a pointer into the list as well as the list
             // itself. Index 9 needs at least ten default kernels; check it when that list gets
             // shorter.
             static const KernelList list = DefaultConvolutionKernels();
             return std::make_unique<CKerStructDlg>(&list[9], false, list, p);
         }},
        {QStringLiteral("rotate"), [](QWidget* p) { return std::make_unique<CRotateDlg>(0, p); }},
        {QStringLiteral("imagesize"),
         [](QWidget* p) { return std::make_unique<CScaleDlg>(640, 480, 1, p); }},
        {QStringLiteral("curve"),
         [](QWidget* p) {
             // The dialog receives this object, which outlives it. The next opening is handed the
             // same object, not a new one with default values.
             static CurveEditData data;
             return std::make_unique<CCurve3Dlg>(data, p);
         }},
        {QStringLiteral("range"),
         [](QWidget* p) {
             // SampleRangeData runs on the first opening only. Later openings get the same object
             // with whatever range it then holds, not necessarily 30..220.
             static RangeDialogData data = SampleRangeData();
             return std::make_unique<CRangeDlg>(data, p);
         }},
        {QStringLiteral("binary"),
         [](QWidget* p) {
             // Kept between openings in the same way as the range data above.
             static ThresholdDialogData data = SampleThresholdData();
             return std::make_unique<CThresholdDlg>(data, p);
         }},
        {QStringLiteral("pseudocolor"),
         [](QWidget* p) {
             // An 8-bit image, unlike the 24-bit samples used by the neighbouring dialogs: pseudo
             // colour works from a single grey value per pixel.
             static PackedDibPtr grey = AllocateDib(64, 64, 8);
             return std::make_unique<CPseudoColorDlg>(grey, nullptr, p);
         }},
        {QStringLiteral("histogramdlg"),
         [](QWidget* p) {
             // The dialog gets a raw pointer from get(), so the owner must live longer than the
             // dialog; a local owner would free the pixels on return.
             static PackedDibPtr image = SampleRgbImage();
             return std::make_unique<CHisDlg>(image.get(), p);
         }},
        {QStringLiteral("histogramoptions"),
         [](QWidget* p) { return std::make_unique<CHistogramOptionDlg>(false, true, p); }},
        {QStringLiteral("channel"), [](QWidget* p) { return std::make_unique<CChannelDlg>(p); }},
        {QStringLiteral("profile"),
         [](QWidget* p) { return std::make_unique<CProfileDlg>(true, p); }},
        {QStringLiteral("surfaceplot"),
         [](QWidget* p) {
             // The same ownership as for the histogram dialog, with an image of its own.
             static PackedDibPtr image = SampleRgbImage();
             return std::make_unique<C3DDlg>(image.get(), p);
         }},
        {QStringLiteral("progress"),
         [](QWidget* p) {
             // A context whose worker is never started: the dialog as it looks while one runs.
             struct Idle : ProcessContextBase {};
             auto dialog = std::make_unique<CProgressDlg>(new Idle, p);
             return dialog;
         }},
        {QStringLiteral("luaman"), [](QWidget* p) { return std::make_unique<CLuamanDlg>(p); }},
        {QStringLiteral("lua"),
         [](QWidget* p) {
             // A vector of unique_ptr can't be copied, so the dialog is given this very object by
             // reference. It must therefore be static, even though it is empty.
             static const std::vector<std::unique_ptr<LuaObject>> none;
             return std::make_unique<CLuaDlg>(none, p);
         }},
        {QStringLiteral("meatype"), [](QWidget* p) { return std::make_unique<CMeatypeDlg>(p); }},
        {QStringLiteral("addmeatype"),
         [](QWidget* p) { return std::make_unique<CAddMeatypeDlg>(p); }},
        {QStringLiteral("coltype"), [](QWidget* p) { return std::make_unique<CColtypeDlg>(p); }},
        {QStringLiteral("colpresetman"),
         [](QWidget* p) { return std::make_unique<CColpresetManDlg>(p); }},
        {QStringLiteral("rowtype"), [](QWidget* p) { return std::make_unique<CRowtypeDlg>(p); }},
    };
}

// Makes one button for each entry of m_dialogs, then a separate one that runs a real worker. The
// entries must be in place before this call, since the list is read only once.
QWidget* GalleryWindow::makeDialogsPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    for (const GalleryDialog& d : m_dialogs) {
        // This entry's dialog belongs to a worker that never starts, so nothing would move its
        // progress or end it. The button below the loop shows progress with a worker that runs.
        if (d.name == QLatin1String("progress"))
            continue;
        auto* button = new QPushButton(QStringLiteral("Open the %1 dialog").arg(d.name), page);
        // The function is copied into the handler, because d is a reference used by the loop. A
        // later change to m_dialogs doesn't affect a button already made.
        connect(button, &QPushButton::clicked, this, [this, make = d.make] {
            // The window is the parent, but the unique_ptr owns the dialog and deletes it as soon
            // as exec returns. Qt then removes it from the parent's children, so it isn't deleted
            // a second time.
            std::unique_ptr<QWidget> w = make(this);
            // The functions return plain widgets, and only a QDialog has exec. Any other widget
            // would be destroyed at the end of the handler without having been shown.
            if (auto* dialog = dynamic_cast<QDialog*>(w.get()))
                dialog->exec();
        });
        layout->addWidget(button);
    }
    auto* progress = new QPushButton(QStringLiteral("Run a worker with the progress dialog"), page);
    connect(progress, &QPushButton::clicked, this, [this] {
        struct Work : ProcessContextBase {};
        // The reference keeps the context alive in this handler until RunWorkerWithProgress
        // returns. The worker function captures just the raw pointer and doesn't add a reference
        // of its own.
        usys_ref<Work> context(new Work);
        RunWorkerWithProgress(
            context.get(),
            [c = context.get()] {
                // 51 steps of 40 ms, so a full run takes about two seconds. The cancel flag is
                // read before each step, which means a cancelled run stops after at most one more
                // pause.
                for (int p = 0; p <= 100 && !c->cancel.load(); p += 2) {
                    PostProgress(*c, uint32_t(p));
                    QThread::msleep(40);
                }
                // Posted after the loop whether it ran to 100 or was cancelled. The value lies
                // just above the percentages, so it can't be mistaken for one.
                PostProgress(*c, 101);
            },
            QStringLiteral("The worker could not be started."), this);
    });
    layout->addWidget(progress);
    // Takes up the free height below the buttons, so they stay together at the top.
    layout->addStretch(1);
    return page;
}

// Opens the colour popup from code, as a click on the button would, and hands the popup back to
// the caller. It relies on makeControlsPage having stored the button, which the constructor sees
// to.
QWidget* GalleryWindow::OpenSamplePopup()
{
    // A static cast does no check at run time; it is right because the only pointer stored there
    // is the CColorButton of the controls page.
    auto* button = static_cast<CColorButton*>(m_colourButton);
    button->OnShowColorPopup();
    return button->popup();
}
