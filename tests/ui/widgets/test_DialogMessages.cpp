// The program's message boxes as a user answers them with the keyboard: the button Return
// presses, and what Esc answers.
#include "WidgetTestApp.h"
#include "platform/win/MessageBoxFlags.h"
#include "ui/widgets/DialogMessages.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const auto* const kDialogMessagesApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// Presses the key on the message box that the call opens, as soon as it is up; the texts of
// the boxes that were pressed come back in `seen`.
template <typename Call> auto PressOnBox(Qt::Key key, QStringList& seen, Call call)
{
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen << box->text();
        QTest::keyClick(box, key);
    });
    timer.start();
    return call();
}

} // namespace

TEST(DialogMessages, ReturnPressesTheDefaultButtonTheFlagsName)
{
    struct Case {
        uint32_t flags;
        Qt::Key key;
        int answer;
    };
    using namespace MsgBox;
    const Case cases[] = {
        {YesNo | IconQuestion, Qt::Key_Return, IdYes},
        {YesNo | IconQuestion | DefButton2, Qt::Key_Return, IdNo},
        {YesNo | IconExclamation | DefButton2, Qt::Key_Enter, IdNo},
        {YesNoCancel | IconQuestion, Qt::Key_Return, IdYes},
        {YesNoCancel | IconQuestion | DefButton2, Qt::Key_Return, IdNo},
        {YesNoCancel | IconQuestion | DefButton3, Qt::Key_Return, IdCancel},
        {OkCancel | IconInformation, Qt::Key_Return, IdOk},
        {Ok | IconStop, Qt::Key_Return, IdOk},
        // Esc is the box's way out: No of a Yes/No question, else Cancel.
        {YesNo | IconQuestion, Qt::Key_Escape, IdNo},
        {YesNoCancel | IconQuestion, Qt::Key_Escape, IdCancel},
        {OkCancel | IconInformation, Qt::Key_Escape, IdCancel},
    };
    for (const Case& c : cases) {
        QStringList seen;
        const int answer = PressOnBox(c.key, seen, [&] {
            return RunFlaggedMessageBox(nullptr, QStringLiteral("Delete it?"), c.flags);
        });
        EXPECT_EQ(answer, c.answer)
            << "flags 0x" << std::hex << c.flags << std::dec << ", key " << c.key;
        EXPECT_EQ(seen, QStringList{QStringLiteral("Delete it?")});
    }
}

TEST(DialogMessages, AQuestionThatLosesDataIsNotAnsweredYesByReturn)
{
    QStringList seen;
    EXPECT_FALSE(PressOnBox(Qt::Key_Return, seen, [] {
        return AskBeforeLosingData(nullptr, QStringLiteral("Delete this column?"));
    }));
    // An ordinary question still starts on Yes.
    EXPECT_TRUE(PressOnBox(Qt::Key_Return, seen, [] {
        return ShowDialogMessage(nullptr, MsgIcon::Question, QStringLiteral("Continue?"));
    }));
    EXPECT_EQ(seen,
              (QStringList{QStringLiteral("Delete this column?"), QStringLiteral("Continue?")}));
}

TEST(DialogMessages, AHookLearnsWhichQuestionsStartOnNo)
{
    std::vector<std::pair<QString, bool>> asked;
    const DialogMessageHook previous = SetDialogMessageHook([&](MsgIcon icon, const QString& text) {
        EXPECT_EQ(icon, MsgIcon::Question);
        asked.emplace_back(text, DialogMessageDefaultsToNo());
        return true;
    });
    EXPECT_TRUE(AskBeforeLosingData(nullptr, QStringLiteral("a")));
    EXPECT_TRUE(ShowDialogMessage(nullptr, MsgIcon::Question, QStringLiteral("b")));
    SetDialogMessageHook(previous);
    EXPECT_EQ(asked, (std::vector<std::pair<QString, bool>>{{QStringLiteral("a"), true},
                                                            {QStringLiteral("b"), false}}));
    EXPECT_FALSE(DialogMessageDefaultsToNo());
}

namespace {

// What the box the call opens looked like once it was up; Return closes it.
struct SeenBox {
    QRect frame;
    QRect screen;
    QString text;
    QString details;
};

template <typename Call> SeenBox LookAtBox(Call call)
{
    SeenBox seen;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        seen = {box->frameGeometry(), box->screen()->availableGeometry(), box->text(),
                box->detailedText()};
        QTest::keyClick(box, Qt::Key_Return);
    });
    timer.start();
    call();
    return seen;
}

} // namespace

TEST(DialogMessages, AnAbsurdlyLongTextKeepsTheBoxOnTheScreen)
{
    QStringList rows;
    for (int i = 1; i <= 3000; ++i)
        rows << QStringLiteral("%1: a row of a damaged file that did not read <b>%1</b>").arg(i);
    const QString many = QStringLiteral("These rows were left out:\n") + rows.join(u'\n');
    const QString wide = QStringLiteral("No file ") + QString(100000, u'x') + QStringLiteral(".");
    for (const QString& text : {many, wide}) {
        for (int road = 0; road < 2; ++road) {
            SCOPED_TRACE(road == 0 ? "flagged box" : "dialog message");
            const SeenBox seen = LookAtBox([&] {
                if (road == 0)
                    RunFlaggedMessageBox(nullptr, text, MsgBox::Ok | MsgBox::IconExclamation);
                else
                    ShowDialogMessage(nullptr, MsgIcon::Stop, text);
            });
            ASSERT_TRUE(seen.frame.isValid());
            EXPECT_LE(seen.frame.height(), seen.screen.height());
            EXPECT_LE(seen.frame.width(), seen.screen.width());
            // The beginning is shown, the whole text is in the details, markup as written.
            EXPECT_TRUE(seen.text.startsWith(text.left(8)));
            EXPECT_TRUE(seen.text.endsWith(QChar(0x2026)));
            EXPECT_EQ(seen.details, text);
        }
    }
    // A short text is left as it is, without details.
    const SeenBox plain = LookAtBox(
        [] { ShowDialogMessage(nullptr, MsgIcon::Information, QStringLiteral("Saved.")); });
    EXPECT_EQ(plain.text, QStringLiteral("Saved."));
    EXPECT_TRUE(plain.details.isEmpty());
}

// What makes a box tall is how its label lays the text out, not how many characters it has: a
// tab reaches to the next tab stop, so a row of tabs draws wider than the screen and wraps into
// many lines; blank lines and narrow rows add height with few characters.
TEST(DialogMessages, TextsThatDrawTallKeepTheBoxOnTheScreen)
{
    const auto rowsOf = [](const QString& tail, const QString& breakText) {
        QString text = QStringLiteral("Rows of the list could not be read. The first of them:\n");
        for (int i = 1; i <= 20; ++i)
            text += QStringLiteral("row%1").arg(i) + tail + breakText;
        return text + QStringLiteral("The file is kept.");
    };
    struct Case {
        const char* what;
        QString text;
    };
    const Case cases[] = {
        {"rows of 200 tabs", rowsOf(QString(200, u'\t'), QStringLiteral("\r\n"))},
        {"tabs between words", rowsOf(QStringLiteral(" a\tb\t").repeated(80), QStringLiteral("\n"))},
        {"carriage returns alone", rowsOf(QString(200, u'\r'), QStringLiteral("\n"))},
        {"blank lines", QStringLiteral("Start") + QString(400, u'\n') + QStringLiteral("End")},
        {"long rows of wide words", rowsOf(QStringLiteral(" WWWWWWWW").repeated(60),
                                           QStringLiteral("\n"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SeenBox seen = LookAtBox(
            [&] { RunFlaggedMessageBox(nullptr, c.text, MsgBox::Ok | MsgBox::IconExclamation); });
        ASSERT_TRUE(seen.frame.isValid());
        EXPECT_LE(seen.frame.height(), seen.screen.height());
        EXPECT_LE(seen.frame.width(), seen.screen.width());
        EXPECT_TRUE(seen.screen.contains(seen.frame.bottomRight()))
            << seen.frame.x() << "," << seen.frame.y() << " " << seen.frame.width() << "x"
            << seen.frame.height();
        EXPECT_TRUE(seen.text.startsWith(c.text.left(5)));
        // A text cut to fit is whole in the details (whose text field gives every line end
        // as LF).
        const auto lines = [](QString t) {
            return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        };
        if (seen.text.endsWith(QChar(0x2026))) {
            EXPECT_EQ(lines(seen.details), lines(c.text));
        }
    }
}
