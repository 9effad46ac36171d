// The file and folder choosers open where they are asked to, also in a folder whose name is not
// UTF-8 (which Qt's dialogs cannot name), and give back the real path, bytes and all.
#include "WidgetTestApp.h"
#include "platform/win/FileNameText.h"
#include "platform/win/FolderMaking.h"
#include "platform/win/WholeFileWrite.h"
#include "ui/widgets/ModalChoosers.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const auto* const kModalChoosersApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

struct Opened {
    QString folder;         // the folder the dialog showed
    bool listsMark = false; // the marker file of the real folder is in it
};

// Accepts the next file dialog as it opens (optionally with another name typed), noting where
// it opened; one that opened elsewhere is cancelled (Qt would ask about a file it cannot find).
void AcceptNextDialog(Opened& opened, const QString& typed)
{
    QTimer::singleShot(0, [&opened, typed] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        opened.folder = dialog->directory().absolutePath();
        opened.listsMark =
            QFileInfo::exists(dialog->directory().filePath(QStringLiteral("mark.txt")));
        if (!typed.isEmpty())
            dialog->selectFile(typed);
        QMetaObject::invokeMethod(dialog, opened.listsMark ? "accept" : "reject");
    });
}

class Choosers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakeFolderPath(folder));
        ASSERT_TRUE(WriteWholeFile(folder + QStringLiteral("/mark.txt"), QByteArray("m"), nullptr));
        ASSERT_TRUE(WriteWholeFile(file, QByteArray("f"), nullptr));
    }
    void TearDown() override { RemovePathTree(folder); }

    QTemporaryDir dir;
    // caps\xe9 and j\xe9.txt (Latin-1 e-acute): not UTF-8.
    QByteArray folderBytes = EncodeFileNameQt(dir.path()) + "/caps\xe9";
    QString folder = DecodeFileNameQt(folderBytes);
    QString file = DecodeFileNameQt(folderBytes + "/j\xe9.txt");
};

TEST_F(Choosers, AFolderWhoseNameIsNotTextIsOpenedAndGivenBackByItsBytes)
{
    struct Case {
        ChooserKind kind;
        QString initial;
        QString typed;       // empty: Return on what was proposed
        QByteArray expected; // the path given back
    };
    const Case cases[] = {
        {ChooserKind::Folder, folder, {}, folderBytes},
        {ChooserKind::OpenFile,
         folder + QStringLiteral("/mark.txt"),
         {},
         folderBytes + "/mark.txt"},
        {ChooserKind::NewFile, file, {}, folderBytes + "/j\xe9.txt"},
        {ChooserKind::NewFile, file, QStringLiteral("new.txt"), folderBytes + "/new.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        ChooserRequest request;
        request.kind = c.kind;
        request.initial = c.initial;
        Opened opened;
        AcceptNextDialog(opened, c.typed);
        const std::optional<ChooserAnswer> answer = RunChooser(nullptr, request);
        EXPECT_TRUE(opened.listsMark) << "opened in " << opened.folder.toStdString();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(QDir(opened.folder).dirName(), QString::fromUtf8("caps\xef\xbf\xbd"));
        EXPECT_EQ(EncodeFileNameQt(answer->path), c.expected);
    }
    EXPECT_EQ(SubfolderNames(dir.path()), QStringList{folder.mid(folder.lastIndexOf(u'/') + 1)})
        << "no other folder made";
}

} // namespace
