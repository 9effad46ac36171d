// Arranging the main toolbar with the mouse and its menus: buttons dragged along the bar or
// off it, Reset Toolbar's question, the bars' context menu, and a stored arrangement that is
// only the resource's buttons with one more behind them.
#include "app/AppSettings.h"
#include "app/FrameMenus.h"
#include "app/MainFrame.h"
#include "app/MdiTabGroups.h"
#include "platform/i18n/I18n.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "ui/ToolBarResources.h"
#include "ui/widgets/ToolBarEx.h"

#include "QtAppEnvironment.h"
#include "fixtures/AppEvents.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDockWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

const auto* const kToolbarArrangeApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

const QString Section = QStringLiteral("Workspace\\MFCToolBar-1");
const QString Entry = QStringLiteral("Buttons");

class ToolbarArrangeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
    }
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        store = std::make_unique<RegistryStore>(home.filePath(QStringLiteral("profile")));
        profile = std::make_unique<RegistryProfile>(*store, QStringLiteral("Software\\T\\O"));
    }
    std::unique_ptr<CMainFrame> make()
    {
        MainFrameConfig config;
        config.watchDevices = false;
        config.profile = profile.get();
        config.messages = [](MessageIcon, const QString&) {};
        auto frame = std::make_unique<CMainFrame>(std::move(config));
        frame->resize(1200, 700);
        frame->show();
        DrainAppEvents();
        bar = frame->findChild<QToolBar*>(QStringLiteral("MainToolbar"));
        return frame;
    }
    std::vector<uint32_t> onBar() const
    {
        std::vector<uint32_t> ids;
        for (QAction* a : bar->actions())
            if (!a->isSeparator() && a->objectName() != QLatin1String("CustomizeButtonPlace"))
                ids.push_back(CMFCToolBarEx::CommandId(a));
        return ids;
    }
    static std::vector<uint32_t> resourceButtons()
    {
        std::vector<uint32_t> ids;
        for (uint32_t id : FindToolBarResource(MainToolbarResource(false))->buttons)
            if (id != 0)
                ids.push_back(id);
        return ids;
    }
    QWidget* button(CMainFrame& frame, uint32_t id) const
    {
        return bar->widgetForAction(frame.command(id));
    }
    // Presses on the button, moves the pointer to a point of the frame and lets go there.
    void drag(QWidget* from, CMainFrame& frame, QPoint framePos,
              Qt::KeyboardModifiers mods = Qt::NoModifier, bool escape = false)
    {
        const QPoint start = from->rect().center();
        QTest::mousePress(from, Qt::LeftButton, mods, start);
        const QPoint end = from->mapFrom(&frame, framePos);
        QTest::mouseMove(from, (start + end) / 2);
        QTest::mouseMove(from, end);
        if (escape)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : from,
                            Qt::Key_Escape);
        QTest::mouseRelease(from, Qt::LeftButton, mods, end);
        DrainAppEvents();
    }
    QPoint leftPartOf(CMainFrame& frame, QWidget* w) const
    {
        return w->mapTo(&frame, QPoint(2, w->height() / 2));
    }

    QTemporaryDir home;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<RegistryProfile> profile;
    QToolBar* bar = nullptr;
};

// Answers the next modal question with the button of that role; the text it asked is kept.
void AnswerNextQuestion(QMessageBox::StandardButton answer, QString* asked)
{
    QTimer::singleShot(0, [answer, asked] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        *asked = box->text();
        box->button(answer)->click();
    });
}

} // namespace

TEST_F(ToolbarArrangeTest, ButtonsMoveAlongTheBarAndLeaveItWhenDraggedOff)
{
    auto frame = make();
    // The Folders toggle works without a document: its runs show whether a click went through.
    // It goes first (the bar is longer than the window: its end lies in the overflow list).
    ASSERT_TRUE(frame->DropCommandOnToolbar(Cmd::PaneFolders, frame->command(Cmd::FileOpen)));
    std::vector<uint32_t> resource = resourceButtons();
    resource.insert(resource.begin(), Cmd::PaneFolders);
    ASSERT_EQ(onBar(), resource);
    QSignalSpy folderRuns(frame->command(Cmd::PaneFolders), &QAction::triggered);

    // Outside customising a plain drag is a click that misses; the bar stays as it is.
    drag(button(*frame, Cmd::FileSave), *frame, leftPartOf(*frame, button(*frame, Cmd::FileOpen)));
    EXPECT_EQ(onBar(), resource);

    frame->command(Cmd::CustomizeToolbar)->trigger();
    ASSERT_TRUE(frame->ToolbarCustomising());
    // While customising a click runs nothing.
    QTest::mouseClick(button(*frame, Cmd::PaneFolders), Qt::LeftButton);
    DrainAppEvents();
    EXPECT_EQ(folderRuns.count(), 0);

    // Save let go on the near half of Open goes in front of it.
    drag(button(*frame, Cmd::FileSave), *frame, leftPartOf(*frame, button(*frame, Cmd::FileOpen)));
    std::vector<uint32_t> expected = resource;
    std::swap(expected[1], expected[2]);
    EXPECT_EQ(onBar(), expected);

    // Let go over the document area, Open leaves the bar; Esc before letting go keeps Save.
    const QPoint document = frame->mdiArea()->geometry().center();
    drag(button(*frame, Cmd::FileSave), *frame, document, Qt::NoModifier, true);
    EXPECT_EQ(onBar(), expected);
    drag(button(*frame, Cmd::FileOpen), *frame, document);
    expected.erase(std::find(expected.begin(), expected.end(), Cmd::FileOpen));
    EXPECT_EQ(onBar(), expected);
    EXPECT_EQ(frame->command(Cmd::FileOpen)->associatedObjects().contains(bar), false);

    // The zoom box moves like a button.
    QWidget* zoom = button(*frame, Cmd::ZoomBox);
    ASSERT_NE(zoom, nullptr);
    drag(zoom, *frame, leftPartOf(*frame, button(*frame, Cmd::PaneFolders)));
    EXPECT_EQ(onBar().front(), Cmd::ZoomBox);

    frame->toolbarCustomizeDialog()->close();
    DrainAppEvents();
    EXPECT_FALSE(frame->ToolbarCustomising());
    const auto stored = ParseToolbarLayout(profile->getString(Section, Entry, QString()));
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.front().id, Cmd::ZoomBox);
    EXPECT_TRUE(std::none_of(stored.begin(), stored.end(),
                             [](const ToolbarSlot& s) { return s.id == Cmd::FileOpen; }));

    // With Alt held the bar is arranged without the dialog; the drag runs nothing.
    const std::vector<uint32_t> before = onBar();
    drag(button(*frame, Cmd::PaneFolders), *frame, document, Qt::AltModifier);
    EXPECT_EQ(onBar().size(), before.size() - 1);
    EXPECT_EQ(folderRuns.count(), 0);

    // Back from the dialog's list at the end of the bar, and a plain click runs it again.
    EXPECT_TRUE(frame->DropCommandOnToolbar(Cmd::PaneFolders, bar->actions().front()));
    QTest::mouseClick(button(*frame, Cmd::PaneFolders), Qt::LeftButton);
    EXPECT_EQ(folderRuns.count(), 1);
}

TEST_F(ToolbarArrangeTest, ResetAsksFirst)
{
    auto frame = make();
    const std::vector<uint32_t> resource = resourceButtons();
    frame->RemoveToolbarButton(frame->command(Cmd::FileOpen));
    ASSERT_NE(onBar(), resource);
    QAction* reset = frame->command(Cmd::ToolbarReset);
    ASSERT_NE(reset, nullptr);
    frame->UpdateCommandUi();
    EXPECT_TRUE(reset->isEnabled());

    QString asked;
    AnswerNextQuestion(QMessageBox::Cancel, &asked);
    reset->trigger();
    EXPECT_EQ(asked, i18n_string(QStringLiteral("ids_resetask")));
    EXPECT_NE(onBar(), resource);

    // The reset item of the customise button's list asks the same.
    QMenu* menu = frame->customizeButton()->menu();
    emit menu->aboutToShow();
    asked.clear();
    AnswerNextQuestion(QMessageBox::Ok, &asked);
    menu->actions()[0]->menu()->actions().back()->trigger();
    EXPECT_EQ(asked, i18n_string(QStringLiteral("ids_resetask")));
    EXPECT_EQ(onBar(), resource);
}

namespace {

// The text as a menu shows it: "&&" is an "&", a single "&" marks the access key.
QString ShownMenuText(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&')
                shown += text[++i];
            continue;
        }
        shown += text[i];
    }
    return shown;
}

} // namespace

TEST_F(ToolbarArrangeTest, BarContextMenuByPlace)
{
    auto frame = make();
    ASSERT_TRUE(frame->DropCommandOnToolbar(Cmd::PaneFolders, frame->command(Cmd::FileOpen)));
    QDockWidget* folders = frame->pane(PaneId::Folders);
    ASSERT_NE(folders, nullptr);
    folders->show();
    DrainAppEvents();
    const QStringList panes = {QStringLiteral("Camera"), QStringLiteral("Folders"),
                               QStringLiteral("Undo/Redo"), QStringLiteral("Histogram"),
                               QStringLiteral("Segmentation & Count")};
    const QStringList customise = panes + QStringList{QString(), QStringLiteral("Customize...")};
    const struct {
        QWidget* target;
        QPoint pos;
        QStringList texts; // empty text: a separator
    } cases[] = {
        {button(*frame, Cmd::PaneFolders),
         {4, 4},
         customise + QStringList{QString(), QStringLiteral("Reset Toolbar")}},
        {frame->menuBar(), {frame->menuBar()->width() - 4, 4}, customise},
    };
    ASSERT_FALSE(button(*frame, Cmd::FileSave)->isEnabled()); // no document open
    for (const auto& c : cases) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, c.pos, c.target->mapToGlobal(c.pos));
        QApplication::sendEvent(c.target, &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << c.target->metaObject()->className();
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << (a->isSeparator() ? QString() : ShownMenuText(a->text()));
        EXPECT_EQ(texts, c.texts) << c.target->metaObject()->className();
        if (c.target == frame->menuBar()) {
            // The Folders entry shows the pane checked and hides it.
            QAction* entry = menu->actions()[1];
            EXPECT_TRUE(entry->isChecked());
            entry->trigger();
            EXPECT_TRUE(folders->isHidden());
        }
        menu->close();
        DrainAppEvents();
    }
    // The pane's entry of the View and Count menus shows its "&" too.
    EXPECT_EQ(ShownMenuText(frame->command(Cmd::PaneCount)->text()),
              QStringLiteral("Segmentation & Count"));
    // While customising the bars show none.
    frame->command(Cmd::CustomizeToolbar)->trigger();
    QWidget* onBarButton = button(*frame, Cmd::PaneFolders);
    QContextMenuEvent event(QContextMenuEvent::Mouse, {4, 4},
                            onBarButton->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(onBarButton, &event);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(ToolbarArrangeTest, StoredResourcePlusOneButtonIsDropped)
{
    QStringList withOneMore;
    for (uint32_t id : FindToolBarResource(MainToolbarResource(false))->buttons)
        withOneMore << QString::number(id);
    withOneMore << QString::number(Cmd::AppExit);
    profile->writeString(Section, Entry, withOneMore.join(QLatin1Char(',')));
    {
        auto frame = make();
        EXPECT_EQ(onBar(), resourceButtons());
        EXPECT_EQ(profile->getString(Section, Entry, QStringLiteral("gone")),
                  QStringLiteral("gone"));
    }
    // The extra button anywhere but behind them is the user's arrangement.
    withOneMore.move(withOneMore.size() - 1, 0);
    profile->writeString(Section, Entry, withOneMore.join(QLatin1Char(',')));
    auto frame = make();
    EXPECT_EQ(onBar().front(), Cmd::AppExit);
}

// The arrangement a previous run left behind goes with the start-up reset of the workspace: a
// hidden or removed Object Select button is back on the next start.
TEST_F(ToolbarArrangeTest, NextStartShowsTheResourceButtonsAgain)
{
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed" : "hidden");
        store->deleteKeyTree(profile->rootKey());
        profile->writeInt(QStringLiteral("Ui"), QStringLiteral("UiVersion"), 21);
        profile->writeString(QStringLiteral("Ui"), QStringLiteral("UiLangName"),
                             QStringLiteral("en"));
        {
            auto frame = make();
            QAction* select = frame->command(30864);
            ASSERT_NE(select, nullptr);
            if (removed) {
                frame->RemoveToolbarButton(select);
            } else {
                // Unchecked in the customise button's list of buttons.
                QMenu* menu = frame->customizeButton()->menu();
                emit menu->aboutToShow();
                for (QAction* item : menu->actions()[0]->menu()->actions())
                    if (item->isCheckable() && item->text() == select->text())
                        item->setChecked(false);
                // Closing the customisation dialog writes the arrangement.
                frame->OpenToolbarCustomize();
                QDialog* dialog = frame->toolbarCustomizeDialog();
                ASSERT_NE(dialog, nullptr);
                dialog->close();
                DrainAppEvents();
            }
            EXPECT_FALSE(select->isVisible() && bar->actions().contains(select));
        }
        {
            // Within the run the arrangement holds.
            auto frame = make();
            QAction* select = frame->command(30864);
            EXPECT_FALSE(select && select->isVisible() && bar->actions().contains(select));
        }
        ResetWorkspaceIfNeeded(*profile, QStringLiteral("en"));
        auto frame = make();
        EXPECT_EQ(onBar(), resourceButtons());
        QAction* select = frame->command(30864);
        ASSERT_NE(select, nullptr);
        EXPECT_TRUE(select->isVisible());
        EXPECT_FALSE(select->icon().isNull());
        EXPECT_TRUE(bar->widgetForAction(select)->isVisible());
    }
}
