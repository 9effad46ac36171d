// The frame's keyboard: the bindings of both editions, the command a key sends to the active
// window, the keys edit fields keep, and Esc in full-screen mode.
#include "app/FrameKeyDispatch.h"
#include "app/MainFrame.h"
#include "app/MdiTabGroups.h"
#include "platform/i18n/I18n.h"
#include "platform/win/CommandTarget.h"
#include "ui/AcceleratorTables.h"

#include "QtAppEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QVBoxLayout>

#include <map>
#include <set>
#include <vector>

namespace {

const auto* const kFrameKeysApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers CtrlShiftAlt =
    Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
constexpr Qt::KeyboardModifiers CtrlNum = Qt::ControlModifier | Qt::KeypadModifier;

struct KeyCase {
    bool astronomy;
    int key;
    Qt::KeyboardModifiers modifiers;
    uint32_t command; // 0: the key is not bound
};

// Bindings as the two resources list them, with near misses that must not match.
const KeyCase Bindings[] = {
    {false, Qt::Key_B, Ctrl, 30771},
    {false, Qt::Key_B, CtrlShift, 30908},
    {false, Qt::Key_C, Ctrl, 57634},
    {false, Qt::Key_C, CtrlShift, 30902},
    {false, Qt::Key_C, CtrlShiftAlt, 31258},
    {false, Qt::Key_D, CtrlShiftAlt, 31578},
    {false, Qt::Key_Delete, Qt::NoModifier, 30231},
    {false, Qt::Key_Delete, Qt::KeypadModifier, 30231}, // the keypad's Del is Del
    {false, Qt::Key_Delete, Ctrl, 0},
    {false, Qt::Key_F7, Qt::NoModifier, 31478},
    {false, Qt::Key_F10, Qt::NoModifier, 31516},
    {false, Qt::Key_I, Ctrl, 31648},
    {false, Qt::Key_M, Ctrl, 31625},
    {false, Qt::Key_1, Ctrl, 230},
    {false, Qt::Key_1, CtrlNum, 230},
    {false, Qt::Key_2, CtrlNum, 31412},
    {false, Qt::Key_3, Ctrl, 31411},
    {false, Qt::Key_4, CtrlNum, 31413},
    {false, Qt::Key_5, Ctrl, 31414},
    {false, Qt::Key_0, CtrlNum, 31425},
    {false, Qt::Key_2, Qt::KeypadModifier, 0},
    {false, Qt::Key_Slash, CtrlNum, 30780},
    {false, Qt::Key_Slash, Ctrl, 0}, // only the keypad's slash
    {false, Qt::Key_Asterisk, CtrlNum, 30779},
    {false, Qt::Key_Plus, CtrlNum, 30981},
    {false, Qt::Key_Equal, Ctrl, 30981},
    {false, Qt::Key_Plus, Ctrl | Qt::ShiftModifier, 0},
    {false, Qt::Key_Minus, Ctrl, 30982},
    {false, Qt::Key_Minus, CtrlNum, 30982},
    {false, Qt::Key_Escape, Qt::NoModifier, 30234},
    {false, Qt::Key_Pause, Qt::NoModifier, 31246},
    {false, Qt::Key_R, Ctrl, 0},
    {true, Qt::Key_F7, Qt::NoModifier, 30844},
    {true, Qt::Key_F10, Qt::NoModifier, 31452},
    {true, Qt::Key_I, Ctrl, 30501},
    {true, Qt::Key_R, Ctrl, 30502},
    {true, Qt::Key_1, Ctrl, 230},
    {true, Qt::Key_1, CtrlNum, 0}, // the astronomy table binds only the main 1
    {true, Qt::Key_2, CtrlNum, 31412},
    {true, Qt::Key_Asterisk, CtrlNum, 30779},
    {true, Qt::Key_M, Ctrl, 0},
    {true, Qt::Key_N, Ctrl, 0},
    {true, Qt::Key_M, CtrlShift, 30862},
    {true, Qt::Key_S, CtrlShiftAlt, 31585},
    {true, Qt::Key_V, CtrlShiftAlt, 31586},
    {true, Qt::Key_D, CtrlShiftAlt, 0},
    {true, Qt::Key_F8, Qt::NoModifier, 30835},
    {true, Qt::Key_F8, Qt::ShiftModifier, 0},
};

TEST(AcceleratorTables, BindingsOfBothEditions)
{
    for (const KeyCase& c : Bindings) {
        const std::optional<uint32_t> got =
            MatchAccelerator(FrameAccelerators(c.astronomy), c.key, c.modifiers);
        EXPECT_EQ(got.value_or(0), c.command)
            << (c.astronomy ? "astronomy" : "microscope") << " key "
            << QKeySequence(c.key | c.modifiers.toInt()).toString().toStdString();
    }
    // Each key is bound once; the tables are as long as their resources.
    for (const bool astronomy : {false, true}) {
        std::set<std::pair<int, int>> seen;
        for (const AccelKey& entry : FrameAccelerators(astronomy))
            EXPECT_TRUE(seen.insert({entry.key, entry.modifiers.toInt()}).second) << entry.command;
    }
    EXPECT_EQ(FrameAccelerators(false).size(), 59u);
    EXPECT_EQ(FrameAccelerators(true).size(), 52u);
}

// A document window that records the commands it gets and decides the states of some.
class RecordingChild : public QWidget, public CommandTarget {
public:
    RecordingChild()
    {
        auto* layout = new QVBoxLayout(this);
        surface = new KeySurface;
        edit = new QLineEdit;
        layout->addWidget(surface);
        layout->addWidget(edit);
    }
    bool OnCommand(uint32_t id) override
    {
        if (!enabled.count(id))
            return false;
        received.push_back(id);
        return true;
    }
    std::optional<bool> OnUpdateCommand(uint32_t id) const override
    {
        if (enabled.count(id))
            return true;
        if (disabled.count(id))
            return false;
        return std::nullopt;
    }

    // A focusable widget that keeps the key presses it gets.
    class KeySurface : public QWidget {
    public:
        KeySurface() { setFocusPolicy(Qt::StrongFocus); }
        std::vector<int> keys;

    protected:
        void keyPressEvent(QKeyEvent* e) override
        {
            // The modifier keys' own presses are of no interest.
            if (e->key() != Qt::Key_Control && e->key() != Qt::Key_Shift &&
                e->key() != Qt::Key_Alt && e->key() != Qt::Key_Meta)
                keys.push_back(e->key());
        }
    };

    KeySurface* surface;
    QLineEdit* edit;
    std::set<uint32_t> enabled;
    std::set<uint32_t> disabled;
    std::vector<uint32_t> received;
};

class FrameKeysTest : public ::testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite()
    {
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
    }
    void SetUp() override
    {
        MainFrameConfig config;
        config.astronomy = GetParam();
        config.watchDevices = false;
        frame = std::make_unique<CMainFrame>(std::move(config));
        frame->show();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        child = new RecordingChild;
        QMdiSubWindow* sub = frame->OpenChildFrame(child, 0, true);
        QApplication::processEvents();
        ASSERT_EQ(frame->mdiArea()->activeSubWindow(), sub);
    }
    // Presses the key on the widget as the focused one; the commands the child got.
    std::vector<uint32_t> press(QWidget* target, int key, Qt::KeyboardModifiers modifiers)
    {
        target->setFocus();
        child->received.clear();
        QTest::keyClick(target, Qt::Key(key), modifiers);
        QApplication::processEvents();
        return child->received;
    }

    std::unique_ptr<CMainFrame> frame;
    RecordingChild* child = nullptr;
};

TEST_P(FrameKeysTest, KeysSendTheirCommandToTheActiveWindow)
{
    for (const KeyCase& c : Bindings) {
        if (c.astronomy != GetParam() || c.command == 0)
            continue;
        // Capture and the live window's own commands go to the live window, not the active one.
        if (c.command == 30835 || CMainFrame::IsLiveWindowCommand(c.command))
            continue;
        child->enabled = {c.command};
        const auto got = press(child->surface, c.key, c.modifiers);
        EXPECT_EQ(got, std::vector<uint32_t>{c.command})
            << QKeySequence(c.key | c.modifiers.toInt()).toString().toStdString();
        EXPECT_TRUE(child->surface->keys.empty()) << "a translated key is taken";
        child->surface->keys.clear();
    }
}

TEST_P(FrameKeysTest, DisabledOrUnhandledKeysRunNothingAndGoOn)
{
    // Ctrl+Num 2's zoom is grey: nothing runs, the focused widget gets the key.
    child->disabled = {31412};
    EXPECT_TRUE(press(child->surface, Qt::Key_2, CtrlNum).empty());
    EXPECT_EQ(child->surface->keys, std::vector<int>{Qt::Key_2});
    // Range (Ctrl+Shift+R) has no window to run it.
    child->surface->keys.clear();
    child->disabled.clear();
    EXPECT_TRUE(press(child->surface, Qt::Key_R, CtrlShift).empty());
    EXPECT_EQ(child->surface->keys, std::vector<int>{Qt::Key_R});
}

TEST_P(FrameKeysTest, EditFieldKeepsItsEditingKeys)
{
    child->enabled = {57634, 30231, 30778, 57637, 31412};
    child->edit->setText(QStringLiteral("abcd"));
    child->edit->setFocus();
    child->edit->setSelection(1, 2);
    EXPECT_TRUE(press(child->edit, Qt::Key_C, Ctrl).empty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("bc"));
    EXPECT_TRUE(press(child->edit, Qt::Key_Delete, Qt::NoModifier).empty());
    EXPECT_EQ(child->edit->text(), QStringLiteral("ad"));
    EXPECT_TRUE(press(child->edit, Qt::Key_A, Ctrl).empty());
    EXPECT_EQ(child->edit->selectedText(), QStringLiteral("ad"));
    EXPECT_TRUE(press(child->edit, Qt::Key_V, Ctrl).empty());
    EXPECT_EQ(child->edit->text(), QStringLiteral("bc"));
    // Keys an edit field has no use for still reach the frame.
    EXPECT_EQ(press(child->edit, Qt::Key_2, CtrlNum), std::vector<uint32_t>{31412});
}

TEST_P(FrameKeysTest, DialogsKeepTheirKeys)
{
    QDialog dialog(frame.get());
    auto* surface = new RecordingChild::KeySurface;
    (new QVBoxLayout(&dialog))->addWidget(surface);
    dialog.show();
    child->enabled = {31412};
    EXPECT_TRUE(press(surface, Qt::Key_2, Ctrl).empty());
    EXPECT_EQ(surface->keys, std::vector<int>{Qt::Key_2});
}

TEST_P(FrameKeysTest, FrameRunsItsOwnCommands)
{
    // Close (Ctrl+W) without a window that takes it: the active window closes.
    auto* other = new RecordingChild;
    QPointer<QMdiSubWindow> sub = frame->OpenChildFrame(other, 0, true);
    other->surface->setFocus();
    QTest::keyClick(other->surface, Qt::Key_W, Ctrl);
    for (int i = 0; i < 5 && sub; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(sub.isNull());
    // Activate Video Window (F6) is grey without a live window: the key goes on.
    child->surface->keys.clear();
    EXPECT_TRUE(press(child->surface, Qt::Key_F6, Qt::NoModifier).empty());
    EXPECT_EQ(child->surface->keys, std::vector<int>{Qt::Key_F6});
}

INSTANTIATE_TEST_SUITE_P(Editions, FrameKeysTest, ::testing::Values(false, true),
                         [](const auto& info) {
                             return info.param ? std::string("Astronomy")
                                               : std::string("Microscope");
                         });

// Esc in full-screen mode: the live window's view is a window of its own.
TEST(FrameKeyDispatch, EscInFullScreenLeavesItWithoutTheTable)
{
    QWidget frame;
    auto* inside = new RecordingChild::KeySurface;
    (new QVBoxLayout(&frame))->addWidget(inside);
    RecordingChild::KeySurface fullScreen;
    bool full = true;
    int left = 0;
    std::vector<uint32_t> ran;
    FrameKeyHooks hooks;
    hooks.fullScreenView = [&]() -> QWidget* { return full ? &fullScreen : nullptr; };
    hooks.leaveFullScreen = [&] { ++left; };
    hooks.runCommand = [&](uint32_t id) {
        ran.push_back(id);
        return true;
    };
    FrameKeyDispatch dispatch(&frame, FrameAccelerators(false), std::move(hooks));
    frame.show();
    fullScreen.show();

    fullScreen.setFocus();
    QTest::keyClick(&fullScreen, Qt::Key_Escape);
    EXPECT_EQ(left, 1);
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(fullScreen.keys.empty());
    // Other keys of the full-screen view are the frame's as well.
    QTest::keyClick(&fullScreen, Qt::Key_F8);
    EXPECT_EQ(ran, std::vector<uint32_t>{30835});
    // Shift+Esc is no Esc.
    ran.clear();
    QTest::keyClick(&fullScreen, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_EQ(left, 1);
    EXPECT_TRUE(ran.empty());

    // Out of full-screen mode Esc is Full Screen like any binding.
    full = false;
    inside->setFocus();
    QTest::keyClick(inside, Qt::Key_Escape);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(ran, std::vector<uint32_t>{30234});
    // The former full-screen window is no part of the frame any more.
    ran.clear();
    QTest::keyClick(&fullScreen, Qt::Key_Escape);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(fullScreen.keys.size(), 2u); // Shift+Esc and this Esc
}

// While a shape is being drawn, Delete goes to the view drawing it (its tool cancels the
// drawing) wherever the focus is, and never deletes the selection as the command would; other
// keys keep their commands, and without a drawing Delete is the command again.
TEST(FrameKeyDispatch, DeleteWhileDrawingGoesToTheDrawingView)
{
    QWidget frame;
    auto* view = new RecordingChild::KeySurface;
    auto* list = new RecordingChild::KeySurface;
    auto* layout = new QVBoxLayout(&frame);
    layout->addWidget(view);
    layout->addWidget(list);
    bool drawing = true;
    std::vector<uint32_t> ran;
    FrameKeyHooks hooks;
    hooks.runCommand = [&](uint32_t id) {
        ran.push_back(id);
        return true;
    };
    hooks.drawingViewFor = [&](const QKeyEvent& key) -> QWidget* {
        return drawing && key.key() == Qt::Key_Delete ? view : nullptr;
    };
    FrameKeyDispatch dispatch(&frame, FrameAccelerators(false), std::move(hooks));
    frame.show();

    for (QWidget* focus : {static_cast<QWidget*>(view), static_cast<QWidget*>(list)}) {
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Delete);
    }
    EXPECT_TRUE(ran.empty()) << "no Delete command while drawing";
    EXPECT_EQ(view->keys, (std::vector<int>{Qt::Key_Delete, Qt::Key_Delete}));
    EXPECT_TRUE(list->keys.empty());
    QTest::keyClick(list, Qt::Key_F8);
    EXPECT_EQ(ran, std::vector<uint32_t>{30835});

    drawing = false;
    ran.clear();
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(ran, std::vector<uint32_t>{30231});
}

} // namespace
