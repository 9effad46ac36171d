// The save dialogs' logic: Save As types and names, the measurement reminder, the save prompt, the
// rename dialog, saving several views.
#include "image/SaveState.h"
#include "platform/i18n/I18n.h"
#include "platform/imgora/ImgoraFormats.h"
#include "platform/win/FileByName.h"
#include "platform/win/FileNameText.h"
#include "platform/win/FolderMaking.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "platform/win/WholeFileWrite.h"
#include "ui/widgets/DialogMessages.h"
#include "view/ViewServices.h"
#include "view/wnd/BatchSaveDlg.h"
#include "view/wnd/PromptSaveDlg.h"
#include "view/wnd/QuicksaveRenameDlg.h"
#include "view/wnd/SaveDlg.h"
#include "view/wnd/SaveViews.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"
#include "view/wnd/SftDlg.h"

#include "WidgetApp.h"
#include "tests/RawDngRead.h"
#include "tests/ReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

const auto* const kSaveDialogsApp = ::testing::AddGlobalTestEnvironment(new WidgetApp);

class Dialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
    }
    void SetUp() override
    {
        store = std::make_unique<RegistryStore>(dir.filePath(QStringLiteral("registry")));
        profile = std::make_unique<RegistryProfile>(*store, QStringLiteral("Software\\T\\T\\T"));
        ViewServices& s = TheViewServices();
        s = ViewServices{};
        s.profile = profile.get();
        s.messageBox = [this](const QString& text, uint32_t, QWidget*) {
            shown << text;
            return answers.isEmpty() ? MsgBox::IdOk : answers.takeFirst();
        };
        PromptSaveAnswer = 0;
    }
    void TearDown() override
    {
        TheViewServices() = ViewServices{};
        TheSaveViewsDialogs() = SaveViewsDialogs{};
        PromptSaveAnswer = 0;
    }
    QTemporaryDir dir;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<RegistryProfile> profile;
    QStringList shown;
    QList<int> answers;
};

// Types the name into the next Save As dialog and presses Save.
void AnswerSaveAs(const QString& path)
{
    QTimer::singleShot(0, [path] {
        auto* dialog = dynamic_cast<CSaveDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->setTypedName(path);
        dialog->accept();
    });
}

std::vector<FileFilter> Types()
{
    return {{"JPEG (*.jpg;*.jpeg)", "*.jpg;*.jpeg"},
            {"PNG (*.png)", "*.png"},
            {"BMP (*.bmp)", "*.bmp"},
            {"TIFF (*.tif;*.tiff)", "*.tif;*.tiff"},
            {"All Files (*.*)", "*.*"}};
}

} // namespace

TEST_F(Dialogs, SaveAsTypeFollowsTheNameAndTheNameFollowsTheType)
{
    CSaveDlg dialog(8, dir.path(), QStringLiteral("cells.TIF"));
    dialog.SetFilters(Types());
    dialog.SetFileNameAndFilter(QString());
    EXPECT_EQ(dialog.selectedFilterIndex(), 4);
    EXPECT_EQ(dialog.formatId(), ImgoraTiff);
    EXPECT_TRUE(dialog.optionButton()->isEnabled());

    dialog.selectFilterIndex(1);
    EXPECT_EQ(dialog.typedName(), QStringLiteral("cells.jpg"));
    EXPECT_EQ(dialog.formatId(), ImgoraJpeg);
    EXPECT_EQ(dialog.formatOptions().word, 90u);
    dialog.setTypedName(QStringLiteral("cells.jpeg"));
    dialog.selectFilterIndex(1);
    EXPECT_EQ(dialog.typedName(), QStringLiteral("cells.jpeg"));
    dialog.selectFilterIndex(2);
    EXPECT_EQ(dialog.typedName(), QStringLiteral("cells.png"));
    dialog.selectFilterIndex(3);
    EXPECT_FALSE(dialog.optionButton()->isEnabled());

    // Without an extension the last save's extension picks the type.
    profile->writeString("titleext", "save", "png");
    CSaveDlg plain(8, dir.path(), QStringLiteral("cells"));
    plain.SetFilters(Types());
    plain.SetFileNameAndFilter(QString());
    EXPECT_EQ(plain.selectedFilterIndex(), 2);
    EXPECT_EQ(plain.typedName(), QStringLiteral("cells.png"));

    // Microscope defaults of the save options.
    EXPECT_EQ(plain.saveOptions(), (std::array<int32_t, 5>{1, 100, 1, 0, 1}));
}

TEST_F(Dialogs, ReplacingAFileIsAskedOnce)
{
    QFile existing(dir.filePath(QStringLiteral("old.png")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("x");
    existing.close();
    CSaveDlg dialog(8, dir.path(), QStringLiteral("old.png"));
    dialog.SetFilters(Types());
    dialog.SetFileNameAndFilter(QString());
    answers = {MsgBox::IdNo};
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], QStringLiteral("%1 already exists.\nDo you want to replace it?")
                            .arg(dir.filePath(QStringLiteral("old.png"))));
    answers = {MsgBox::IdYes};
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosenPath(), dir.filePath(QStringLiteral("old.png")));
}

// An image opened from a name whose bytes are not UTF-8: Save As proposes that name as the user
// reads it, and Return asks before that very file is replaced, as for any other name; the path
// chosen is the file's own, bytes and all.
TEST_F(Dialogs, ReplacingAFileWhoseNameIsNotTextIsAsked)
{
    const QByteArray bytes = EncodeFileNameQt(dir.path()) + "/j\xff.jpg";
    const QString path = DecodeFileNameQt(bytes);
    {
        QFile existing;
        ASSERT_TRUE(OpenFileByName(existing, path, QIODevice::WriteOnly));
        existing.write("x");
    }
    CSaveDlg dialog(24, dir.path(), QFileInfo(path).fileName());
    dialog.SetFilters(Types());
    dialog.SetFileNameAndFilter(QString());
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QString::fromUtf8("j\xef\xbf\xbd.jpg"))
        << "shown as other programs show it";
    answers = {MsgBox::IdNo};
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(
        shown[0],
        QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(ShownFileName(path)));
    answers = {MsgBox::IdYes};
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(EncodeFileNameQt(dialog.chosenPath()), bytes);
    RemovePathTree(path); // a name Qt's own clean-up cannot reach
}

// An image in a folder whose name is not UTF-8: Save As opens in that very folder (its files are
// the ones listed, it is shown by its name as other programs show it), Return asks before the
// image is replaced, and the path chosen is the image's own, bytes and all, not a new file in
// the folder above.
TEST_F(Dialogs, SaveAsInAFolderWhoseNameIsNotTextStaysInIt)
{
    const QByteArray folderBytes = EncodeFileNameQt(dir.path()) + "/fold\xe9r";
    const QByteArray bytes = folderBytes + "/in\xe9side.jpg";
    const QString folder = DecodeFileNameQt(folderBytes);
    const QString path = DecodeFileNameQt(bytes);
    ASSERT_TRUE(MakeFolderPath(folder));
    ASSERT_TRUE(WriteWholeFile(path, QByteArray("x"), nullptr));
    ASSERT_TRUE(WriteWholeFile(folder + QStringLiteral("/base.jpg"), QByteArray("y"), nullptr));
    {
        CSaveDlg dialog(24, folder, QFileInfo(path).fileName());
        dialog.SetFilters(Types());
        dialog.SetFileNameAndFilter(QString());
        const QDir shownFolder = dialog.directory();
        EXPECT_EQ(shownFolder.dirName(), QString::fromUtf8("fold\xef\xbf\xbdr"));
        EXPECT_TRUE(QFileInfo::exists(shownFolder.filePath(QStringLiteral("base.jpg"))))
            << "the image's own folder is listed, not " << shownFolder.path().toStdString();
        answers = {MsgBox::IdYes};
        dialog.accept();
        EXPECT_EQ(shown, QStringList{QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                         .arg(ShownFileName(path))});
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(EncodeFileNameQt(dialog.chosenPath()), bytes);
    }
    EXPECT_EQ(SubfolderNames(dir.path()), QStringList{folder.mid(folder.lastIndexOf(u'/') + 1)})
        << "nothing left beside it";
    RemovePathTree(folder);
}

TEST_F(Dialogs, MeasurementReminderPromptAndRename)
{
    // The formats that hold measurements; ".tft" has no size limit.
    for (uint32_t size : {65000u, 65001u}) {
        CSftDlg sft(size);
        EXPECT_TRUE(sft.explanation().endsWith(QStringLiteral("\n    TFT (*.tft)")));
    }
    CSftDlg sft(10);
    sft.findChild<QCheckBox*>(QStringLiteral("NoRemind"))->setChecked(true);
    EXPECT_EQ(profile->getInt("Settings", "RemindSaveNotSft", 1), 0);
    sft.findChild<QPushButton*>(QStringLiteral("Reselect"))->click();
    EXPECT_EQ(sft.answer(), 3);
    CSftDlg cont(10);
    cont.findChild<QPushButton*>(QStringLiteral("Continue"))->click();
    EXPECT_EQ(cont.answer(), 1);

    // The prompt: each button stores its answer; Escape stores nothing.
    CPromptSaveDlg prompt;
    prompt.findChild<QPushButton*>(QStringLiteral("BatchSave"))->click();
    EXPECT_EQ(PromptSaveAnswer, 6);
    EXPECT_EQ(prompt.result(), QDialog::Accepted);
    CPromptSaveDlg escaped;
    escaped.reject();
    EXPECT_EQ(PromptSaveAnswer, 6);

    // Rename: the proposed name comes selected, so typing replaces it.
    CQuicksaveRenameDlg rename(QStringLiteral("0001"));
    EXPECT_EQ(rename.edit()->selectedText(), QStringLiteral("0001"));
    // A forbidden character keeps the dialog open.
    rename.edit()->setText(QStringLiteral("a:b"));
    rename.accept();
    EXPECT_NE(rename.result(), QDialog::Accepted);
    EXPECT_EQ(shown.back(), i18n_string(QStringLiteral("ids_filenr")));
    // A name of dots alone names a folder, and is told so.
    rename.edit()->setText(QStringLiteral(".."));
    rename.accept();
    EXPECT_NE(rename.result(), QDialog::Accepted);
    EXPECT_EQ(shown.back(), i18n_string(QStringLiteral("ids_filenamedots")));
    rename.edit()->setText(QStringLiteral("  cells 2 "));
    rename.noShowBox()->setChecked(true);
    rename.accept();
    EXPECT_EQ(rename.result(), QDialog::Accepted);
    EXPECT_EQ(rename.name(), QStringLiteral("cells 2"));
    EXPECT_EQ(profile->getInt("QuickSave", "ShowRenameDlg", 1), 0);
    rename.edit()->setText(QStringLiteral("   "));
    EXPECT_FALSE(rename.findChild<QPushButton*>()->isEnabled() &&
                 rename.findChild<QPushButton*>()->text() == QStringLiteral("OK"));
}

TEST_F(Dialogs, SavingSeveralViews)
{
    // Two modified unnamed images and one clean one.
    auto make = [](bool modified) {
        auto frame = std::make_unique<CScopeFrame>(ViewStill);
        ShowImageInView(frame->view(), AllocateDib(8, 8, 24), {}, 1, 1, QString(), nullptr, false,
                        0);
        if (!modified)
            frame->view()->SetModified(false, false);
        return frame;
    };
    auto a = make(true), b = make(true), c = make(false);
    const std::vector<CScopeView*> views = {a->view(), b->view(), c->view()};

    int prompts = 0;
    TheSaveViewsDialogs().prompt = [&] {
        ++prompts;
        PromptSaveAnswer = 2;
        return true;
    };
    EXPECT_TRUE(PromptSaveViews(views));
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(PromptSaveAnswer, 2);
    // Only one needs saving: no question.
    EXPECT_TRUE(PromptSaveViews({a->view(), c->view()}));
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(PromptSaveAnswer, 0);
    // Closed without an answer: cancel.
    TheSaveViewsDialogs().prompt = [] { return false; };
    EXPECT_FALSE(PromptSaveViews(views));
    EXPECT_EQ(PromptSaveAnswer, 3);

    // Batch save into a folder with numbers from 7.
    TheSaveViewsDialogs().prompt = [] {
        PromptSaveAnswer = 6;
        return true;
    };
    const QString folder = dir.filePath(QStringLiteral("batch"));
    TheSaveViewsDialogs().batch = [&](QString& f, bool& numbering, int& start) {
        f = folder;
        numbering = true;
        start = 7;
        return true;
    };
    EXPECT_TRUE(PromptSaveViews(views));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("0007.jpg"))));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("0008.jpg"))));
    EXPECT_FALSE(a->view()->NeedsSaving());
    EXPECT_EQ(b->view()->documentPath(), QDir(folder).filePath(QStringLiteral("0008.jpg")));
}

// Save As writes the chosen file in every format; only an image without a file takes the new
// name. A file-backed window keeps its path and title, the flags follow what the file holds
// and the chosen file is the newest recent file either way.
TEST_F(Dialogs, SaveAsNamesOnlyAnImageWithoutAFile)
{
    struct Case {
        const char* what;
        bool fromFile;
        const char* chosen;
        bool withMeasurements;
        bool measurementsStored;
    };
    const Case cases[] = {
        {"file-backed to .tft", true, "out.tft", true, true},
        {"file-backed to .png", true, "out.png", false, false},
        {"file-backed to .jpg, measurements left out", true, "out.jpg", true, false},
        {"unnamed to .tft", false, "out.tft", true, true},
        {"unnamed to .bmp", false, "out.bmp", false, false},
        {"unnamed to .tif, measurements left out", false, "out.tif", true, false},
    };
    QStringList recent;
    TheViewServices().addRecentFile = [&recent](const QString& path) { recent << path; };
    const std::vector<uint8_t> blob(64, 7);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString chosen = dir.filePath(QStringLiteral("%1-%2").arg(++n).arg(c.chosen));
        const QString original = dir.filePath(QStringLiteral("original.png"));
        CScopeFrame frame(ViewStill);
        CScopeView* view = frame.view();
        ShowImageInView(view, AllocateDib(16, 8, 24), {}, 1, 1, c.fromFile ? original : QString(),
                        nullptr, false, 0);
        if (c.withMeasurements) {
            view->measurements().layerCount = [] { return 1; };
            view->measurements().writeBlob = [&blob] { return blob; };
        }
        view->SetModified(true, c.withMeasurements);
        const QString before = view->documentPath();
        ASSERT_EQ(view->hasFile(), c.fromFile);
        ASSERT_TRUE(frame.windowTitle().endsWith(u'*'));

        answers = {MsgBox::IdOk};
        if (c.withMeasurements && !c.measurementsStored)
            profile->writeInt("Settings", "RemindSaveNotSft", 0);
        AnswerSaveAs(chosen);
        ASSERT_TRUE(view->SaveAs());
        profile->writeInt("Settings", "RemindSaveNotSft", 1);

        EXPECT_TRUE(QFileInfo(chosen).size() > 0);
        const QString expectedPath = c.fromFile ? before : chosen;
        EXPECT_EQ(view->documentPath(), expectedPath);
        EXPECT_TRUE(view->hasFile());
        const bool stillChanged = c.withMeasurements && !c.measurementsStored;
        EXPECT_FALSE(view->hasFlag(ViewFlag::ImageModified));
        EXPECT_EQ(view->hasFlag(ViewFlag::MeasurementsModified), stillChanged);
        EXPECT_EQ(frame.windowTitle(), QFileInfo(expectedPath).fileName() +
                                           (stillChanged ? QStringLiteral("*") : QString()));
        ASSERT_FALSE(recent.isEmpty());
        EXPECT_EQ(recent.back(), chosen);
        view->SetModified(false, false);
    }
}

// File ▸ Save As of an image opened from a name whose bytes are not UTF-8, and Return: the user is
// asked before that file is replaced, and No leaves it as it was.
TEST_F(Dialogs, SaveAsOverAnImageWhoseNameIsNotTextAsksFirst)
{
    const QString path = DecodeFileNameQt(EncodeFileNameQt(dir.path()) + "/j\xff.png");
    const QByteArray before("the original picture");
    ASSERT_TRUE(WriteWholeFile(path, before, nullptr));
    CScopeFrame frame(ViewStill);
    CScopeView* view = frame.view();
    ShowImageInView(view, AllocateDib(16, 8, 24), {}, 1, 1, path, nullptr, false, 0);
    int returns = 0;
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (auto* save = dynamic_cast<CSaveDlg*>(QApplication::activeModalWidget())) {
            if (++returns == 1)
                save->accept(); // Return on the name proposed
            else
                save->reject();
        }
    });
    answers = {MsgBox::IdNo};
    user.start();
    EXPECT_FALSE(view->SaveAs());
    user.stop();
    EXPECT_EQ(shown, QStringList{QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                     .arg(ShownFileName(path))});
    EXPECT_EQ(ReadFileByName(path, 1024), std::optional<QByteArray>(before));
    RemovePathTree(path);
}

// Shapes that cannot be written stop every save road before a file is touched: a file without
// them would silently lose what the window shows.
// "Reselect" after the question about measurements opens the chooser again in the folder and
// with the name just chosen (a format that holds the measurements in place of the one refused).
TEST_F(Dialogs, ReselectKeepsTheFolderAndNameJustChosen)
{
    for (const bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "file-backed" : "unnamed");
        const QString sub = dir.filePath(fromFile ? QStringLiteral("sub a") : QStringLiteral("sub b"));
        ASSERT_TRUE(QDir().mkpath(sub));
        CScopeFrame frame(ViewStill);
        CScopeView* view = frame.view();
        ShowImageInView(view, AllocateDib(16, 8, 24), {}, 1, 1,
                        fromFile ? dir.filePath(QStringLiteral("original.png")) : QString(),
                        nullptr, false, 0);
        const std::vector<uint8_t> blob(64, 7);
        view->measurements().layerCount = [] { return 1; };
        view->measurements().writeBlob = [&blob] { return blob; };
        view->SetModified(true, true);

        // The dialogs as a user meets them: a name in the other folder, Reselect on the
        // question, and a look at the chooser that comes back before leaving it.
        int choosers = 0;
        QString secondFolder, secondName;
        QTimer user;
        user.setInterval(10);
        QObject::connect(&user, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* save = dynamic_cast<CSaveDlg*>(modal)) {
                if (++choosers == 1) {
                    save->setTypedName(QDir(sub).filePath(QStringLiteral("cells.jpg")));
                    save->accept();
                } else {
                    secondFolder = save->directory().absolutePath();
                    secondName = save->typedName();
                    save->reject();
                }
            } else if (auto* sft = dynamic_cast<CSftDlg*>(modal)) {
                sft->findChild<QPushButton*>(QStringLiteral("Reselect"))->click();
            }
        });
        user.start();
        EXPECT_FALSE(view->SaveAs());
        user.stop();
        ASSERT_EQ(choosers, 2);
        EXPECT_EQ(secondFolder, QDir(sub).absolutePath());
        EXPECT_TRUE(secondName.startsWith(QStringLiteral("cells."))) << secondName.toStdString();
        EXPECT_FALSE(QFile::exists(QDir(sub).filePath(QStringLiteral("cells.jpg"))));
    }
}

// A raw grab (F8 or Snap with the RAW format) through Save As: the chooser offers DNG, and the
// file libtiff reads is the camera's mosaic, top row first, with its camera and exposure. A name
// of a picture format is refused with a message that names the file and why. Before, the chooser
// offered "All Files" alone and a typed "raw2.dng" failed with the folder and "no extension of a
// format this program writes".
TEST_F(Dialogs, ARawGrabIsSavedAsDng)
{
    constexpr int W = 6, H = 4;
    PackedDibPtr raw = rawdng::TestGrab(W, H, 12, rawdng::CodeOf("RGGB"));
    CaptureMetadata metadata{};
    std::strcpy(metadata.model, "Zeplo-G");
    metadata.exposureNum = 5000;
    metadata.exposureDen = 1000000;
    CScopeFrame frame(ViewStill);
    CScopeView* view = frame.view();

    const QString dng = dir.filePath(QStringLiteral("raw2.dng"));
    QStringList offered;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CSaveDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        offered = dialog->nameFilters();
        dialog->setTypedName(dng);
        dialog->accept();
    });
    ASSERT_TRUE(view->SaveFrameAs(raw.get(), 0, &metadata)) << shown.join('|').toStdString();
    EXPECT_TRUE(offered.contains(QStringLiteral("DNG (*.dng)"))) << offered.join('|').toStdString();
    EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
    const rawdng::DngRead r = rawdng::ReadDng(dng.toStdString());
    EXPECT_EQ(r.version, (std::vector<uint8_t>{1, 4, 0, 0}));
    EXPECT_EQ(r.width, uint32_t(W));
    EXPECT_EQ(r.height, uint32_t(H));
    EXPECT_EQ(r.bits, 16);
    EXPECT_EQ(r.photometric, 32803); // CFA
    EXPECT_EQ(r.white, 4095u);
    EXPECT_EQ(r.model, "Zeplo-G");
    ASSERT_EQ(r.rows.size(), size_t(H));
    EXPECT_EQ(r.rows[0][0], 100 * (H - 1)) << "the top row is the last stored one";
    EXPECT_EQ(r.rows[size_t(H - 1)][size_t(W - 1)], W - 1);

    // A picture format: nothing written, and the message says which file and why.
    const QString png = dir.filePath(QStringLiteral("raw2.png"));
    AnswerSaveAs(png);
    EXPECT_FALSE(view->SaveFrameAs(raw.get(), 0, &metadata));
    EXPECT_FALSE(QFile::exists(png));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], i18n_string(QStringLiteral("ids_savefilefail3")) +
                            QStringLiteral("\r\n") + png + QStringLiteral(": ") +
                            i18n_string(QStringLiteral("ids_rawsaveformats")));
}

TEST_F(Dialogs, MeasurementsThatCannotBeWrittenRefuseTheSave)
{
    const QString original = dir.filePath(QStringLiteral("kept.tft"));
    {
        QFile f(original);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier save");
    }
    profile->writeString("QuickSave", "Path", dir.filePath(QStringLiteral("quick")));
    CScopeFrame frame(ViewStill);
    CScopeView* view = frame.view();
    ShowImageInView(view, AllocateDib(16, 8, 24), {}, 1, 1, original, nullptr, false, 0);
    view->measurements().layerCount = [] { return 1; };
    view->measurements().writeBlob = [] { return std::optional<std::vector<uint8_t>>{}; };
    view->SetModified(true, true);

    EXPECT_FALSE(view->Save());
    EXPECT_FALSE(view->QuickSaveImage(view->image(), 0, nullptr, false, nullptr, false,
                                      QDateTime::currentDateTime()));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], i18n_string(QStringLiteral("ids_measuresavefail")));
    EXPECT_EQ(shown[1], i18n_string(QStringLiteral("ids_measuresavefail")));

    QFile f(original);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("earlier save"));
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("quick"))).isEmpty());
    EXPECT_TRUE(view->hasFlag(ViewFlag::ImageModified));
    EXPECT_TRUE(view->hasFlag(ViewFlag::MeasurementsModified));
    view->SetModified(false, false);
}

namespace {

// The batch save starts from the program's naming: every choice of a capture's name is offered
// with an example path, a name the file system refuses keeps the dialog open, and OK keeps the
// choice in "Auto" and hands it back to the program.
TEST_F(Dialogs, BatchSaveOffersTheWholeNamingAndKeepsIt)
{
    const QString out = dir.filePath(QStringLiteral("out"));
    profile->writeInt(QStringLiteral("Auto"), QStringLiteral("SeqStart"), 41);
    profile->writeInt(QStringLiteral("Auto"), QStringLiteral("SeqEnable"), 1);
    CaptureNamingSetup setup;
    setup.formats = {QStringLiteral("jpg (JPEG)"), QStringLiteral("png (PNG)"),
                     QStringLiteral("tif (TIFF)")};
    setup.naming.prefix = QStringLiteral("cell_");
    setup.naming.extension = QStringLiteral("png");
    setup.naming.nameFormat = 6; // numbered
    setup.naming.subfolder = 1;  // a folder a day
    setup.naming.folder = out;
    setup.captureFolder = out;
    setup.stem = [](int32_t, uint32_t number) {
        return QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
    };
    TriggerNaming stored;
    bool extensionToo = false;
    int stores = 0;
    setup.storeNaming = [&](const TriggerNaming& n, bool withExtension) {
        stored = n;
        extensionToo = withExtension;
        ++stores;
    };
    QStringList told;
    const DialogMessageHook before =
        SetDialogMessageHook([&](MsgIcon, const QString& text) { return told << text, true; });

    CBatchSaveDlg dialog(setup);
    CCaptureNamingBox* box = dialog.namingBox();
    EXPECT_EQ(box->subfolderList()->count(), 3) << "none, a day's folder, year/month/day";
    EXPECT_EQ(box->subfolderList()->currentIndex(), 1);
    EXPECT_EQ(box->nameFormatList()->count(), 7);
    EXPECT_EQ(box->nameFormatList()->currentIndex(), 6);
    EXPECT_EQ(box->prefixEdit()->text(), QStringLiteral("cell_"));
    EXPECT_EQ(box->fileTypeList()->currentText(), QStringLiteral("png (PNG)"));
    EXPECT_TRUE(box->sequenceCheck()->isEnabled());
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    EXPECT_EQ(QDir::fromNativeSeparators(box->sampleEdit()->text()),
              out + QStringLiteral("/") + day + QStringLiteral("/cell_0041.png"));

    box->prefixEdit()->setText(QStringLiteral("a:b"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected)) << "still open";
    EXPECT_EQ(told, QStringList{i18n_string(QStringLiteral("ids_filenr"))});
    EXPECT_EQ(stores, 0);

    box->prefixEdit()->setText(QStringLiteral("well_"));
    box->fileTypeList()->setCurrentIndex(2);
    dialog.accept();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.folder(), out);
    EXPECT_TRUE(dialog.numbering());
    EXPECT_EQ(dialog.start(), 41u);
    EXPECT_EQ(stores, 1);
    EXPECT_EQ(stored.prefix, QStringLiteral("well_"));
    EXPECT_EQ(stored.extension, QStringLiteral("tif"));
    EXPECT_EQ(stored.nameFormat, 6);
    EXPECT_EQ(stored.subfolder, 1);
    EXPECT_TRUE(extensionToo);
    EXPECT_EQ(profile->getInt(QStringLiteral("Auto"), QStringLiteral("Subdir"), -1), 1);
    EXPECT_EQ(profile->getString(QStringLiteral("Auto"), QStringLiteral("Path"), QString()), out);
    EXPECT_EQ(profile->getInt(QStringLiteral("Auto"), QStringLiteral("SeqStart"), -1), 41);
    SetDialogMessageHook(before);
}

// Batch save into a folder of a read-only home: the dialog stays open and names the folder with
// the system's reason.
TEST_F(Dialogs, BatchSaveNamesTheFolderItCannotWriteInAndWhy)
{
    const QString home = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    const ReadOnlyFolder readOnly(home);
    ASSERT_TRUE(readOnly.active());
    CaptureNamingSetup setup;
    setup.formats = {QStringLiteral("png (PNG)")};
    setup.naming.prefix = QStringLiteral("cell_");
    setup.naming.extension = QStringLiteral("png");
    setup.naming.folder = dir.filePath(QStringLiteral("out"));
    setup.captureFolder = setup.naming.folder;
    setup.stem = [](int32_t, uint32_t number) { return QString::number(number); };
    int stores = 0;
    setup.storeNaming = [&](const TriggerNaming&, bool) { ++stores; };
    QStringList told;
    const DialogMessageHook before =
        SetDialogMessageHook([&](MsgIcon, const QString& text) { return told << text, true; });
    CBatchSaveDlg dialog(setup);
    dialog.namingBox()->folderEdit()->setText(home + QStringLiteral("/Pictures"));
    dialog.accept();
    SetDialogMessageHook(before);
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected)) << "still open";
    EXPECT_EQ(told, QStringList{QStringLiteral("The folder cannot be written to. Please choose "
                                               "another folder.\n") +
                                home + QStringLiteral("/Pictures: ") +
                                QString::fromLocal8Bit(std::strerror(readOnly.code()))});
    EXPECT_EQ(stores, 0);
}

} // namespace
