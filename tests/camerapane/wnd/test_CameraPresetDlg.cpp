// The parameter preset panel and manager against a recording camera and files on disk.
#include "PanelFixture.h"
#include "camerapane/records/PresetFile.h"
#include "camerapane/wnd/CameraPresetDlg.h"
#include "camerapane/wnd/PresetManDlg.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

namespace {
const auto* const kCameraPresetDlgApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);
using Presets = PanelTest;

PresetRecord Named(const char16_t* name)
{
    PresetRecord r;
    r.setName(name);
    r.bytes[300] = uint8_t(name[0]);
    return r;
}

// Types a name into the next modal dialog and presses OK (or Cancel when ok is false).
void AnswerNextDialog(const QString& name, bool ok = true)
{
    QTimer::singleShot(0, [name, ok] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        if (auto* edit = dlg->findChild<QLineEdit*>())
            edit->setText(name);
        if (ok)
            dlg->accept();
        else
            dlg->reject();
        // A refused name keeps the dialog open: close it.
        if (dlg->isVisible())
            dlg->reject();
    });
}
} // namespace

TEST_F(Presets, ListSaveApplyAndUpdate)
{
    camera.presets = {Named(u"Day"), Named(u"Night")};
    CCameraPresetDlg p(refs());
    p.Init("IDD_CAMERAPRESET");
    auto* list = p.ControlAs<QComboBox>(1143);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(2), "Night");
    EXPECT_FALSE(p.Control(1330)->isEnabled()); // the factory item cannot be updated
    EXPECT_TRUE(p.Control(1326)->isEnabled());

    p.ControlAs<QPushButton>(1326)->click();
    EXPECT_EQ(camera.changes(), QStringList{"ApplyPreset(-1)"});
    EXPECT_EQ(mainFrame, QStringList{"reloaded 1"});

    list->setCurrentIndex(2);
    emit list->activated(2);
    camera.clear();
    mainFrame.clear();
    p.ControlAs<QPushButton>(1326)->click();
    p.ControlAs<QPushButton>(1330)->click();
    EXPECT_EQ(camera.changes(), (QStringList{"ApplyPreset(1)", "UpdatePreset(1)"}));
    EXPECT_EQ(mainFrame, QStringList{"reloaded 0"});

    camera.clear();
    AnswerNextDialog("Dusk  ");
    p.ControlAs<QPushButton>(1324)->click();
    EXPECT_EQ(camera.changes(), QStringList{"AddPreset(Dusk)"});
    EXPECT_EQ(list->count(), 4);

    // A name the camera has is refused before the camera is asked.
    camera.clear();
    AnswerNextDialog("Day");
    p.ControlAs<QPushButton>(1324)->click();
    EXPECT_TRUE(camera.changes().isEmpty());
    EXPECT_EQ(boxes.size(), 1);

    // The camera's refusal is shown.
    camera.addResult = -3;
    AnswerNextDialog("Other");
    p.ControlAs<QPushButton>(1324)->click();
    EXPECT_EQ(boxes.size(), 2);
}

TEST_F(Presets, WithoutAPresetStoreOnlyTheFactoryItem)
{
    camera.missing << "get_PresetCount";
    CCameraPresetDlg p(refs());
    p.Init("IDD_CAMERAPRESET");
    EXPECT_EQ(p.ControlAs<QComboBox>(1143)->count(), 1);
    EXPECT_FALSE(p.Control(1335)->isEnabled());
    EXPECT_TRUE(p.Control(1324)->isEnabled());
}

TEST_F(Presets, ManagerEditsExportsAndImports)
{
    QTemporaryDir dir;
    CPresetManDlg m(&camera, u"Zeplo-A", {Named(u"A"), Named(u"B"), Named(u"C")});
    auto select = [&m](int row) {
        m.list()->clearSelection();
        m.list()->topLevelItem(row)->setSelected(true);
    };
    select(0);
    m.OnMoveUp(); // nothing above the first row
    m.OnMoveDown();
    EXPECT_EQ(m.presets()[1].name(), u"A");
    select(2);
    m.OnMoveDown(); // nothing below the last row
    m.OnDelete();
    ASSERT_EQ(m.presets().size(), 2u);

    const QString path = dir.filePath("two.pgt");
    ASSERT_EQ(m.ExportTo(path), 0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.size(), 148 + 2 * 480);

    // Another model's file is refused and the list stays.
    CPresetManDlg other(&camera, u"Zeplo-A@WBRGB", {});
    EXPECT_EQ(other.ImportFrom(path), PresetError::OtherMode);
    EXPECT_TRUE(other.presets().empty());

    CPresetManDlg again(&camera, u"Zeplo-A", {});
    ASSERT_EQ(again.ImportFrom(path), 0);
    ASSERT_EQ(again.presets().size(), 2u);
    EXPECT_EQ(again.presets()[0].name(), u"B");
    EXPECT_EQ(again.presets()[0].bytes[300], 'B');
    EXPECT_EQ(again.list()->topLevelItemCount(), 2);
    again.accept();
    EXPECT_EQ(camera.changes().back(), "put_Presets(records,2)");
    CPresetManDlg empty(&camera, u"Zeplo-A", {});
    empty.accept();
    EXPECT_EQ(camera.changes().back(), "put_Presets(null,0)");
}
