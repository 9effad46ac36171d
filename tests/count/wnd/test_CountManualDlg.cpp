// Manual counting in image windows: the dialog opened by the view's command, marks clicked on
// the image and drawn by the view, erasing, the list's rows, following the active view,
// closing and reopening, presets and the exports of the table and the marked image.
#include "tests/view/wnd/ViewWindowTest.h"

#include "count/ManualCountPresets.h"
#include "count/wnd/CountManualDlg.h"
#include "count/wnd/CountManualListCtrl.h"
#include "image/DibQImage.h"
#include "image/ImageServices.h"
#include "view/ViewCommands.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

namespace {

const auto* const kCountManualDlgApp = ::testing::AddGlobalTestEnvironment(new WidgetApp);

class CountManualDlgTest : public ViewWindowTest {
protected:
    void SetUp() override
    {
        ViewWindowTest::SetUp();
        TheImageServices().profile = profile.get();
        TheViewServices().createCountManualDialog = [](QWidget* host) -> QWidget* {
            auto* dialog = new CCountManualDlg(static_cast<CScopeView*>(host));
            dialog->show();
            return dialog;
        };
    }
    CScopeView* OpenDiscs()
    {
        CScopeView* view = OpenFile(DiscsPath());
        view->SetZoom(ZoomRatio{1, 1});
        Drain();
        return view;
    }
    static CCountManualDlg* Open(CScopeView* view)
    {
        view->OnCommand(ViewCmd::CountManual);
        Drain();
        return static_cast<CCountManualDlg*>(view->countManualDialog());
    }
    // A dialog on a fresh view starts with the templates an earlier test left: deleted here.
    static CCountManualDlg* OpenEmpty(CScopeView* view)
    {
        CCountManualDlg* dialog = Open(view);
        while (dialog && !dialog->categories().empty()) {
            dialog->PickCategory(0);
            dialog->OnDelete();
        }
        return dialog;
    }
    // A click on an image pixel of the view.
    static void ClickImage(CScopeView* view, QPoint image)
    {
        const ViewTransform t = view->transform();
        const QPoint client = t.origin + image;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, client);
        Drain();
    }
    static QImage Shot(CScopeView* view) { return view->viewport()->grab().toImage(); }
};

} // namespace

TEST_F(CountManualDlgTest, ClicksAddMarksThatTheViewDrawsAndEraseRemovesThem)
{
    CScopeView* view = OpenDiscs();
    EXPECT_EQ(view->OnUpdateCommand(ViewCmd::CountManual), true);
    CCountManualDlg* dialog = OpenEmpty(view);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->exportButton()->isEnabled());
    // Without a category a click adds nothing.
    ClickImage(view, QPoint(5, 5));
    EXPECT_TRUE(dialog->categories().empty());

    dialog->AddCategory(QStringLiteral("Red"), RGB(255, 0, 0), 3, 0);
    dialog->AddCategory(QStringLiteral("Blue"), RGB(0, 0, 255), 5, 6);
    EXPECT_EQ(dialog->list()->rowCount(), 3); // two categories and the total row
    EXPECT_EQ(dialog->currentCategory(), 1);
    EXPECT_TRUE(dialog->deleteButton()->isEnabled());
    ClickImage(view, QPoint(40, 40));
    ClickImage(view, QPoint(40, 40));
    dialog->PickCategory(0);
    ClickImage(view, QPoint(100, 20));
    ASSERT_EQ(dialog->categories()[1].points.size(), 2u);
    EXPECT_EQ(dialog->categories()[1].points[0], QPoint(40, 40));
    EXPECT_EQ(dialog->categories()[0].points, (std::vector<QPoint>{QPoint(100, 20)}));
    EXPECT_EQ(dialog->list()->item(0, 4)->text(), QStringLiteral("33.33%"));
    EXPECT_EQ(dialog->list()->item(1, 4)->text(), QStringLiteral("66.67%"));
    EXPECT_EQ(dialog->list()->item(2, 3)->text(), QStringLiteral("3"));

    // The view draws the marks: a red square round (100, 20), a blue diamond round (40, 40);
    // the background there is the fixture's light grey.
    const QPoint origin = view->transform().origin;
    QImage shot = Shot(view);
    EXPECT_EQ(shot.pixelColor(origin + QPoint(100, 20)), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(origin + QPoint(101, 21)), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(origin + QPoint(40, 40)), QColor(0, 0, 255));
    // Diamond: the box's corner stays background.
    EXPECT_NE(shot.pixelColor(origin + QPoint(36, 36)), QColor(0, 0, 255));

    // The image export burns the marks in at the export's scale: at 200 % the size-3 square
    // of (100, 20) spans 94..105.
    const PackedDibPtr burnt = view->RenderOverlaysIntoDib(view->image(), 0, 0, 200);
    ASSERT_NE(burnt, nullptr);
    const QImage exported = DibToQImage(burnt.get());
    EXPECT_EQ(exported.pixelColor(94, 20), QColor(255, 0, 0));
    EXPECT_EQ(exported.pixelColor(105, 25), QColor(255, 0, 0));
    EXPECT_NE(exported.pixelColor(107, 20), QColor(255, 0, 0));
    EXPECT_NE(exported.pixelColor(92, 20), QColor(255, 0, 0));
    // Without a mark scale the export is the plain image.
    const PackedDibPtr plain = view->RenderOverlaysIntoDib(view->image(), 0, 0);
    EXPECT_NE(DibToQImage(plain.get()).pixelColor(100, 20), QColor(255, 0, 0));

    // Erase mode: one click takes the first of the two marks on the same pixel.
    dialog->OnErase(true);
    EXPECT_EQ(dialog->currentCategory(), -1);
    EXPECT_FALSE(dialog->deleteButton()->isEnabled());
    ClickImage(view, QPoint(41, 40));
    EXPECT_EQ(dialog->categories()[1].points.size(), 1u);
    ClickImage(view, QPoint(41, 40));
    EXPECT_TRUE(dialog->categories()[1].points.empty());
    shot = Shot(view);
    EXPECT_NE(shot.pixelColor(origin + QPoint(40, 40)), QColor(0, 0, 255));

    // Delete leaves one row and no total row.
    dialog->PickCategory(1);
    EXPECT_FALSE(dialog->EraseMode());
    dialog->OnDelete();
    EXPECT_EQ(dialog->list()->rowCount(), 1);
    EXPECT_EQ(dialog->currentCategory(), -1);
}

TEST_F(CountManualDlgTest, MarksStayWithTheirViewAndTemplatesCarryOver)
{
    CScopeView* first = OpenDiscs();
    CCountManualDlg* dialog = OpenEmpty(first);
    dialog->AddCategory(QStringLiteral("Cells"), RGB(0, 255, 0), 2, 1);
    ClickImage(first, QPoint(10, 10));
    ClickImage(first, QPoint(20, 10));

    // Another view becomes active: the dialog follows it, the first keeps its marks.
    CScopeView* second = OpenDiscs();
    second->OnActivateView(true);
    Drain();
    EXPECT_EQ(dialog->view(), second);
    EXPECT_EQ(first->countManualDialog(), nullptr);
    ASSERT_EQ(first->manualCountCategories().size(), 1u);
    EXPECT_EQ(first->manualCountCategories()[0].points.size(), 2u);
    // The second view had no categories: it gets the templates, without marks.
    ASSERT_EQ(dialog->categories().size(), 1u);
    EXPECT_TRUE(dialog->categories()[0].points.empty());
    EXPECT_EQ(dialog->categories()[0].name, QStringLiteral("Cells"));
    EXPECT_EQ(dialog->currentCategory(), 0);

    first->OnActivateView(true);
    Drain();
    EXPECT_EQ(dialog->view(), first);
    EXPECT_EQ(dialog->categories()[0].points.size(), 2u);

    // Closing (Escape) keeps the marks with the view; the next dialog shows them again.
    QTest::keyClick(dialog, Qt::Key_Escape);
    Drain();
    EXPECT_EQ(CCountManualDlg::Instance(), nullptr);
    EXPECT_EQ(first->countManualDialog(), nullptr);
    EXPECT_EQ(first->manualCountCategories()[0].points.size(), 2u);
    dialog = Open(first);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->categories()[0].points.size(), 2u);
    EXPECT_EQ(dialog->list()->item(0, 3)->text(), QStringLiteral("2"));

    // The command on another view closes this dialog (the marks go back) and opens a new one.
    CCountManualDlg* other = Open(second);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->view(), second);
    EXPECT_EQ(first->countManualDialog(), nullptr);
    EXPECT_EQ(first->manualCountCategories()[0].points.size(), 2u);
}

TEST_F(CountManualDlgTest, PresetsAndExports)
{
    CScopeView* view = OpenDiscs();
    CCountManualDlg* dialog = OpenEmpty(view);
    dialog->AddCategory(QStringLiteral("A"), RGB(255, 0, 0), 3, 0);
    dialog->AddCategory(QString(), RGB(0, 0, 255), 3, 2);
    ClickImage(view, QPoint(30, 30));
    ClickImage(view, QPoint(60, 30));
    ClickImage(view, QPoint(90, 30));
    dialog->PickCategory(0);
    ClickImage(view, QPoint(30, 90));

    dialog->ExportToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("Type\tCount\tPercentage\r\nA\t1\t25.00%\r\n(No Name)\t3\t75.00%\r\n"
                             "Total\t4\t100%"));
    const QString book = dir.filePath(QStringLiteral("count.xlsx"));
    EXPECT_TRUE(dialog->ExportWorkbookTo(book).isEmpty());
    QFile file(book);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(2), QByteArray("PK"));

    // A stored preset loads its templates without marks; the current index stays.
    StoreCountManualPresets(
        {CountManualSaveV2{QStringLiteral("three"),
                           {CountManualTemplate{QStringLiteral("x"), 1, 3, 0},
                            CountManualTemplate{QStringLiteral("y"), 2, 4, 1},
                            CountManualTemplate{QStringLiteral("z"), 3, 5, 6}}}});
    dialog->close();
    Drain();
    dialog = Open(view);
    ASSERT_EQ(dialog->presets().size(), 1u);
    dialog->PickCategory(1);
    dialog->LoadPreset(0);
    ASSERT_EQ(dialog->categories().size(), 3u);
    EXPECT_EQ(dialog->categories()[2].name, QStringLiteral("z"));
    EXPECT_EQ(dialog->categories()[2].shape, 6);
    EXPECT_EQ(ManualMarkTotal(dialog->categories()), 0u);
    EXPECT_EQ(dialog->currentCategory(), 1);
    EXPECT_EQ(dialog->list()->item(1, 0)->checkState(), Qt::Checked);
}
