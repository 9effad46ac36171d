// The deletion log on a full disk: a deletion whose record cannot be written does not happen
// unless the user, told so, chooses it, and the log keeps only whole rows.
#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/layers/MeasureHost.h"
#include "measure/panes/MeasurePanes.h"
#include "measure/panes/MeasurementPane.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/Point.h"
#include "platform/i18n/I18n.h"
#include "tests/FileSizeLimit.h"
#include "ui/widgets/DialogMessages.h"

#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(DeletionLogFull, ADeletionWithoutItsRecordHappensOnlyWhenTheUserChoosesIt)
{
    ASSERT_TRUE(i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                          QStringLiteral("en")));
    MeasureDefaults = MakeInitialMeasureDefaults();
    const MeasurePaneHooks savedHooks = MeasureHost().panes;
    const auto savedOn = MeasureHost().deletionLogOn;
    const auto savedAppend = MeasureHost().appendToDeletionLog;
    QTemporaryDir dir;
    MeasureController controller(WindowHandle{11}, nullptr);
    CLayer* layer = controller.AddLayer();
    Shape* first = layer->AddShape(std::make_unique<Point>(POINT{3, 4}));
    Shape* second = layer->AddShape(std::make_unique<Point>(POINT{7, 8}));
    SetActiveMeasureController(&controller);
    QMainWindow frame;
    auto* pane = new CMeasurementPane(&frame);
    frame.setCentralWidget(pane);
    InstallMeasureListPaneHooks();
    const QString path = dir.filePath(QStringLiteral("deleted.csv"));
    pane->SetDeletionLogPath(path);

    // The first deletion is written; its row is what the log holds.
    controller.viewState().selection = {first};
    layer->DeleteSelection(false);
    ASSERT_EQ(layer->shapes().size(), 1u);
    const QByteArray logged = FileBytes(path);
    ASSERT_FALSE(logged.isEmpty());

    QStringList asked;
    bool answer = false;
    const DialogMessageHook previous =
        SetDialogMessageHook([&](MsgIcon, const QString& text) {
            asked << text;
            return answer;
        });
    {
        // A disk with room for a few bytes more: the row starts to go in, then fails.
        const FileSizeLimit full(logged.size() + 10);
        ASSERT_TRUE(full.active());
        for (bool chosen : {false, true}) {
            answer = chosen;
            asked.clear();
            controller.viewState().selection = {second};
            layer->DeleteSelection(false);
            ASSERT_EQ(asked.size(), 1);
            EXPECT_TRUE(asked[0].contains(path)) << asked[0].toStdString();
            EXPECT_TRUE(asked[0].contains(QStringLiteral("too large"))) << asked[0].toStdString();
            EXPECT_EQ(layer->shapes().size(), chosen ? 0u : 1u)
                << (chosen ? "deleted as chosen" : "kept: its record could not be written");
            EXPECT_EQ(FileBytes(path), logged) << "no part of a row stays in the log";
        }
    }
    {
        // A new log on a disk with no room at all: the deletion is refused and no empty log
        // file is left behind in the folder.
        const QString fresh = dir.filePath(QStringLiteral("fresh.csv"));
        pane->SetDeletionLogPath(fresh);
        Shape* third = layer->AddShape(std::make_unique<Point>(POINT{9, 9}));
        const FileSizeLimit full(0);
        ASSERT_TRUE(full.active());
        answer = false;
        asked.clear();
        controller.viewState().selection = {third};
        layer->DeleteSelection(false);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(layer->shapes().size(), 1u);
        EXPECT_FALSE(QFile::exists(fresh)) << "a log that could not be started is not left empty";
    }
    SetDialogMessageHook(previous);
    pane->SetDeletionLogPath({});
    SetActiveMeasureController(nullptr);
    MeasureHost().panes = savedHooks;
    MeasureHost().deletionLogOn = savedOn;
    MeasureHost().appendToDeletionLog = savedAppend;
}

} // namespace
