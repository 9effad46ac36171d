// The camera pane's caption menu: the settings export items, the EEPROM probe that greys the
// EEPROM item, and the two export commands reaching the camera.
#include "camerapane/wnd/CameraPane.h"
#include "camerapane/wnd/CameraPaneServices.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "tests/camerapane/FakeCameraControl.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Runs a real camera pane against a fake camera that records its calls, with the message box and
// the file dialog replaced by functions that record their arguments. A test attaches the camera,
// then reads the caption menu through Items() or sends a command number to the pane, and compares
// what was recorded. The service table is shared with the rest of the program, so SetUp copies it
// before changing it and TearDown puts the copy back.
class SettingsExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program's other test files set up one application for all of them.
        if (!QCoreApplication::instance()) {
            app = std::make_unique<QApplication>(argc, argv);
            KeepCNumericLocale();
        }
        saved = PaneServices();
        PaneServices().messageBox = [this](const QString& text, uint32_t flags, QWidget*) {
            // The flags are written in hexadecimal ahead of the text, so a box with flags 0x10 is
            // recorded as "10 " and its message.
            boxes << QStringLiteral("%1 %2").arg(flags, 0, 16).arg(text);
            return 1;
        };
        PaneServices().saveFileName = [this](QWidget*, const QString& filter,
                                             const QString& suffix) {
            dialogs << filter + QStringLiteral(" ") + suffix;
            // An empty chosenPath plays the user cancelling the dialog.
            return chosenPath;
        };
        CameraPaneConfig c;
        pane = std::make_unique<CCameraPane>(std::move(c));
        camera = std::make_shared<FakeCameraControl>();
    }
    void TearDown() override
    {
        // The pane goes before the services are put back, so whatever it calls while closing still
        // meets the recording functions.
        pane.reset();
        PaneServices() = saved;
    }

    void Attach(int32_t kind)
    {
        const ModelRecord model{};
        pane->SetCamera(5, camera, kind, 0, kind == 1 ? &model : nullptr);
        // Drops the calls that attaching made, so a test sees just those it causes itself.
        camera->clear();
    }

    // The items the pane puts into the menu: command numbers, a '-' suffix when greyed.
    QStringList Items()
    {
        QMenu menu;
        pane->BuildContextMenu(&menu);
        QStringList out;
        for (QAction* a : menu.actions())
            if (!a->isSeparator())
                out << QString::number(a->data().toUInt()) + (a->isEnabled() ? "" : "-");
        return out;
    }

    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these are
    // members declared ahead of app, not locals of SetUp.
    int argc = 1;
    char name[5] = "test";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    CameraPaneServices saved;
    std::unique_ptr<CCameraPane> pane;
    std::shared_ptr<FakeCameraControl> camera;
    QStringList boxes;
    QStringList dialogs;
    QString chosenPath;
};

} // namespace

TEST_F(SettingsExportTest, EepromItemIsProbedOnlyForCamerasMadeAfterTheThresholdDate)
{
    struct Case {
        const char* date;
        int32_t dateResult;
        // What the fake's one-byte read returns. A result of 1 leaves the item enabled; 0, -1 and
        // 4 grey it.
        int32_t eepromRead;
        bool probed;
        bool enabled;
    };
    const Case cases[] = {
        {"20180102", 0, 1, true, true},    // a day later, readable EEPROM
        {"20180102", 0, 0, true, false},   // a day later, nothing read
        {"20180102", 0, -1, true, false},  // a day later, the read fails
        {"20180102", 0, 4, true, false},   // anything but one byte counts as unreadable
        {"20171231", 0, -1, false, true},  // a day earlier: no probe
        {"20180101", 0, -1, false, true},  // the threshold itself: no probe
        {"", 0, -1, false, true},          // no date
        {"20190101", -1, -1, false, true}, // the date cannot be read
    };
    Attach(CameraKind::Sdk);
    for (const Case& c : cases) {
        camera->productionDate = c.date;
        camera->dateResult = c.dateResult;
        camera->eepromReadResult = c.eepromRead;
        // Items() builds the menu and so triggers the probe. Clearing first ties the recorded read
        // to this case, and the exact list below also shows that one menu makes one probe.
        camera->clear();
        const QStringList expected{"31673", c.enabled ? "31674" : "31674-", "30241", "30240"};
        EXPECT_EQ(Items(), expected) << c.date << " " << c.eepromRead;
        EXPECT_EQ(camera->callsStartingWith("read_EEPROM"),
                  c.probed ? QStringList{"read_EEPROM(0,1)"} : QStringList{})
            << c.date;
    }
}

TEST_F(SettingsExportTest, CameraWithoutVersionInterfaceKeepsTheEepromItem)
{
    Attach(CameraKind::Sdk);
    // Without the date call there is nothing to compare with the threshold, so the item stays
    // enabled and the EEPROM is not read.
    camera->missing << "get_ProductionDate";
    EXPECT_EQ(Items(), (QStringList{"31673", "31674", "30241", "30240"}));
    EXPECT_TRUE(camera->callsStartingWith("read_EEPROM").isEmpty());
}

TEST_F(SettingsExportTest, OtherSourcesGetOnlyTheGroupItems)
{
    for (int32_t kind : {CameraKind::Network, CameraKind::DirectShow}) {
        Attach(kind);
        EXPECT_EQ(Items(), (QStringList{"30241", "30240"})) << kind;
        // This looks at the whole call log, not just the changes: building the menu for these
        // kinds does not even query the camera.
        EXPECT_TRUE(camera->calls.isEmpty()) << kind;
    }
    pane->SetCamera(0, nullptr, 0, 0, nullptr);
    EXPECT_EQ(Items(), (QStringList{"30241", "30240"}));
}

TEST_F(SettingsExportTest, FileExportPassesTheChosenPathAndStaysSilent)
{
    Attach(CameraKind::Sdk);
    // The accent and the upper-case extension must reach the camera unchanged.
    chosenPath = QStringLiteral("/data/caméra/settings.JSON");
    EXPECT_TRUE(pane->OnContextCommand(31673));
    ASSERT_EQ(dialogs.size(), 1);
    // The default suffix is passed apart from the filter; the recorder joins the two with a space,
    // hence the closing " ini".
    EXPECT_EQ(dialogs[0], QStringLiteral("Ini Files|*.ini|JSON Files|*.json|%1|*.*|| ini")
                              .arg(i18n_string("ids_allfiles")));
    EXPECT_EQ(camera->changes(), QStringList{"ExportSettings(/data/caméra/settings.JSON)"});

    // A failing export shows nothing; a cancelled dialog calls nothing.
    camera->exportResult = CameraResult::Fail;
    camera->clear();
    pane->OnContextCommand(31673);
    // One recorded change proves that the failing export was really tried.
    EXPECT_EQ(camera->changes().size(), 1);
    chosenPath.clear();
    camera->clear();
    pane->OnContextCommand(31673);
    EXPECT_TRUE(camera->changes().isEmpty());
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(SettingsExportTest, EepromExportReportsOnlyFailures)
{
    Attach(CameraKind::Sdk);
    EXPECT_TRUE(pane->OnContextCommand(31674));
    // The EEPROM export uses the same camera call as the file export, with "*" in place of a path.
    EXPECT_EQ(camera->changes(), QStringList{"ExportSettings(*)"});
    EXPECT_TRUE(boxes.isEmpty());

    for (int32_t result : {CameraResult::Fail, CameraResult::NotImpl}) {
        boxes.clear();
        camera->exportResult = result;
        pane->OnContextCommand(31674);
        EXPECT_EQ(boxes, QStringList{"10 " + i18n_string("ids_dfcexportfail")}) << result;
    }
    // The EEPROM command does not ask for a file name, whether it succeeds or fails.
    EXPECT_TRUE(dialogs.isEmpty());
}
