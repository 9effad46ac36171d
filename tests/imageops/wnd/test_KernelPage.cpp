// The kernel page and its editor as a user drives them: the kernel files on first use, after
// edits and deletes, damaged or missing; a kernel typed in, stored and applied (checked against
// OpenCV); the overwrite question; the editor's size and fill rules.
#include "DialogTest.h"

#include "imageops/KernelFiles.h"
#include "imageops/wnd/FilterSheet.h"
#include "imageops/wnd/KerPage.h"
#include "imageops/wnd/KerStructDlg.h"
#include "imageops/wnd/NumberBox.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>

namespace {

// Drives the kernel page inside a real filter sheet and its editor as a stand-alone or modal
// dialog, then checks the list shown, the files written and the messages raised. The fixture
// stores the kernel page as the current one, so each sheet opens on it, and a temporary folder
// holds the two kernel files. Editor steps are handed to WhenShown before the page call that opens
// the dialog, because that call returns after the editor has closed. The results are then read
// from the list, from the file, or from the view's image.
const auto* const kKernelPageApp = ::testing::AddGlobalTestEnvironment(new DialogApp);

PackedDibPtr Noise(int w, int h)
{
    PackedDibPtr d = AllocateDib(w, h, 24);
    uint32_t seed = 77;
    for (int r = 0; r < h; ++r)
        for (int i = 0; i < 3 * w; ++i) {
            // Unsigned arithmetic wraps, so the sequence is the same on every run. The byte is
            // taken from bit 16 upwards because the low bits of such a generator repeat after
            // short periods.
            seed = seed * 1103515245u + 12345u;
            DibStoredRow(d.get(), r)[i] = uint8_t(seed >> 16);
        }
    return d;
}

cv::Mat KernelTopDown(const PackedDib* d)
{
    cv::Mat m(d->header.biHeight, d->header.biWidth, CV_8UC3);
    // The rows are stored bottom up: with 30 rows, y = 0 copies stored row 29 and y = 29 copies
    // stored row 0. Copying 3 bytes per pixel leaves out any padding at the end of a stored row.
    for (int y = 0; y < m.rows; ++y)
        std::memcpy(m.ptr(y), DibStoredRow(d, m.rows - 1 - y), size_t(m.cols * 3));
    return m;
}

QStringList Names(const QListWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

class KernelPageTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Must come before a sheet is built, since the sheet takes its opening page from this
        // setting; Sheet() checks that it did.
        WriteCurrentPage(FilterPageKernel, ImageOpsKey());
    }
    QString File(const char* name) const { return QDir(dir.path()).filePath(name); }
    std::unique_ptr<CFilterSheet> Sheet()
    {
        auto sheet = std::make_unique<CFilterSheet>(Tr("ids_pdfilters"), view.target());
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
        // returning a pointer cannot do.
        EXPECT_EQ(sheet->activePage(), FilterPageKernel);
        return sheet;
    }
    static CKerPage* Page(CFilterSheet& sheet)
    {
        // The cast is unchecked and relies on the sheet holding a CKerPage under this index. The
        // pointer is good only while the sheet lives.
        return static_cast<CKerPage*>(sheet.page(FilterPageKernel));
    }

    FakeView view{Noise(40, 30)};
};

} // namespace

TEST_F(KernelPageTest, FirstUseWritesBothFilesWithTheDefaults)
{
    auto sheet = Sheet();
    CKerPage* page = Page(*sheet);
    EXPECT_TRUE(KernelFilesWritten(ImageOpsKey()));
    EXPECT_EQ(ReadKernelFile(File(ConvolutionKernelFile)).kernels, DefaultConvolutionKernels());
    EXPECT_EQ(ReadKernelFile(File(StructuringKernelFile)).kernels, DefaultStructuringElements());
    EXPECT_EQ(page->list()->count(), 25);
    EXPECT_EQ(page->list()->currentRow(), 0);
    EXPECT_FALSE(page->strengthBox()->isHidden());
    EXPECT_TRUE(page->operationBox()->isHidden());
    // Button 1 switches to the structuring elements, which swaps the strength box for the
    // operation box and stores the choice at once, without Apply.
    page->typeGroup()->button(1)->click();
    EXPECT_EQ(Names(page->list()).front(), QStringLiteral("Circle 5x5"));
    EXPECT_EQ(page->list()->count(), 9);
    EXPECT_TRUE(page->strengthBox()->isHidden());
    EXPECT_FALSE(page->operationBox()->isHidden());
    EXPECT_EQ(LoadKernelPageSettings(ImageOpsKey()).listType, 1);
}

TEST_F(KernelPageTest, ANewKernelSortsIntoItsLineAndApplyUsesIt)
{
    auto sheet = Sheet();
    CKerPage* page = Page(*sheet);
    page->list()->setCurrentRow(3);
    WhenShown<CKerStructDlg>([](CKerStructDlg& editor) {
        EXPECT_EQ(editor.gridWidth(), 3);
        EXPECT_EQ(editor.anchorXBox()->edit()->text(), QStringLiteral("1"));
        editor.nameEdit()->setText(QStringLiteral("aaa shift"));
        // Row by row: index 4 is the centre of the 3x3 grid and index 8 the lower right corner.
        // Cells left at 0 are not stored, so the weights read back below are just 2 and -1.
        const char* values[9] = {"0", "0", "0", "0", "2", "0", "0", "0", "-1"};
        for (int i = 0; i < 9; ++i)
            editor.cells()[size_t(i)]->setText(QString::fromLatin1(values[i]));
        editor.accept();
    });
    page->OnNewKernel();
    EXPECT_EQ(page->list()->item(0)->text(), QStringLiteral("aaa shift"));
    EXPECT_EQ(page->list()->currentRow(), 0);
    EXPECT_EQ(page->list()->count(), 26);
    // Written at once, in list order.
    const KernelList stored = ReadKernelFile(File(ConvolutionKernelFile)).kernels;
    ASSERT_EQ(stored.size(), 26u);
    EXPECT_EQ(stored[0].displayName(), QStringLiteral("aaa shift"));
    EXPECT_EQ(stored[0].weights(), (std::vector<int32_t>{2, -1}));

    // At strength 10 the page's result has to equal the plain filter, with nothing of the old
    // picture mixed in.
    page->strengthBox()->edit()->setText(QStringLiteral("10"));
    // A deep copy, taken before Apply changes the view's image.
    const cv::Mat before = KernelTopDown(view.image.get());
    ASSERT_TRUE(sheet->Apply());
    cv::Mat expected;
    const cv::Mat kernel = (cv::Mat_<float>(3, 3) << 0, 0, 0, 0, 2, 0, 0, 0, -1);
    // OpenCV does not flip the kernel: a result is 2 * p(x, y) - p(x + 1, y + 1), held to 0..255.
    // Values 100 and 30 give 170; 200 and 50 give 350, stored as 255.
    cv::filter2D(before, expected, -1, kernel);
    // The outermost pixels depend on how neighbours beyond the edge are made up, so they are left
    // out: 38 x 28 of the 40 x 30 pixels are compared.
    const cv::Rect inside(1, 1, before.cols - 2, before.rows - 2);
    EXPECT_EQ(cv::norm(KernelTopDown(view.image.get())(inside), expected(inside), cv::NORM_INF), 0);
    EXPECT_EQ(view.labels.back(), Tr("ids_pdkernel"));
}

TEST_F(KernelPageTest, StoringUnderAnExistingNameAsksFirst)
{
    auto sheet = Sheet();
    CKerPage* page = Page(*sheet);
    const QStringList names = Names(page->list());
    // "No" keeps the editor open and the list as it was; Cancel then leaves it.
    answer = false;
    WhenShown<CKerStructDlg>([](CKerStructDlg& editor) {
        // Differs from the listed "laplace 3x3" in case alone, so the question shows that names
        // are matched without regard to case.
        editor.nameEdit()->setText(QStringLiteral("LAPLACE 3X3"));
        editor.cells()[4]->setText(QStringLiteral("1"));
        editor.accept();
        EXPECT_TRUE(editor.isVisible());
        // The refused accept left the editor open; without this call OnNewKernel would not return.
        editor.reject();
    });
    page->OnNewKernel();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), Tr("ids_pdoverwrite"));
    EXPECT_EQ(Names(page->list()), names);
    // "Yes" replaces it.
    answer = true;
    WhenShown<CKerStructDlg>([](CKerStructDlg& editor) {
        editor.nameEdit()->setText(QStringLiteral("LAPLACE 3X3"));
        editor.cells()[4]->setText(QStringLiteral("1"));
        editor.accept();
    });
    page->OnNewKernel();
    EXPECT_EQ(page->list()->count(), names.size());
    // The names were read before the replacement, so the old spelling finds the row. The new
    // spelling must stand in that same row.
    const int at = int(names.indexOf(QStringLiteral("laplace 3x3")));
    EXPECT_EQ(page->list()->item(at)->text(), QStringLiteral("LAPLACE 3X3"));
    EXPECT_EQ(page->list()->currentRow(), at);
    // Editing without a change changes nothing.
    const KernelList beforeEdit = ReadKernelFile(File(ConvolutionKernelFile)).kernels;
    // Cleared so that an overwrite question about the kernel's own name would show up here.
    messages.clear();
    WhenShown<CKerStructDlg>([](CKerStructDlg& editor) { editor.accept(); });
    page->OnEditKernel();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(ReadKernelFile(File(ConvolutionKernelFile)).kernels, beforeEdit);
}

TEST_F(KernelPageTest, EmptiedListsStayEmptyInTheNextSheet)
{
    {
        auto sheet = Sheet();
        CKerPage* page = Page(*sheet);
        for (int type : {0, 1}) {
            page->typeGroup()->button(type)->click();
            // Ends only if each delete removes a kernel and leaves another one selected.
            while (page->list()->count() > 0)
                page->OnDeleteKernel();
        }
        messages.clear();
        page->OnDeleteKernel();
        EXPECT_EQ(messages, std::vector<QString>{Tr("ids_pdnostructure")});
        messages.clear();
        page->OnEditKernel();
        EXPECT_EQ(messages, std::vector<QString>{Tr("ids_pdmuststructure")});
        // Cancelling the sheet does not bring deleted kernels back: the file read next is empty.
        sheet->reject();
    }
    EXPECT_TRUE(ReadKernelFile(File(StructuringKernelFile)).kernels.empty());
    auto sheet = Sheet();
    CKerPage* page = Page(*sheet);
    // An empty list in an existing file is not taken for a first use, so the defaults stay away.
    EXPECT_TRUE(page->convolutionKernels().empty());
    EXPECT_TRUE(page->structuringElements().empty());
    EXPECT_EQ(page->list()->count(), 0);
}

TEST_F(KernelPageTest, DamagedAndMissingFilesEachKeepToTheirOwnList)
{
    // Without this mark the sheet would treat the folder as unused and write the defaults to both
    // files.
    MarkKernelFilesWritten(ImageOpsKey());
    ASSERT_TRUE(WriteKernelFile(File(StructuringKernelFile), {DefaultStructuringElements()[2]}));
    QFile damaged(File(ConvolutionKernelFile));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Keeps the first 300 bytes, so the data breaks off early. The page then shows no convolution
    // kernels at all, neither the readable part nor the defaults.
    damaged.write(EncodeKernelFile(DefaultConvolutionKernels()).left(300));
    damaged.close();
    {
        auto sheet = Sheet();
        CKerPage* page = Page(*sheet);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].contains(QStringLiteral("conkernel.dat")));
        EXPECT_TRUE(page->convolutionKernels().empty());
        ASSERT_EQ(page->structuringElements().size(), 1u);
        EXPECT_EQ(page->structuringElements()[0].displayName(), QStringLiteral("Colomn 1x3"));
    }
    // A missing file gives its own list the defaults; the other file is still read.
    ASSERT_TRUE(QFile::remove(File(ConvolutionKernelFile)));
    messages.clear();
    auto sheet = Sheet();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Page(*sheet)->convolutionKernels(), DefaultConvolutionKernels());
    EXPECT_EQ(Page(*sheet)->structuringElements().size(), 1u);
}

TEST_F(KernelPageTest, EditorSizeAndFillRules)
{
    const KernelList list = DefaultConvolutionKernels();
    const OwnedKernel laplace = list[9]; // "laplace 3x3"
    // The kernel and the list are declared before the editor and therefore outlive it.
    CKerStructDlg editor(&laplace, false, list);
    ASSERT_EQ(editor.cells().size(), 9u);
    EXPECT_EQ(editor.nameEdit()->text(), QStringLiteral("laplace 3x3"));
    // Leaving a size box clears every cell, even when the size did not change.
    editor.OnSizeKillFocus();
    for (QLineEdit* cell : editor.cells())
        EXPECT_EQ(cell->text(), QStringLiteral("0"));
    editor.widthBox()->edit()->setText(QStringLiteral("5"));
    editor.OnSizeKillFocus();
    EXPECT_EQ(editor.gridWidth(), 5);
    // 5 wide by 3 high gives 15 cells. The anchor moves to the middle column, 2, and may go up to
    // 4, the last column counted from 0.
    EXPECT_EQ(editor.cells().size(), 15u);
    EXPECT_EQ(editor.anchorXBox()->edit()->text(), QStringLiteral("2"));
    EXPECT_EQ(editor.anchorXBox()->max(), 4);
    editor.widthBox()->edit()->setText(QStringLiteral("12"));
    editor.OnSizeKillFocus();
    EXPECT_EQ(messages.back(), Tr("ids_pdexceed"));
    EXPECT_EQ(editor.gridWidth(), 5);
    // The size boxes hold a size the grid was not built for: the kernel is not stored.
    editor.nameEdit()->setText(QStringLiteral("x"));
    editor.accept();
    EXPECT_EQ(messages.back(), Tr("ids_pdexceed"));
    EXPECT_FALSE(editor.stored());
    // Matches the grid again without calling OnSizeKillFocus. The size check now passes, and
    // accept stops at the next rule: a kernel whose cells are all 0 is refused.
    editor.widthBox()->edit()->setText(QStringLiteral("5"));
    editor.accept();
    EXPECT_EQ(messages.back(), Tr("ids_pdinputvalue"));
    WhenShown<CFillDialog>([](CFillDialog& fill) {
        EXPECT_EQ(fill.box()->edit()->text(), QStringLiteral("1"));
        fill.box()->edit()->setText(QStringLiteral("4"));
        fill.accept();
    });
    editor.OnFill();
    for (QLineEdit* cell : editor.cells())
        EXPECT_EQ(cell->text(), QStringLiteral("4"));
    editor.accept();
    ASSERT_TRUE(editor.stored());
    // All 15 cells hold 4, so none is dropped as zero.
    EXPECT_EQ(editor.stored()->points().size(), 15u);
    EXPECT_EQ(editor.stored()->weights().front(), 4);
    editor.nameEdit()->setText(QString());
    editor.accept();
    EXPECT_EQ(messages.back(), Tr("ids_pdmustname"));
}

// Leaving a size box with 12 in it says so once, although the message box then takes the focus
// from the box the user moved on to.
TEST_F(KernelPageTest, ASizeAboveNineIsToldOnce)
{
    const KernelList list = DefaultConvolutionKernels();
    CKerStructDlg editor(&list[9], false, list);
    editor.show();
    editor.activateWindow();
    // Focus changes reach the boxes only in the active window, so the editor is shown and made
    // active first.
    QApplication::setActiveWindow(&editor);
    Drain();
    // This hook records the text itself, as the count at the end depends on it.
    SetDialogMessageHook([this](MsgIcon, const QString& text) {
        messages.push_back(text);
        // As a message box does: the focus leaves whatever widget holds it.
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
        return true;
    });
    messages.clear();
    // The width box must hold the focus first, or moving to the height box would not count as
    // leaving it.
    editor.widthBox()->edit()->setFocus();
    Drain();
    editor.widthBox()->edit()->setText(QStringLiteral("12"));
    // Leaving the width box raises the message, and the hook then takes the focus from the height
    // box. That second leave finds 12 still in the width box and must stay silent.
    editor.heightBox()->edit()->setFocus();
    Drain();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), Tr("ids_pdexceed")), 1);
    EXPECT_EQ(editor.gridWidth(), 3);
}
