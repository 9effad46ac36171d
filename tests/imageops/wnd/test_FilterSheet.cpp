// The filter sheet as a user drives it: Apply and OK with their undo steps, the sheet's Undo,
// page changes and their settings, out-of-range entries, the previews (checked against OpenCV
// on the same pixels) and their panning.
#include "DialogTest.h"

#include "imageops/FilterSettings.h"
#include "imageops/wnd/FilterPages.h"
#include "imageops/wnd/FilterPreviewBox.h"
#include "imageops/wnd/FilterSheet.h"
#include "imageops/wnd/NumberBox.h"

#include <opencv2/imgproc.hpp>

#include <QButtonGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

namespace {

const auto* const kFilterSheetApp = ::testing::AddGlobalTestEnvironment(new DialogApp);

PackedDibPtr Noise(int w, int h, int bits, uint32_t seed)
{
    PackedDibPtr d = AllocateDib(w, h, bits);
    for (int r = 0; r < h; ++r)
        for (int i = 0; i < w * bits / 8; ++i) {
            seed = seed * 1103515245u + 12345u;
            DibStoredRow(d.get(), r)[i] = uint8_t(seed >> 16);
        }
    return d;
}

// Top-down matrix of an 8-bit or 24-bit image.
cv::Mat TopDown(const PackedDib* d)
{
    const int ch = d->header.biBitCount / 8;
    cv::Mat m(d->header.biHeight, d->header.biWidth, CV_8UC(ch));
    for (int y = 0; y < m.rows; ++y)
        std::memcpy(m.ptr(y), DibStoredRow(d, m.rows - 1 - y), size_t(m.cols * ch));
    return m;
}

cv::Mat TopDown(const QImage& shown)
{
    const QImage grey = shown.convertToFormat(QImage::Format_Grayscale8);
    cv::Mat m(grey.height(), grey.width(), CV_8UC1);
    for (int y = 0; y < m.rows; ++y)
        std::memcpy(m.ptr(y), grey.constScanLine(y), size_t(m.cols));
    return m;
}

const cv::Mat Cross = cv::getStructuringElement(cv::MORPH_CROSS, cv::Size(3, 3));

QRadioButton* Radio(QGroupBox* box, int index)
{
    return box->findChildren<QRadioButton*>().at(index);
}

class FilterSheetTest : public DialogTest {
protected:
    FakeView view{Noise(300, 200, 8, 21)};
    const cv::Mat before = TopDown(view.image.get());

    // The morphology page set to erode with the 3 x 3 cross.
    static void ChooseErodeCross(CFilterSheet& sheet)
    {
        sheet.SelectPage(FilterPageMorph);
        auto* page = static_cast<CMorPage*>(sheet.page(FilterPageMorph));
        page->filterGroup()->button(0)->click();
        Radio(page->elementGroup(), 3)->click();
    }
};

} // namespace

TEST_F(FilterSheetTest, ApplyThenOkFiltersOnceAndUndoTakesBackEachApply)
{
    CFilterSheet sheet(Tr("ids_pdfilters"), view.target());
    EXPECT_TRUE(sheet.applyButton()->isEnabled());
    EXPECT_FALSE(sheet.undoButton()->isEnabled());
    ChooseErodeCross(sheet);
    ASSERT_TRUE(sheet.Apply());
    cv::Mat once;
    cv::erode(before, once, Cross);
    EXPECT_EQ(cv::norm(TopDown(view.image.get()), once, cv::NORM_INF), 0);
    EXPECT_EQ(sheet.appliedCount(), 1);
    EXPECT_TRUE(sheet.undoButton()->isEnabled());
    ASSERT_EQ(view.labels.size(), 2u);
    EXPECT_EQ(view.labels[1], Tr("ids_pdmorphologic"));

    // A second and third apply, each after a click in the page.
    cv::Mat expected = once;
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(sheet.applyButton()->isEnabled());
        Radio(static_cast<CMorPage*>(sheet.page(FilterPageMorph))->elementGroup(), 3)->click();
        ASSERT_TRUE(sheet.Apply());
        cv::erode(expected, expected, Cross);
    }
    EXPECT_EQ(cv::norm(TopDown(view.image.get()), expected, cv::NORM_INF), 0);
    EXPECT_EQ(view.steps.size(), 4u);
    // OK right after an Apply: nothing new to apply, no second run and no fourth step.
    sheet.accept();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(view.steps.size(), 4u);
    EXPECT_EQ(cv::norm(TopDown(view.image.get()), expected, cv::NORM_INF), 0);
    for (int i = 0; i < 3; ++i)
        sheet.OnUndo();
    EXPECT_EQ(cv::norm(TopDown(view.image.get()), before, cv::NORM_INF), 0);
    EXPECT_FALSE(sheet.undoButton()->isEnabled());
    EXPECT_EQ(sheet.appliedCount(), 0);
    sheet.OnUndo(); // nothing left: nothing happens
    EXPECT_EQ(view.steps.size(), 1u);
}

TEST_F(FilterSheetTest, OkAloneAppliesTheActivePageAndCancelKeepsWhatWasApplied)
{
    {
        CFilterSheet sheet(Tr("ids_pdfilters"), view.target());
        ChooseErodeCross(sheet);
        sheet.accept();
        EXPECT_EQ(view.steps.size(), 2u);
    }
    {
        // The sheet opens on the page used last; Cancel after an Apply keeps the image.
        CFilterSheet sheet(Tr("ids_pdfilters"), view.target());
        EXPECT_EQ(sheet.activePage(), FilterPageMorph);
        EXPECT_EQ(sheet.tabs()->currentIndex(), FilterPageMorph);
        auto* page = static_cast<CMorPage*>(sheet.page(FilterPageMorph));
        page->filterGroup()->button(1)->click(); // dilate
        ASSERT_TRUE(sheet.Apply());
        const PackedDibPtr applied = CopyDib(view.image.get());
        sheet.reject();
        EXPECT_TRUE(SameDib(view.image.get(), applied.get()));
        EXPECT_EQ(sheet.appliedCount(), 1);
    }
    EXPECT_EQ(ReadCurrentPage(ImageOpsKey()), FilterPageMorph);
}

TEST_F(FilterSheetTest, AnEntryOutOfRangeKeepsItsPageAndBlocksApply)
{
    CFilterSheet sheet(Tr("ids_pdfilters"), view.target());
    sheet.SelectPage(FilterPageEdge);
    auto* edge = static_cast<CEdgePage*>(sheet.page(FilterPageEdge));
    edge->filterGroup()->button(3)->click(); // Laplace: passes shown
    edge->passesBox()->edit()->setText(QStringLiteral("0"));
    sheet.SelectPage(FilterPageEnhance);
    EXPECT_EQ(sheet.activePage(), FilterPageEdge);
    EXPECT_EQ(sheet.tabs()->currentIndex(), FilterPageEdge);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), Tr("ids_intminmax").arg(1).arg(10));
    EXPECT_FALSE(sheet.Apply());
    sheet.accept();
    EXPECT_NE(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(view.steps.size(), 1u);
    // What reached the registry meanwhile was held to the range.
    EXPECT_EQ(ReadEdgeForFilter(ImageOpsKey()).passes, 1);
    edge->passesBox()->edit()->setText(QStringLiteral("2"));
    sheet.SelectPage(FilterPageEnhance);
    EXPECT_EQ(sheet.activePage(), FilterPageEnhance);
}

TEST_F(FilterSheetTest, ControlStatesFollowTheFilter)
{
    // A colour image with "Watershed" stored: the morphology page opens on Erode with the four
    // grey-level filters disabled.
    FakeView colour(Noise(40, 30, 24, 3));
    WriteImageOpsInt(ImageOpsKey(), QStringLiteral("Morphological_Page"),
                     QStringLiteral("FilterType"), 9);
    CFilterSheet sheet(Tr("ids_pdfilters"), colour.target());
    sheet.SelectPage(FilterPageMorph);
    auto* morph = static_cast<CMorPage*>(sheet.page(FilterPageMorph));
    EXPECT_TRUE(morph->filterGroup()->button(0)->isChecked());
    for (int id = 6; id <= 9; ++id)
        EXPECT_FALSE(morph->filterGroup()->button(id)->isEnabled()) << id;
    EXPECT_FALSE(morph->elementGroup()->isHidden());
    EXPECT_TRUE(morph->sizeGroup()->isHidden());
    morph->filterGroup()->button(4)->click(); // top hat
    EXPECT_TRUE(morph->elementGroup()->isHidden());
    EXPECT_FALSE(morph->sizeGroup()->isHidden());
    EXPECT_FALSE(morph->strengthBox()->isHidden());

    sheet.SelectPage(FilterPageEnhance);
    auto* enhance = static_cast<CEnhancePage*>(sheet.page(FilterPageEnhance));
    enhance->filterGroup()->button(4)->click(); // equalisation
    EXPECT_TRUE(enhance->strengthBox()->isHidden());
    EXPECT_FALSE(enhance->windowBox()->isHidden());
    EXPECT_FALSE(enhance->windowBox()->isEnabled()); // local equalisation off
    ASSERT_EQ(enhance->optionControls().size(), 5u);
    enhance->optionControls()[4]->click();
    EXPECT_TRUE(enhance->windowBox()->isEnabled());
    EXPECT_EQ(ReadEnhanceForFilter(ImageOpsKey()).localEqualize, 1);
    enhance->filterGroup()->button(3)->click(); // high Gauss: 5 x 5, 7 x 7, 9 x 9
    ASSERT_EQ(enhance->optionControls().size(), 3u);
    EXPECT_EQ(enhance->optionControls()[2]->text(), QStringLiteral("9 x 9"));
    EXPECT_FALSE(enhance->strengthBox()->isHidden());
    EXPECT_TRUE(enhance->rankBox()->isHidden());
    enhance->filterGroup()->button(8)->click(); // rank
    EXPECT_FALSE(enhance->rankBox()->isHidden());
    EXPECT_TRUE(enhance->strengthBox()->isHidden());
}

TEST_F(FilterSheetTest, PreviewsShowThePagesFilterOnAPartAndFollowTheMouse)
{
    CFilterSheet sheet(Tr("ids_pdfilters"), view.target());
    sheet.resize(900, 600);
    sheet.show();
    ChooseErodeCross(sheet);
    CFilterPreviewBox* box = sheet.page(FilterPageMorph)->previewBox();
    box->Flush();
    const QRect inside = box->contentsRect();
    ASSERT_FALSE(box->shown().isNull());
    EXPECT_EQ(box->shown().size(), inside.size());
    // The preview is the filter run on the part as an image of its own (a copy, so OpenCV does
    // not reach the rows around it).
    cv::Mat expected;
    cv::erode(before(cv::Rect(0, 0, inside.width(), inside.height())).clone(), expected, Cross);
    EXPECT_EQ(cv::norm(TopDown(box->shown()), expected, cv::NORM_INF), 0);
    // Dragging moves the image with the mouse, at the release.
    auto mouse = [box](QEvent::Type type, QPoint p) {
        QMouseEvent e(type, QPointF(p), box->mapToGlobal(QPointF(p)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(box, &e);
    };
    mouse(QEvent::MouseButtonPress, QPoint(100, 100));
    mouse(QEvent::MouseButtonRelease, QPoint(60, 90));
    EXPECT_EQ(box->origin(), QPoint(40, 10));
    mouse(QEvent::MouseButtonPress, QPoint(10, 10));
    mouse(QEvent::MouseButtonRelease, QPoint(200, 200)); // held at the top-left corner
    EXPECT_EQ(box->origin(), QPoint(0, 0));
    mouse(QEvent::MouseButtonPress, QPoint(200, 140));
    mouse(QEvent::MouseButtonRelease, QPoint(0, 0)); // held inside the image
    EXPECT_EQ(box->origin(), QPoint(300 - inside.width(), 200 - inside.height()));
    sheet.reject();
}

TEST_F(FilterSheetTest, FirstUsePagesShowOneWhilePreviewsUseTheFilterDefaults)
{
    // Nothing stored yet: the page shows Strength 1 and a window of 128 while its preview runs
    // with 10 and 56, until the page first writes its values. A small image is shown whole.
    FakeView small(Noise(50, 40, 8, 4));
    CFilterSheet sheet(Tr("ids_pdfilters"), small.target());
    sheet.resize(900, 600);
    sheet.show();
    ASSERT_EQ(sheet.activePage(), FilterPageEnhance);
    auto* enhance = static_cast<CEnhancePage*>(sheet.page(FilterPageEnhance));
    EXPECT_EQ(enhance->strengthBox()->edit()->text(), QStringLiteral("1"));
    EXPECT_EQ(enhance->windowBox()->edit()->text(), QStringLiteral("128"));
    EXPECT_EQ(ReadEnhanceForFilter(ImageOpsKey()).strength, 10);
    EXPECT_EQ(ReadEnhanceForFilter(ImageOpsKey()).windowSize, 56);
    enhance->previewBox()->Flush();
    EXPECT_EQ(enhance->previewBox()->shown().size(), QSize(50, 40));
    // Dragging across an image smaller than the box does nothing.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 30), QPointF(30, 30), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(enhance->previewBox(), &press);
    QApplication::sendEvent(enhance->previewBox(), &release);
    EXPECT_EQ(enhance->previewBox()->origin(), QPoint(0, 0));
    // Leaving the page writes what it shows: the next page's preview reads that.
    sheet.SelectPage(FilterPageEdge);
    EXPECT_EQ(ReadEdgeForFilter(ImageOpsKey()).strength, 1);
    sheet.reject();
}

// The page's number boxes keep every key: "0,5" once lost its comma to apply a strength of 5,
// and "1e1" made 11 passes. Leaving the box refuses such a number with a word and shows the
// value again, and so it refuses a number outside the range (-3 or 99999 said nothing until
// Apply); OK then applies the values the page held.
TEST_F(FilterSheetTest, ANumberTheBoxCannotHoldIsRefusedAndTheValueKept)
{
    WriteImageOpsInt(ImageOpsKey(), QStringLiteral("Share_Data"), QStringLiteral("Strength"), 3);
    WriteImageOpsInt(ImageOpsKey(), QStringLiteral("Share_Data"), QStringLiteral("Passes"), 2);
    CFilterSheet sheet(Tr("ids_pdfilters"), view.target());
    sheet.resize(900, 600);
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    sheet.SelectPage(FilterPageEnhance);
    auto* enhance = static_cast<CEnhancePage*>(sheet.page(FilterPageEnhance));
    enhance->filterGroup()->button(3)->click(); // high Gauss: strength and passes
    QLineEdit* strength = enhance->strengthBox()->edit();
    QLineEdit* passes = enhance->passesBox()->edit();
    const QString strengthBefore = strength->text();
    const QString passesBefore = passes->text();
    ASSERT_EQ(strengthBefore, QStringLiteral("3"));
    ASSERT_EQ(passesBefore, QStringLiteral("2"));
    const QString whole = QStringLiteral("Please enter a whole number.");
    const QString range = QStringLiteral("Please enter a number between 1 and 10.");
    const struct {
        QLineEdit* edit;
        const char* typed;
        QString before;
        const QString& word;
    } cases[] = {{strength, "0,5", strengthBefore, whole}, {passes, "1e1", passesBefore, whole},
                 {strength, "-3", strengthBefore, range},  {strength, "99999", strengthBefore, range},
                 {passes, "99999", passesBefore, range},   {passes, "", passesBefore, range}};
    for (const auto& c : cases) {
        messages.clear();
        c.edit->setFocus();
        c.edit->selectAll();
        QTest::keyClick(c.edit, Qt::Key_Backspace);
        QTest::keyClicks(c.edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(c.edit->text(), QString::fromLatin1(c.typed));
        sheet.applyButton()->setFocus(); // the focus moves on
        Drain();
        EXPECT_EQ(c.edit->text(), c.before) << c.typed;
        EXPECT_EQ(messages, std::vector<QString>{c.word}) << c.typed;
    }
    sheet.accept();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(ReadEnhanceForFilter(ImageOpsKey()).strength, strengthBefore.toInt());
    EXPECT_EQ(ReadEnhanceForFilter(ImageOpsKey()).passes, passesBefore.toInt());
}
