// The pane's own message box as a user answers it: a box with Cancel gives Cancel for the
// Cancel button, Esc and the close button, and OK only for OK.
#include "camerapane/wnd/CameraPaneServices.h"
#include "platform/i18n/NumberText.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Does what the user does on the message box the call opens, as soon as it is up.
int AnswerBox(const std::function<void(QMessageBox*)>& act, uint32_t flags)
{
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            timer.stop();
            act(box);
        }
    });
    timer.start();
    return PaneServices().messageBox(QStringLiteral("The exposure time is out of range."), flags,
                                     nullptr);
}

TEST(CameraPaneMessageBox, CancelEscAndClosingNeverAnswerOk)
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    if (!QCoreApplication::instance()) {
        app = std::make_unique<QApplication>(argc, argv);
        KeepCNumericLocale();
    }

    const auto key = [](Qt::Key k) { return [k](QMessageBox* box) { QTest::keyClick(box, k); }; };
    const auto press = [](QMessageBox::StandardButton b) {
        return [b](QMessageBox* box) {
            if (QAbstractButton* button = box->button(b)) {
                button->click();
            } else {
                ADD_FAILURE() << "the box lacks the button";
                box->close();
            }
        };
    };
    const auto close = [](QMessageBox* box) { box->close(); };
    const struct {
        const char* what;
        uint32_t flags;
        std::function<void(QMessageBox*)> act;
        int answer;
    } cases[] = {
        {"Cancel pressed", MsgBox::OkCancel | MsgBox::IconInformation, press(QMessageBox::Cancel),
         MsgBox::IdCancel},
        {"Esc", MsgBox::OkCancel | MsgBox::IconInformation, key(Qt::Key_Escape), MsgBox::IdCancel},
        {"closed", MsgBox::OkCancel | MsgBox::IconInformation, close, MsgBox::IdCancel},
        {"OK pressed", MsgBox::OkCancel | MsgBox::IconInformation, press(QMessageBox::Ok),
         MsgBox::IdOk},
        {"Return", MsgBox::OkCancel | MsgBox::IconInformation, key(Qt::Key_Return), MsgBox::IdOk},
        {"Esc on a message", MsgBox::IconError, key(Qt::Key_Escape), MsgBox::IdOk},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnswerBox(c.act, c.flags), c.answer) << c.what;
}

} // namespace
