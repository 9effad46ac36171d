// The count result pane on the disc fixture: the rows after counting, the summary rows, a sort
// by area against a sort made here, the category mode, the list's selection reaching the view,
// the CSV export read back, and the list emptying when the segmentation ends.
#include "tests/view/wnd/ViewWindowTest.h"

#include "count/wnd/CountAutoDlg.h"
#include "count/wnd/CountHistogramDlg.h"
#include "count/wnd/CountOptionDlg.h"
#include "count/wnd/CountResultPane.h"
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

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

const auto* const Env = ::testing::AddGlobalTestEnvironment(new WidgetApp);

struct FreeObjects {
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
        std::unique_ptr<SegmObject, FreeObjects> owned(raw);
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

} // namespace
