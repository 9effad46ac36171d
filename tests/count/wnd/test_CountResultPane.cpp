// The count result pane on the disc fixture: the rows after counting, the summary rows, a sort
// by area against a sort made here, the category mode, the list's selection reaching the view,
// the CSV export read back, and the list emptying when the segmentation ends.
#include "tests/view/wnd/ViewWindowTest.h"

#include "count/CountRecords.h"
#include "count/wnd/CountAutoDlg.h"
#include "count/wnd/CountHistogramDlg.h"
#include "count/wnd/CountOptionDlg.h"
#include "count/wnd/CountPresetUi.h"
#include "count/wnd/CountResultPane.h"
#include "tests/CommaLocaleProcess.h"
#include "tests/WorkbookNumbers.h"
#include "tests/platform/i18n/ScopedDecimalSeparator.h"
#include "ui/widgets/DialogMessages.h"
#include "view/ViewCommands.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include <QFile>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

const auto* const kCountResultPaneApp = ::testing::AddGlobalTestEnvironment(new WidgetApp);

struct FreeResultObjects {
    void operator()(SegmObject* p) const noexcept { std::free(p); }
};

class CountResultPaneTest : public ViewWindowTest {
protected:
    void SetUp() override
    {
        ViewWindowTest::SetUp();
        TheCountGlobalSettings() = {};
        pane = std::make_unique<CCountResultPane>();
        TheViewServices().createCountAutoDialog = [](QWidget* host) -> QWidget* {
            auto* dialog = new CCountAutoDlg(static_cast<CScopeView*>(host));
            dialog->show();
            return dialog;
        };
        TheViewServices().countResultsChanged = [this](QWidget* host) {
            auto* view = static_cast<CScopeView*>(host);
            if (pane->attachedView() == view)
                pane->UpdateResults();
            else
                pane->UpdateForImage(view, true);
        };
    }
    void TearDown() override
    {
        TheViewServices().countResultsChanged = nullptr;
        ViewWindowTest::TearDown();
        pane.reset();
    }
    CScopeView* CountDiscs()
    {
        CScopeView* view = OpenFile(DiscsPath());
        pane->UpdateForImage(view, true);
        view->OnCommand(ViewCmd::CountAuto);
        auto* dialog = static_cast<CCountAutoDlg*>(view->countAutoDialog());
        dialog->OnAdd(CountAutoCmd::AddRgb);
        CCountHistogramDlg* histogram = dialog->histogramDlg();
        for (int channel = 0; channel < 3; ++channel) {
            histogram->SelectChannel(channel);
            histogram->ApplyEditValue(false, 128);
        }
        histogram->findChild<QLineEdit*>()->setText(QStringLiteral("Discs"));
        histogram->accept();
        Drain();
        return view;
    }
    static std::vector<SegmObject> Objects(CScopeView* view)
    {
        SegmObject* raw = nullptr;
        const int n = ziva_segm_result(view->segmHandle(), nullptr, &raw);
        std::unique_ptr<SegmObject, FreeResultObjects> owned(raw);
        return n > 0 ? std::vector<SegmObject>(raw, raw + n) : std::vector<SegmObject>{};
    }
    std::unique_ptr<CCountResultPane> pane;
};

TEST_F(CountResultPaneTest, ListsSortsSelectsAndExportsTheCountedDiscs)
{
    pane->SetShowObjects(true);
    CScopeView* view = CountDiscs();
    const std::vector<SegmObject> objects = Objects(view);
    ASSERT_GT(objects.size(), 90u);
    QTreeWidget* list = pane->list();
    ASSERT_EQ(size_t(list->topLevelItemCount()), objects.size() + 2);
    EXPECT_EQ(list->topLevelItem(int(objects.size()))->data(0, Qt::UserRole).toInt(), -2);
    EXPECT_EQ(list->topLevelItem(int(objects.size()) + 1)->data(0, Qt::UserRole).toInt(), -1);
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("Discs"));

    // Area is column 4 without an approximation shape; descending after a second click.
    pane->ApplySort(4, true);
    pane->ApplySort(4, false);
    std::vector<double> areas;
    for (const SegmObject& o : objects)
        areas.push_back(o.area);
    std::sort(areas.begin(), areas.end(), std::greater<>());
    for (size_t i = 0; i < objects.size(); ++i)
        ASSERT_EQ(list->topLevelItem(int(i))->text(4), QString::asprintf("%.2f", areas[i])) << i;

    // Selecting two rows and a summary row hands the two object numbers to the view.
    list->topLevelItem(0)->setSelected(true);
    list->topLevelItem(3)->setSelected(true);
    list->topLevelItem(int(objects.size()) + 1)->setSelected(true);
    const std::vector<int32_t> expected = {list->topLevelItem(0)->data(0, Qt::UserRole).toInt(),
                                           list->topLevelItem(3)->data(0, Qt::UserRole).toInt()};
    EXPECT_EQ(view->selectedObjects(), expected);

    // The CSV export: one line per object in the list's order, name and x, y in their own
    // fields.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("discs.csv"));
    ASSERT_TRUE(pane->ExportCsvTo(path).isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(size_t(lines.size()), objects.size());
    const QList<QByteArray> first = lines[0].trimmed().split(',');
    ASSERT_EQ(first.size(), 7);
    EXPECT_EQ(first[0], "Discs");
    EXPECT_EQ(first[4], QString::asprintf("%.2f", areas[0]).toLatin1());

    // The workbook: the table and, below it, the view's image as a picture part.
    const QString book = dir.filePath(QStringLiteral("discs.xlsx"));
    ASSERT_TRUE(pane->ExportWorkbookTo(book).isEmpty());
    QFile workbook(book);
    ASSERT_TRUE(workbook.open(QIODevice::ReadOnly));
    const QByteArray zip = workbook.readAll();
    EXPECT_TRUE(zip.contains("xl/media/image1.png"));
    EXPECT_TRUE(zip.contains("xl/drawings/drawing1.xml"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral(".discs.xlsx.part"))));

    // Category mode: one row holding every object.
    pane->SetShowObjects(false);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(1), QString::number(objects.size()));
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("100.00"));
    pane->SetShowObjects(true);

    // A new image ends the segmentation and the list empties.
    view->SetImage(CopyDib(view->image()), -1, ImageChange::All);
    Drain();
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_FALSE(pane->HasDataRows());
}

// Drags the left button over the view along image points (rows from the top).
void DragOverImage(CScopeView* view, const std::vector<QPointF>& points)
{
    QWidget* port = view->viewport();
    const auto client = [&](const QPointF& p) { return view->transform().ImageToClient(p); };
    const auto send = [&](QEvent::Type type, const QPointF& p, Qt::MouseButtons buttons) {
        const QPointF c = client(p);
        QMouseEvent e(type, c, port->mapToGlobal(c), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(port, &e);
    };
    send(QEvent::MouseButtonPress, points.front(), Qt::LeftButton);
    for (const QPointF& p : points)
        send(QEvent::MouseMove, p, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, points.back(), Qt::NoButton);
}

// A vertical line through the middle of an object, from well above to well below it.
std::vector<QPointF> LineThrough(const SegmObject& o)
{
    const double r = std::sqrt(o.area / 3.141592653589793) + 6;
    std::vector<QPointF> points;
    for (double y = o.y - r; y <= o.y + r; y += 1)
        points.emplace_back(o.x, y);
    return points;
}

// The largest object well inside the part of the image the window shows.
SegmObject LargestShown(const std::vector<SegmObject>& objects, int skipNumber = -1)
{
    SegmObject best;
    for (const SegmObject& o : objects)
        if (o.x > 40 && o.x < 560 && o.y > 40 && o.y < 420 && o.number != skipNumber &&
            o.area > best.area)
            best = o;
    return best;
}

// A German session as the program runs it: the list shows commas, and both exports read back
// with points as a spreadsheet program reads them (the workbook once held <v>98,91</v>).
TEST_F(CountResultPaneTest, UnderACommaLocaleTheExportsReadBackWithPoints)
{
    const CommaLocaleProcess german;
    ASSERT_TRUE(german.active()) << "de_DE.UTF-8 is not generated";
    pane->SetShowObjects(true);
    CScopeView* view = CountDiscs();
    const std::vector<SegmObject> objects = Objects(view);
    ASSERT_GT(objects.size(), 90u);
    pane->ApplySort(4, true);
    const QString shownArea = pane->list()->topLevelItem(0)->text(4);
    EXPECT_TRUE(shownArea.contains(u',')) << shownArea.toStdString();

    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("discs.xlsx"));
    ASSERT_TRUE(pane->ExportWorkbookTo(book).isEmpty());
    const WorkbookNumberCheck check = CheckWorkbookNumbers(book);
    EXPECT_TRUE(check.faults.empty())
        << check.faults.size() << " faults, first " << check.faults.front();
    // Each object's row holds its numbers as number cells.
    EXPECT_GE(size_t(check.cells), objects.size() * 5);

    const QString csv = dir.filePath(QStringLiteral("discs.csv"));
    ASSERT_TRUE(pane->ExportCsvTo(csv).isEmpty());
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> first = file.readAll().split('\n').value(0).trimmed().split(',');
    ASSERT_EQ(first.size(), 7);
    QString area = shownArea;
    EXPECT_EQ(first[4], area.replace(u',', u'.').toLatin1());
}

TEST_F(CountResultPaneTest, SplitLinesCutObjectsAndFollowUndoRedoAndRemoval)
{
    CScopeView* view = CountDiscs();
    const size_t before = Objects(view).size();
    ASSERT_GT(before, 90u);
    EXPECT_FALSE(view->splitMode());
    view->ToggleSplitMode();
    ASSERT_TRUE(view->splitMode());

    // A line through one disc makes two objects of it, and one undo step.
    const SegmObject first = LargestShown(Objects(view));
    ASSERT_GT(first.area, 500);
    const int32_t stepsBefore = FindUndoHistory(view).count();
    DragOverImage(view, LineThrough(first));
    Drain();
    EXPECT_EQ(Objects(view).size(), before + 1);
    EXPECT_EQ(size_t(pane->list()->topLevelItemCount()), before + 1 + 2);
    const UndoHistory& h = FindUndoHistory(view);
    ASSERT_EQ(h.count(), stepsBefore + 1);
    EXPECT_EQ(h.steps.back().kind, UndoSegmentationSplit);
    EXPECT_EQ(h.steps.back().label, i18n_string(QStringLiteral("ids_objsplit")));

    // Undo takes the cut back, redo brings it again; the list follows.
    ASSERT_TRUE(UndoStepBack(view));
    EXPECT_EQ(Objects(view).size(), before);
    EXPECT_EQ(size_t(pane->list()->topLevelItemCount()), before + 2);
    ASSERT_TRUE(UndoStepForward(view));
    EXPECT_EQ(Objects(view).size(), before + 1);

    // Undone, then another line: the undone one is gone for good (no redo, and it does not come
    // back with the new cut).
    ASSERT_TRUE(UndoStepBack(view));
    const SegmObject second = LargestShown(Objects(view), first.number);
    DragOverImage(view, LineThrough(second));
    Drain();
    EXPECT_EQ(Objects(view).size(), before + 1);
    EXPECT_FALSE(UndoStepForward(view));
    EXPECT_EQ(Objects(view).size(), before + 1);

    // Removing the split step from the history removes its cut.
    RemoveSegmentationUndoStep(view, FindUndoHistory(view).count() - 1);
    EXPECT_EQ(Objects(view).size(), before);

    // A click without a drag cuts nothing and records nothing; leaving split mode lets the
    // drag pan again.
    const int32_t steps = FindUndoHistory(view).count();
    DragOverImage(view, {QPointF(first.x, first.y)});
    EXPECT_EQ(Objects(view).size(), before);
    EXPECT_EQ(FindUndoHistory(view).count(), steps);
    view->ToggleSplitMode();
    EXPECT_FALSE(view->splitMode());
    DragOverImage(view, LineThrough(first));
    EXPECT_EQ(Objects(view).size(), before);
}

TEST_F(CountResultPaneTest, TheCountingRegionFollowsTheSelectionBandAndItsMove)
{
    CScopeView* view = CountDiscs();
    const size_t whole = Objects(view).size();
    view->SetMouseMode(MouseImageSelect);
    view->SetSelection(QRectF(0, 0, 300, 250));
    view->ToggleCountRoi();
    const size_t inRegion = Objects(view).size();
    ASSERT_GT(inRegion, 0u);
    ASSERT_LT(inRegion, whole);

    // A new band: once it has a size the old region goes and the whole image counts; at the
    // release the band is the region.
    QWidget* port = view->viewport();
    const auto mouse = [&](QEvent::Type type, const QPointF& image, Qt::MouseButtons buttons) {
        const QPointF c = view->transform().ImageToClient(image);
        QMouseEvent e(type, c, port->mapToGlobal(c), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(port, &e);
    };
    mouse(QEvent::MouseButtonPress, QPointF(400, 320), Qt::LeftButton);
    mouse(QEvent::MouseMove, QPointF(450, 360), Qt::LeftButton);
    EXPECT_EQ(Objects(view).size(), whole);
    mouse(QEvent::MouseMove, QPointF(700, 560), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPointF(700, 560), Qt::NoButton);
    const size_t inBand = Objects(view).size();
    EXPECT_GT(inBand, 0u);
    EXPECT_LT(inBand, whole);

    // Moving the region by its inside: the count follows at the end of the move.
    const QRectF band = view->selection();
    mouse(QEvent::MouseButtonPress, band.center(), Qt::LeftButton);
    mouse(QEvent::MouseMove, band.center() - QPointF(380, 300), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, band.center() - QPointF(380, 300), Qt::NoButton);
    EXPECT_NE(view->selection(), band);
    EXPECT_LT(view->selection().left(), band.left());
    std::vector<SegmObject> moved = Objects(view);
    ASSERT_FALSE(moved.empty());
    for (const SegmObject& o : moved)
        EXPECT_LT(o.x, band.left()) << o.number;
}

TEST_F(CountResultPaneTest, GlobalSettingsRelabelOrResetTheObjectColumns)
{
    CScopeView* view = CountDiscs();
    const size_t objects = Objects(view).size();
    QAction* settings = nullptr;
    for (QAction* a : pane->findChildren<QAction*>())
        if (a->toolTip() == i18n_string(QStringLiteral("ids_settings")))
            settings = a;
    ASSERT_NE(settings, nullptr);
    int32_t nextShape = 1;
    bool confirm = true;
    TheCountDialogHooks().runGlobalDialog = [&](QWidget*) {
        if (!confirm)
            return false;
        CountGlobalSettings g = TheCountGlobalSettings();
        g.shape = nextShape;
        StoreCountGlobalSettings(g);
        return true;
    };
    pane->UpdateActions();
    QTreeWidget* list = pane->list();
    const auto header = [&](int i) { return list->headerItem()->text(i); };

    // None to circle: a radius column comes in and the sort on area is dropped.
    pane->ApplySort(4, false);
    settings->trigger();
    EXPECT_EQ(list->columnCount(), 8);
    EXPECT_EQ(header(3), i18n_string(QStringLiteral("ids_radius")));
    EXPECT_EQ(pane->sortColumn(), -1);
    ASSERT_EQ(size_t(list->topLevelItemCount()), objects + 2);
    EXPECT_FALSE(list->topLevelItem(0)->text(3).isEmpty());

    // Circle to ellipse: one column relabelled, the sort kept.
    pane->ApplySort(5, true);
    nextShape = 2;
    settings->trigger();
    EXPECT_EQ(list->columnCount(), 8);
    EXPECT_EQ(header(3), i18n_string(QStringLiteral("ids_labelaxis")));
    EXPECT_EQ(pane->sortColumn(), 5);
    EXPECT_TRUE(list->topLevelItem(0)->text(3).startsWith(QLatin1Char('(')));

    // A cancelled dialog changes nothing.
    confirm = false;
    nextShape = 0;
    settings->trigger();
    EXPECT_EQ(TheCountGlobalSettings().shape, 2);
    EXPECT_EQ(list->columnCount(), 8);
    TheCountDialogHooks().runGlobalDialog = nullptr;
    TheCountGlobalSettings() = {};
}

TEST_F(CountResultPaneTest, OptionsPresetsAreOfferedAndApplied)
{
    CountOptionsSave stored;
    stored.name = QStringLiteral("Big & round");
    stored.color = 0x00FF00FF;
    stored.extra.bEnablePerimeter = 1;
    stored.extra.strminPerimeter = QStringLiteral("12");
    stored.extra.perimeterMin = 12;
    ASSERT_TRUE(StoreCountOptionsPresets({stored}));

    CCountOptionDlg dialog(nullptr, 0x123456, CountOptions{});
    ASSERT_EQ(dialog.presets().size(), 1u);
    QStringList texts;
    for (QAction* a : dialog.presetButton()->BuildMenu()->actions())
        texts << a->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Big && round")));
    EXPECT_FALSE(dialog.perimeterCheck()->isChecked());
    EXPECT_FALSE(dialog.okButton()->isEnabled());

    // Applying it sets the perimeter filter with its edits and makes OK available.
    dialog.OnPreset(CountPresetCmd::FirstLoad);
    EXPECT_TRUE(dialog.perimeterCheck()->isChecked());
    EXPECT_TRUE(dialog.edit(2)->isEnabled());
    EXPECT_EQ(dialog.edit(2)->text(), QStringLiteral("12"));
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    ASSERT_TRUE(dialog.ReadControls());
    EXPECT_EQ(dialog.objectColor(), 0x00FF00FFu);
    EXPECT_DOUBLE_EQ(dialog.options().perimeterMin, 12);
    // A load command past the list does nothing.
    dialog.OnPreset(CountPresetCmd::FirstLoad + 1);
    EXPECT_EQ(dialog.objectColor(), 0x00FF00FFu);
}

TEST_F(CountResultPaneTest, ColumnWidthsAreKeptPerColumnCount)
{
    pane->resize(900, 300);
    pane->show();
    Drain();
    QTreeWidget* list = pane->list();
    ASSERT_EQ(list->columnCount(), 7);
    // Restored once with nothing stored: equal shares.
    // Equal shares of the width left beside the margin and the scroll bar, not the default
    // section size.
    const int share = list->columnWidth(0);
    EXPECT_GT(share, 80);
    EXPECT_NE(share, list->header()->defaultSectionSize());
    for (int i = 1; i < 7; ++i)
        EXPECT_EQ(list->columnWidth(i), share) << i;
    // A divider drag stores the object layout's widths; the category layout has its own.
    list->header()->resizeSection(1, 3 * share);
    const auto stored =
        profile->getBinary(QStringLiteral("Workspace"), QStringLiteral("CountResult7"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 7 * 8);
    pane->SetShowObjects(false);
    ASSERT_EQ(list->columnCount(), 10);
    EXPECT_EQ(list->columnWidth(0), list->columnWidth(9));
    // Back in object mode the dragged column comes back wider than the others (rounding of the
    // fractions between the two margins aside).
    pane->SetShowObjects(true);
    EXPECT_GT(list->columnWidth(1), 2 * list->columnWidth(0));
    EXPECT_TRUE(profile->getBinary(QStringLiteral("Workspace"), QStringLiteral("CountResult10")));
}

} // namespace

namespace {

TEST(CountOptionDlg, BoundsAreReadOrRefusedAndOkWaitsForAChange)
{
    std::vector<QString> messages;
    const auto previous = SetDialogMessageHook([&](MsgIcon, const QString& text) {
        messages.push_back(text);
        return true;
    });
    CountOptions in;
    in.bEnableArea = 1;
    in.strminArea = QStringLiteral("5");
    in.bEnablePerimeter = 0;
    in.strminPerimeter = QStringLiteral("7");
    CCountOptionDlg dialog(nullptr, 0x123456, in);
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    EXPECT_FALSE(dialog.edit(3)->isEnabled());
    // Area: blanks around a number are dropped, an empty maximum is open; perimeter off: its
    // texts are emptied.
    dialog.edit(0)->setText(QStringLiteral(" 500 "));
    dialog.edit(1)->setText(QStringLiteral("100"));
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    ASSERT_TRUE(dialog.ReadControls());
    EXPECT_EQ(dialog.options().strminArea, QStringLiteral("500"));
    EXPECT_DOUBLE_EQ(dialog.options().areaMin, 500);
    EXPECT_DOUBLE_EQ(dialog.options().areaMax, 100);
    EXPECT_TRUE(dialog.options().strminPerimeter.isEmpty());
    EXPECT_EQ(dialog.objectColor(), 0x123456u);
    // A number followed by a unit is refused and the record kept.
    dialog.edit(1)->setText(QStringLiteral("100 px"));
    EXPECT_FALSE(dialog.ReadControls());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_DOUBLE_EQ(dialog.options().areaMax, 100);
    dialog.edit(1)->clear();
    ASSERT_TRUE(dialog.ReadControls());
    EXPECT_DOUBLE_EQ(dialog.options().areaMax, CountFilterOpenMax);
    SetDialogMessageHook(previous);
}

TEST(CountOptionDlg, BoundsTypedInACommaNotationAreKeptWithAPoint)
{
    const ScopedDecimalSeparator german(u',');
    ScopedDialogMessageHook messages([](MsgIcon, const QString&) { return true; });
    CountOptions in;
    in.bEnableArea = 1;
    in.strminArea = QStringLiteral("0.5"); // as a preset file keeps it
    CCountOptionDlg dialog(nullptr, 0x123456, in);
    EXPECT_EQ(dialog.edit(0)->text(), QStringLiteral("0,5"));
    dialog.edit(0)->clear();
    QTest::keyClicks(dialog.edit(0), QStringLiteral("2,5"));
    dialog.edit(1)->clear();
    QTest::keyClicks(dialog.edit(1), QStringLiteral("12.75"));
    ASSERT_TRUE(dialog.ReadControls());
    EXPECT_DOUBLE_EQ(dialog.options().areaMin, 2.5);
    EXPECT_DOUBLE_EQ(dialog.options().areaMax, 12.75);
    // The presets read back the same under any locale.
    EXPECT_EQ(dialog.options().strminArea, QStringLiteral("2.5"));
    EXPECT_EQ(dialog.options().strmaxArea, QStringLiteral("12.75"));
    double back = 0;
    EXPECT_TRUE(ParseCountBound(dialog.options().strminArea, true, back));
    EXPECT_DOUBLE_EQ(back, 2.5);
    // Never 1234 nor 1.234.
    dialog.edit(1)->setText(QStringLiteral("1.234"));
    EXPECT_FALSE(dialog.ReadControls());
}

} // namespace
