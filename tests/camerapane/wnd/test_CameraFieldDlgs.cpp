// Dark-field and flat-field panels: the stored frame count, what a state word shows, what a
// capture writes, and the import and export roads of SDK cameras and other devices.
#include "PanelFixture.h"
#include "platform/i18n/I18n.h"
#include "camerapane/wnd/CameraFieldDlgs.h"
#include "camerapane/wnd/CameraFormatDlgs.h"
#include "camerapane/wnd/CameraPane.h"
#include "platform/win/MessageWindow.h"
#include "tests/platform/tesvik/FakeCaptureSource.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {
// Registered while statics are initialised, before the tests run. GoogleTest takes ownership of
// the environment, so the pointer is never deleted here; the constant exists only to make the call
// happen.
const auto* const kCameraFieldDlgsApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// A camera that answers the correction calls and records them with their paths.
class FieldCamera : public FakeCameraControl {
public:
    // Tests set these two results before a click to choose the camera's answer; 0 is success.
    int32_t importResult = 0;
    int32_t exportResult = 0;
    int exportErrno = 0; // what a failed write leaves in errno
    // A call that log() turns down answers NotImpl, as a camera without the correction would.
    int32_t FfcOnce() override { return log(QStringLiteral("FfcOnce()")) ? 0 : CameraResult::NotImpl; }
    int32_t DfcOnce() override { return log(QStringLiteral("DfcOnce()")) ? 0 : CameraResult::NotImpl; }
    int32_t FfcImport(const char16_t* p) override { return file("FfcImport", p, importResult); }
    int32_t FfcExport(const char16_t* p) override { return exported("FfcExport", p); }
    int32_t DfcImport(const char16_t* p) override { return file("DfcImport", p, importResult); }
    int32_t DfcExport(const char16_t* p) override { return exported("DfcExport", p); }

private:
    // Records an export and leaves the chosen error behind. errno is set last because building and
    // storing the text in file() could itself change it.
    int32_t exported(const char* name, const char16_t* path)
    {
        const int32_t result = file(name, path, exportResult);
        errno = exportErrno;
        return result;
    }
    // Records the call with its path before answering, so a failed import or export still shows up
    // among the camera's calls.
    int32_t file(const char* name, const char16_t* path, int32_t result)
    {
        calls << QStringLiteral("%1(%2)").arg(QLatin1String(name), QString::fromUtf16(path));
        return result;
    }
};

class FieldPanels : public PanelTest {
protected:
    FieldPanels()
    {
        // The program's own English texts.
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
        state.cameraInterface = &field;
        // Stands in for the file dialog: it notes the filter text and returns the path in chosen
        // at once. An empty chosen acts as a cancelled dialog. The save dialog gets the same
        // function, so filters collects both kinds in order.
        PaneServices().openFileName = [this](QWidget*, const QString& filter, const QString&) {
            filters << filter;
            return chosen;
        };
        PaneServices().saveFileName = PaneServices().openFileName;
    }
    FieldCamera field;
    QString chosen;
    QStringList filters;
};

} // namespace

TEST(CorrectionValues, FrameCountAndStateWords)
{
    // The count is held to 1..99. The last pair, all bits set, must give 99 and not 1: the stored
    // number is compared as unsigned, not as -1.
    const std::pair<uint32_t, int32_t> counts[] = {{5, 5}, {0, 1}, {99, 99}, {100, 99}, {250, 99},
                                                   {uint32_t(-1), 99}};
    for (const auto& [stored, shown] : counts)
        EXPECT_EQ(CorrectionFrameCount(stored), shown) << stored;
    using E = CorrectionView::Enable;
    // The low byte of a state word says whether the correction is on, the next byte how many
    // frames are done and the third how many are wanted. 0x0A0302 is thus off with 3 of 10. With a
    // wanted count of 0, as in 0x000302, no progress is shown. State 7 is none of the known ones
    // and gives Keep.
    const struct {
        uint32_t word;
        E enable;
        const char* progress;
    } words[] = {{0, E::Absent, ""},       {1, E::On, ""},       {2, E::Off, ""},
                 {7, E::Keep, ""},         {0x0A0302, E::Off, "3 / 10"},
                 {0x000302, E::Off, ""},   {0x00FFFF01, E::On, "255 / 255"}};
    for (const auto& w : words) {
        const CorrectionView v = CorrectionViewOf(w.word);
        EXPECT_EQ(v.enable, w.enable) << std::hex << w.word;
        EXPECT_EQ(v.progress, QString::fromLatin1(w.progress)) << std::hex << w.word;
    }
}

TEST_F(FieldPanels, SdkStateShownInTheControls)
{
    const struct {
        int32_t word;
        bool checked, enabled;
        const char* progress;
    } cases[] = {{0, false, false, ""}, {2, false, true, ""}, {1, true, true, ""},
                 {0x0A0301, true, true, "3 / 10"}};
    for (const auto& c : cases) {
        // Option 29 holds the dark-field state and 27 the flat-field state. Both get the same
        // word, so that one set of expectations serves both panels.
        field.options[29] = c.word;
        field.options[27] = c.word;
        CCameraDfcDlg dfc(refs());
        dfc.Init("IDD_CAMERADFC");
        CCameraFfcDlg ffc(refs());
        ffc.Init("IDD_CAMERAFFC");
        for (CCameraFieldDlg* p : {static_cast<CCameraFieldDlg*>(&dfc),
                                   static_cast<CCameraFieldDlg*>(&ffc)}) {
            // Holds even for 0x0A0301, whose progress is already in the option before Init. Only
            // RefreshState brings "3 / 10" onto the panel.
            EXPECT_TRUE(p->progressText().isEmpty()) << "a panel opens without progress";
            p->RefreshState(); // as the camera's correction event has it
            EXPECT_EQ(p->enableBox()->isChecked(), c.checked) << c.word;
            EXPECT_EQ(p->enableBox()->isEnabled(), c.enabled) << c.word;
            EXPECT_EQ(p->exportButton()->isEnabled(), c.enabled) << c.word;
            // Capture stays available at word 0 too, where the enable box and export are greyed
            // because there is no correction to use or save.
            EXPECT_TRUE(p->captureButton()->isEnabled());
            EXPECT_EQ(p->progressText(), QString::fromLatin1(c.progress)) << c.word;
        }
    }
}

TEST_F(FieldPanels, CaptureSetsTheCountThenStartsAndRemembersIt)
{
    // A stored count beyond the range is cut to 99 on opening, by the same rule as
    // CorrectionFrameCount.
    profile["CameraDfc\\Num"] = 250;
    field.options[29] = 2;
    CCameraDfcDlg p(refs());
    p.Init("IDD_CAMERADFC");
    EXPECT_EQ(p.countEdit()->text(), "99");
    p.countEdit()->setText("7");
    field.clear();
    QTest::mouseClick(p.captureButton(), Qt::LeftButton);
    // The count travels in the low bits under a top byte of 0xFF: -16777209 is 0xFF000007, that is
    // 7 frames. It must arrive before DfcOnce, which starts the capture.
    EXPECT_EQ(field.changes(), (QStringList{"put_Option(29,-16777209)", "DfcOnce()"}));
    EXPECT_EQ(profile["CameraDfc\\Num"], 7);
    // A count of 0 is taken as 1; a refused count starts nothing.
    p.countEdit()->setText("0");
    // From here the fake refuses put_Option but still records it. DfcOnce must then be absent from
    // the list, or a capture would run with some earlier count.
    field.missing << "put_Option";
    field.clear();
    QTest::mouseClick(p.captureButton(), Qt::LeftButton);
    EXPECT_EQ(field.changes(), QStringList{"put_Option(29,-16777215)"});
    // The corrected count is remembered although the camera refused it.
    EXPECT_EQ(profile["CameraDfc\\Num"], 1);
}

TEST_F(FieldPanels, SdkImportAndExportWithTheirMessages)
{
    field.options[27] = 2;
    CCameraFfcDlg p(refs());
    p.Init("IDD_CAMERAFFC");
    // The umlaut checks that the path survives the conversion to UTF-16 and back.
    chosen = QStringLiteral("/tmp/Fläche.ffc");
    field.clear();
    QTest::mouseClick(p.importButton(), Qt::LeftButton);
    EXPECT_EQ(field.changes(), QStringList{"FfcImport(/tmp/Fläche.ffc)"});
    EXPECT_EQ(filters, QStringList{"FFC Files|*.ffc|All Files|*.*||"});
    EXPECT_TRUE(boxes.isEmpty());
    const struct {
        int32_t result;
        const char* message;
    } failures[] = {{CameraResult::InvalidArg,
                     "The file does not fit the camera's present frame size and format."},
                    {CameraResult::Fail,
                     "The file is damaged or is not a correction file of this kind."},
                    {int32_t(0x80070005u), "Failed to import."}}; // the file could not be read
    // One message for a file that does not fit, one for a damaged file and a general one for any
    // other code. chosen keeps its path, so each click gets as far as the camera.
    for (const auto& f : failures) {
        field.importResult = f.result;
        boxes.clear();
        QTest::mouseClick(p.importButton(), Qt::LeftButton);
        EXPECT_EQ(boxes, QStringList{QString::fromLatin1(f.message)});
    }
    field.clear();
    QTest::mouseClick(p.exportButton(), Qt::LeftButton);
    EXPECT_EQ(field.changes(), QStringList{"FfcExport(/tmp/Fläche.ffc)"});
    // Cancelled: nothing is asked of the camera.
    chosen.clear();
    // Cleared after the earlier export, so that an empty list proves the cancelled dialog stopped
    // this one.
    field.clear();
    QTest::mouseClick(p.exportButton(), Qt::LeftButton);
    EXPECT_TRUE(field.changes().isEmpty());
}

TEST_F(FieldPanels, OtherDevicesUseTheLibrarysDarkFieldAndBitmaps)
{
    FakeSourceHandle source;
    state.kind = CameraKind::DirectShow;
    // With this kind of camera the panel works on the capture source's handle instead of the SDK
    // calls that FieldCamera records.
    state.captureHandle = source.handle;
    CCameraDfcDlg p(refs());
    p.Init("IDD_CAMERADFC");
    EXPECT_TRUE(p.captureButton()->isEnabled());
    EXPECT_FALSE(p.enableBox()->isEnabled()) << "no dark frame yet";
    // Two frames of 10 and 20 are averaged to a dark frame of 15.
    p.countEdit()->setText("2");
    QTest::mouseClick(p.captureButton(), Qt::LeftButton);
    source.source->Push(10);
    source.source->Push(20);
    // The frames are pushed straight into the source, so the panel is told to look again before
    // its buttons are checked.
    p.Refresh();
    ASSERT_TRUE(p.enableBox()->isEnabled());
    EXPECT_TRUE(p.exportButton()->isEnabled());
    // Clicks near the left edge, on the tick mark. A check box reacts only over its mark and
    // caption, and the middle of a wide box may lie beyond both.
    QTest::mouseClick(p.enableBox(), Qt::LeftButton, {}, QPoint(6, p.enableBox()->height() / 2));
    EXPECT_TRUE(p.enableBox()->isChecked());
    // Takes out the frame still waiting from the capture, so that the next Take returns the one
    // pushed after the correction was switched on.
    source.source->frames().Take();
    source.source->Push(100);
    const TesvikFramePtr shown = source.source->frames().Take();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->pixels[0], 85) << "100 less the dark frame's 15";

    // The process number in the name keeps test programs that run at the same time out of each
    // other's directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("dfcpanel-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    chosen = QString::fromStdString((dir / "dunkel.bmp").string());
    QTest::mouseClick(p.exportButton(), Qt::LeftButton);
    EXPECT_TRUE(std::filesystem::exists(dir / "dunkel.bmp"));
    EXPECT_EQ(filters.last(), "Bitmap Files|*.bmp|All Files|*.*||");
    // Reads back the bitmap just exported; no message box means that the panel accepts its own
    // file.
    QTest::mouseClick(p.importButton(), Qt::LeftButton);
    EXPECT_TRUE(boxes.isEmpty());
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the import opens the file.
    std::ofstream(dir / "other.bmp") << "not a bitmap";
    chosen = QString::fromStdString((dir / "other.bmp").string());
    QTest::mouseClick(p.importButton(), Qt::LeftButton);
    EXPECT_EQ(boxes,
              QStringList{"The file is damaged or is not a correction file of this kind."});
    // Only EXPECT checks come after the directory is made, so a failed check still reaches this
    // removal.
    std::filesystem::remove_all(dir);
}

TEST_F(FieldPanels, AFormatChangeTellsBothCorrectionPanels)
{
    MessageWindow frame;
    CameraPaneConfig c;
    c.mainFrame = frame.handle();
    CCameraPane pane(std::move(c));
    const WindowHandle ffc = pane.Panel(QStringLiteral("CCameraFfcDlg"))->handle();
    const WindowHandle dfc = pane.Panel(QStringLiteral("CCameraDfcDlg"))->handle();
    // Bit depth and pixel format each keep their own list of windows to refresh. Both lists must
    // hold both correction panels, because a correction belongs to one frame format.
    const FormatDependants* lists[] = {
        &pane.PanelAs<CCameraBitDepthDlg>(QStringLiteral("CCameraBitDepthDlg"))->dependants,
        &pane.PanelAs<CCameraPixelFormatDlg>(QStringLiteral("CCameraPixelFormatDlg"))->dependants};
    for (const FormatDependants* d : lists) {
        EXPECT_NE(std::find(d->refreshed.begin(), d->refreshed.end(), ffc), d->refreshed.end());
        EXPECT_NE(std::find(d->refreshed.begin(), d->refreshed.end(), dfc), d->refreshed.end());
    }
}

// An export the camera could not write says why, in the system's words: the camera answers only
// that it failed, and the reason is the error its write left.
TEST_F(FieldPanels, AFailedExportSaysWhy)
{
    // State 2, present but off, enables the export buttons; with 0 they would be greyed and the
    // clicks below would do nothing.
    field.options[27] = 2;
    field.options[29] = 2;
    CCameraFfcDlg flat(refs());
    flat.Init("IDD_CAMERAFFC");
    CCameraDfcDlg dark(refs());
    dark.Init("IDD_CAMERADFC");
    chosen = QStringLiteral("/media/full/field");
    // The expected text is built from strerror itself, so it matches whatever wording the system
    // uses. With error 0 the message stays a single line.
    const struct {
        int error;
        QString expected;
    } cases[] = {
        {ENOSPC, QStringLiteral("Failed to export.\n") + QString::fromLocal8Bit(std::strerror(ENOSPC))},
        {EACCES, QStringLiteral("Failed to export.\n") + QString::fromLocal8Bit(std::strerror(EACCES))},
        {0, QStringLiteral("Failed to export.")},
    };
    for (QPushButton* button : {flat.exportButton(), dark.exportButton()}) {
        for (const auto& c : cases) {
            field.exportResult = CameraResult::Fail;
            field.exportErrno = c.error;
            boxes.clear();
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_EQ(boxes, QStringList{c.expected}) << c.error;
        }
        // A written file says nothing.
        field.exportResult = 0;
        field.exportErrno = 0;
        boxes.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(boxes.isEmpty());
    }
}

// At the pane's own width every caption of both panels is shown whole: "Quantity:" was cut to
// "Quant" and the count beside it read as something else.
TEST_F(FieldPanels, EveryCaptionFitsAtThePanelsWidth)
{
    field.options[27] = 2;
    field.options[29] = 2;
    CCameraFfcDlg flat(refs());
    flat.Init("IDD_CAMERAFFC");
    CCameraDfcDlg dark(refs());
    dark.Init("IDD_CAMERADFC");
    for (CCameraBaseDlg* panel : {static_cast<CCameraBaseDlg*>(&flat),
                                  static_cast<CCameraBaseDlg*>(&dark)}) {
        SCOPED_TRACE(panel->metaObject()->className());
        // Needed for the isVisible check below, which is false for every child of a hidden panel.
        panel->show();
        // The pane gives its panels their template width, or more when it is wider.
        for (const int width : {panel->templateWidth() + 120, panel->templateWidth()}) {
        // The wide size comes first, so the second round also checks that the controls shrink back
        // to the template width.
        SCOPED_TRACE(width);
        panel->resize(width, panel->height());
        // Lets the resize and any layout it causes take effect before widths are measured.
        QCoreApplication::processEvents();
        int captions = 0;
        for (QWidget* control : panel->findChildren<QWidget*>()) {
            // findChildren also returns the inner parts of composite controls; only the panel's
            // own visible children are measured.
            if (control->parentWidget() != panel || !control->isVisible())
                continue;
            int needed = 0;
            QString text;
            if (auto* label = qobject_cast<QLabel*>(control);
                label && !label->wordWrap() && !label->text().isEmpty()) {
                // Labels that wrap are left out above, since they can spread over several lines
                // and need not hold their text in one.
                text = label->text();
                needed = label->fontMetrics().horizontalAdvance(text);
            } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
                text = box->text();
                // The size hint includes the tick mark and its gap, which the width of the text
                // alone would miss.
                needed = box->sizeHint().width();
            }
            if (text.isEmpty())
                continue;
            ++captions;
            EXPECT_GE(control->width(), needed) << text.toStdString();
            EXPECT_LE(control->geometry().right(), panel->width()) << text.toStdString();
        }
        // Guards against passing without having measured anything, for instance if the captions
        // were hidden.
        EXPECT_GE(captions, 2);
        }
    }
}
