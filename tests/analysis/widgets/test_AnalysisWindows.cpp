// The histogram pane, the line profile window, the histogram dialog, the channel choice and the
// surface plot's pages as a user works them.
#include "analysis/HistogramPaneModel.h"
#include "analysis/ImageDialogHooks.h"
#include "analysis/StatisticsRows.h"
#include "analysis/SurfacePlotGlyphs.h"
#include "analysis/widgets/ChannelDlg.h"
#include "analysis/widgets/GraphCtrl.h"
#include "analysis/widgets/HisDlg.h"
#include "analysis/widgets/HistogramCtrl.h"
#include "analysis/widgets/HistogramPane.h"
#include "analysis/widgets/LevelPlotCtrl.h"
#include "analysis/widgets/ProfileDlg.h"
#include "analysis/widgets/SurfaceDlg.h"
#include "image/PackedDib.h"
#include "platform/i18n/I18n.h"
#include "platform/win/ScreenDpi.h"
#include "tests/app/QtAppEnvironment.h"
#include "ui/widgets/DesktopDocuments.h"
#include "ui/widgets/DialogMessages.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const auto* const kAnalysisWindowsApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

struct Registrations {
    std::vector<bool> calls; // true registered, false removed
};

} // namespace

TEST(HistogramPane, StillHistogramExportAndButtons)
{
    CHistogramPane pane(nullptr);
    EXPECT_FALSE(pane.action(31659)->isEnabled());
    std::vector<uint32_t> counts(256, 0);
    counts[3] = 7;
    counts[255] = 1;
    pane.ShowImageHistogram(8, true, counts.data());
    EXPECT_TRUE(pane.action(31659)->isEnabled());
    EXPECT_TRUE(pane.action(31459)->isEnabled());
    EXPECT_FALSE(pane.action(31460)->isEnabled());
    QTemporaryDir dir;
    const QString path = dir.filePath("h.txt");
    ASSERT_TRUE(pane.ExportTo(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    EXPECT_EQ(lines.size(), 257); // 256 lines and the empty rest
    EXPECT_EQ(lines[3], QByteArray("3 7\r"));
    EXPECT_EQ(lines[255], QByteArray("255 1\r"));
    // An empty graph: zoom and export go grey.
    pane.ShowImageHistogram(0, true, nullptr);
    EXPECT_FALSE(pane.action(31659)->isEnabled());
    EXPECT_FALSE(pane.ExportTo(path));
}

TEST(HistogramPane, CameraRegistrationFollowsShowAndPause)
{
    Registrations r;
    CHistogramPane pane(
        [&r](void*, CameraHistogramCallback cb, void*) { r.calls.push_back(cb != nullptr); });
    int camera = 0;
    pane.SetShown(true);
    pane.AttachCamera(&camera, 1);
    ASSERT_EQ(r.calls, (std::vector<bool>{true}));
    pane.OnCommand(31473); // pause
    pane.OnCommand(31473); // resume
    EXPECT_EQ(r.calls, (std::vector<bool>{true, false, true}));
    pane.SetShown(false);
    EXPECT_EQ(r.calls.back(), false);
    pane.SetShown(true);
    EXPECT_EQ(r.calls.back(), true);
    // Another camera closing leaves this one alone; this one closing lets go.
    int other = 0;
    const size_t before = r.calls.size();
    pane.AttachCamera(&other, -1);
    EXPECT_EQ(r.calls.size(), before);
    pane.AttachCamera(&camera, -1);
    EXPECT_EQ(r.calls.back(), false);
    EXPECT_EQ(pane.camera(), nullptr);
}

TEST(HistogramPane, FirstFrameReconfiguresThenShows)
{
    CHistogramCtrl ctrl;
    ctrl.Configure(0, false, true);
    std::vector<uint32_t> grey(4096, 2);
    // A 12-bit grey frame: dropped, and the control reconfigures on its thread.
    CHistogramCtrl::OnCameraHistogram(grey.data(), 12 | 0x8000, &ctrl);
    QCoreApplication::processEvents();
    EXPECT_EQ(ctrl.queues().bitDepth(), 12);
    EXPECT_TRUE(ctrl.queues().mono());
    EXPECT_EQ(ctrl.queues().current(), nullptr);
    CHistogramCtrl::OnCameraHistogram(grey.data(), 12 | 0x8000, &ctrl);
    ctrl.queues().TakeReady();
    ASSERT_NE(ctrl.queues().current(), nullptr);
    EXPECT_EQ(ctrl.queues().current()[4095], 2u);
}

// A narrow pane with a colour histogram: the statistics break into rows above the graph, the
// read-out of the level under the mouse included, so that neither end is cut; a wide pane keeps
// them on one row.
TEST(HistogramPane, StatisticsTakeTheRowsTheyNeed)
{
    CHistogramCtrl ctrl;
    ctrl.Configure(8, false, false);
    ctrl.setShowStats(true);
    std::vector<uint32_t> counts(3 * 256);
    for (size_t i = 0; i < counts.size(); ++i)
        counts[i] = uint32_t(1000 + (i * 37) % 5000);
    ctrl.PushCounts(counts.data());
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(7);
    const QFontMetrics fm(font);
    const int rowHeight = fm.height() + ScaleDpiY(4);
    const QString names[4] = {i18n_string("ids_smax"), i18n_string("ids_smin"),
                              i18n_string("ids_savg"), i18n_string("ids_sstd")};
    ctrl.show();
    for (const int width : {260, 1600}) {
        ctrl.resize(width, 220);
        QCoreApplication::processEvents();
        ctrl.grab(); // a paint
        for (const int x : {-1, 3, width / 2, width - 3}) {
            const int y = ctrl.graphArea().top + 20;
            if (x >= 0) {
                QMouseEvent move(QEvent::MouseMove, QPointF(x, y), QPointF(x, y), Qt::NoButton,
                                 Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(&ctrl, &move);
                ctrl.grab();
            }
            const HistogramArea a = ctrl.graphArea();
            const int rows = a.top / rowHeight;
            EXPECT_EQ(a.top, rows * rowHeight) << width;
            const int level = x < 0 ? -1 : HistogramHoverLevel(x, y, 256, a, ctrl.view());
            const QStringList lines = StatisticsRows(
                HistogramStatsLine(counts.data(), 256, false, ctrl.linear(), level, names), fm,
                width);
            EXPECT_LE(lines.size(), rows) << width << " " << x;
            for (const QString& line : lines)
                EXPECT_LE(fm.horizontalAdvance(line), width) << line.toStdString();
            if (width == 1600)
                EXPECT_EQ(rows, 1);
            else
                EXPECT_GT(rows, 1);
        }
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&ctrl, &leave);
    }
}

TEST(ProfileDlg, TipOnceThenCurvesAndTextExport)
{
    int calls = 0;
    bool line = false;
    TheImageDialogHooks().getProfileSamples = [&](QWidget*, std::vector<COLORREF16>& s) {
        ++calls;
        if (!line)
            return -1;
        for (uint16_t v = 0; v < 100; ++v)
            s.push_back({v, v, v});
        return 255;
    };
    QWidget view;
    CProfileDlg dialog(true);
    dialog.setBoundView(&view);
    dialog.RefreshProfile();
    EXPECT_FALSE(dialog.graph()->HasData());
    line = true;
    dialog.RefreshProfile();
    EXPECT_TRUE(dialog.graph()->HasData());
    EXPECT_EQ(calls, 2);
    QTemporaryDir dir;
    ASSERT_TRUE(dialog.ExportTextTo(dir.filePath("p.txt"), true, true, true, true));
    QFile f(dir.filePath("p.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_EQ(text.count('\n'), 100); // grey: one number a line
    EXPECT_TRUE(text.startsWith("0\r\n1\r\n"));
    // The view going away: the dialog keeps its curves.
    dialog.setBoundView(nullptr);
    dialog.RefreshProfile();
    EXPECT_TRUE(dialog.graph()->HasData());
    TheImageDialogHooks() = ImageDialogHooks{};
}

TEST(ProfileDlg, TheSheetWithoutASpreadsheetProgramIsKeptAndTheUserTold)
{
    TheImageDialogHooks().getProfileSamples = [](QWidget*, std::vector<COLORREF16>& s) {
        for (uint16_t v = 0; v < 10; ++v)
            s.push_back({v, v, v});
        return 255;
    };
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + "/res/i18n", "en");
    QTemporaryDir dir;
    SetWrittenDocumentFolder(dir.filePath("Reports"));
    // The desktop's opener finds no program for a workbook (its exit code 3).
    QFile opener(dir.filePath("opener"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nexit 3\n");
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetDesktopOpener(opener.fileName());
    QStringList shown;
    const ScopedDialogMessageHook messageBoxes([&](MsgIcon, const QString& text) {
        shown << text;
        return true;
    });

    QWidget view;
    CProfileDlg dialog(true);
    dialog.setBoundView(&view);
    dialog.RefreshProfile();
    ASSERT_TRUE(dialog.action(31518)->isEnabled());
    dialog.action(31518)->trigger();
    QDeadlineTimer deadline(10000);
    while (shown.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    const QStringList files = QDir(dir.filePath("Reports")).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // Named after the window the user exported from.
    EXPECT_TRUE(files[0].startsWith(dialog.windowTitle() + u' ')) << files[0].toStdString();
    const QString path = QDir(dir.filePath("Reports")).filePath(files[0]);
    EXPECT_EQ(shown, QStringList{"No program to edit workbooks (.xlsx) was found on this "
                                 "computer.\n\nThe file is saved as:\n" +
                                 QDir::toNativeSeparators(path)});

    SetDesktopOpener({});
    SetWrittenDocumentFolder({});
    TheImageDialogHooks() = ImageDialogHooks{};
}

TEST(HisDlg, LuminosityOfPrimariesAndRangeReadOut)
{
    PackedDibPtr d = AllocateDib(3, 1, 24);
    uint8_t* row = DibStoredRow(d.get(), 0);
    const uint8_t px[9] = {0, 0, 255, 0, 255, 0, 255, 0, 0}; // red, green, blue (BGR bytes)
    std::memcpy(row, px, 9);
    const LevelHistogram h = ComputeLevelHistogram(d.get());
    EXPECT_EQ(h.counts[3][91], 1);
    EXPECT_EQ(h.counts[3][135], 1);
    EXPECT_EQ(h.counts[3][28], 1);
    // A grey image of one level counts every channel at that level only.
    for (int v = 0; v < 256; ++v) {
        PackedDibPtr g = AllocateDib(2, 2, 8);
        for (int r = 0; r < 2; ++r)
            std::memset(DibStoredRow(g.get(), r), v, 2);
        const LevelHistogram gh = ComputeLevelHistogram(g.get());
        ASSERT_EQ(gh.counts[3][size_t(v)], 4) << v;
        ASSERT_EQ(gh.maxCount[3], 4) << v;
    }
    CHisDlg dialog(d.get());
    dialog.ShowRange(28, 91);
    EXPECT_EQ(dialog.levelText(), "28...91");
    EXPECT_EQ(dialog.countText(), "2");
    EXPECT_EQ(dialog.percentText(), "66.67 %");
    dialog.ShowHover(300);
    EXPECT_EQ(dialog.levelText(), "255");
}

TEST(ChannelDlg, OkNeedsOneColumn)
{
    CChannelDlg d;
    EXPECT_TRUE(d.okButton()->isEnabled());
    for (int i = 0; i < 4; ++i)
        d.box(i)->setChecked(false);
    EXPECT_FALSE(d.okButton()->isEnabled());
    d.box(2)->setChecked(true);
    EXPECT_TRUE(d.okButton()->isEnabled());
}

TEST(SurfacePages, LightNeedsTrueColourAndSlidersScale)
{
    // A 20 × 20 image whose brightest sampled pixel has luminance 180.
    PackedDibPtr d = AllocateDib(20, 20, 24);
    for (int r = 0; r < 20; ++r)
        std::memset(DibStoredRow(d.get(), r), 180, 60);
    C3DDlg dialog(d.get());
    CLightingDlg* light = dialog.lightingPage();
    CRenderModeDlg* render = dialog.renderPage();
    light->enable->setChecked(true);
    light->OnEnableLight();
    EXPECT_TRUE(dialog.surface()->state().light);
    EXPECT_TRUE(light->sliders[0]->isEnabled());
    render->trueColour->setChecked(false);
    render->OnTrueColor();
    EXPECT_FALSE(dialog.surface()->state().light);
    EXPECT_FALSE(light->enable->isChecked());
    EXPECT_FALSE(light->sliders[0]->isEnabled());
    render->trueColour->setChecked(true);
    render->OnTrueColor();
    EXPECT_TRUE(light->enable->isEnabled());
    EXPECT_FALSE(light->enable->isChecked());

    light->sliders[0]->setValue(37);
    EXPECT_FLOAT_EQ(dialog.surface()->state().ambient, 0.37f);
    light->sliders[1]->setValue(37);
    EXPECT_FLOAT_EQ(dialog.surface()->state().specular, 0.74f);
    EXPECT_EQ(light->labels[1]->text(), "0.74");
    EXPECT_EQ(light->sliders[4]->maximum(), 360);
    EXPECT_EQ(light->sliders[4]->tickInterval(), 36);
    EXPECT_EQ(light->sliders[4]->value(), 180);
}

// While the threshold marker is dragged the pointer stays on the plot: a move far past its right
// edge puts the pointer back one pixel beyond the plot, and the marker at the top level. After
// the release the pointer is free again.
// The surface plot's axis labels: every glyph fills its box in full ink (the face drawn at its
// own size in the narrow boxes was cut at both sides and came out faint), and the labels stand
// a good part of the ruler unit high at any image size.
TEST(SurfacePlot, AxisGlyphsFillTheirBoxesAndScaleWithTheRulers)
{
    for (const char16_t c : std::u16string(u"0123456789XYZ")) {
        const SurfacePlotGlyph* g = FindSurfacePlotGlyph(c);
        ASSERT_NE(g, nullptr);
        const QImage box = SurfacePlotGlyphImage(c);
        ASSERT_EQ(box.size(), QSize(g->width, g->height)) << char(c);
        int left = box.width(), right = -1, top = box.height(), bottom = -1, strongest = 0;
        for (int y = 0; y < box.height(); ++y)
            for (int x = 0; x < box.width(); ++x) {
                const int v = box.constScanLine(y)[x];
                strongest = std::max(strongest, v);
                if (v > 128) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
            }
        EXPECT_GE(strongest, 250) << char(c);
        EXPECT_LE(left, 1) << char(c);
        EXPECT_GE(right, box.width() - 2) << char(c);
        EXPECT_LE(top, 1) << char(c);
        EXPECT_GE(bottom, box.height() - 2) << char(c);
    }
    // "0" is whole: the middle row has both of its sides and the hole between them.
    const QImage zero = SurfacePlotGlyphImage(u'0');
    const uchar* middle = zero.constScanLine(zero.height() / 2);
    EXPECT_GT(middle[1], 128);
    EXPECT_GT(middle[zero.width() - 2], 128);
    EXPECT_LT(middle[zero.width() / 2], 64);
    for (const int unit : {50, 80, 200, 500})
        EXPECT_GE(33 * SurfaceLabelScale(unit), 0.25f * float(unit)) << unit;
}

TEST(LevelPlot, DraggedMarkerKeepsThePointerOnThePlot)
{
    ThresholdDialogData data;
    data.threshold = 0;
    CThresholdCtrl plot(data, nullptr);
    plot.resize(300, 120);
    plot.setPlotState(1, &data.histograms);
    plot.show();
    const QRect r = plot.plotRect();
    const QPoint marker(r.left() - 2, r.center().y());
    QTest::mousePress(&plot, Qt::LeftButton, {}, marker);
    QMouseEvent far(QEvent::MouseMove, QPointF(r.right() + 200, r.center().y() + 300),
                    plot.mapToGlobal(QPointF(r.right() + 200, r.center().y() + 300)), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&plot, &far);
    EXPECT_EQ(QCursor::pos(), plot.mapToGlobal(QPoint(r.right() + 1, r.bottom())));
    EXPECT_EQ(data.threshold, 255);
    QTest::mouseRelease(&plot, Qt::LeftButton, {}, r.center());
    QCursor::setPos(plot.mapToGlobal(QPoint(r.right() + 50, 0)));
    QMouseEvent free(QEvent::MouseMove, QPointF(r.right() + 50, 0),
                     plot.mapToGlobal(QPointF(r.right() + 50, 0)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&plot, &free);
    EXPECT_EQ(QCursor::pos(), plot.mapToGlobal(QPoint(r.right() + 50, 0)));
}
