// The whole-number box every whole-number field is made of: each key stays as typed, a whole
// number in the range is taken, a separator or an exponent is refused with "Please enter a whole
// number.", and a number past the range (or nothing, or letters) with the range, while the box
// keeps its value, in every notation.
#include "WidgetTestApp.h"
#include "tests/platform/i18n/ScopedDecimalSeparator.h"
#include "ui/widgets/WholeNumberSpinBox.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

const auto* const kWholeNumberSpinApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

const QString SpinWord = QStringLiteral("Please enter a whole number.");
const QString RangeWord = QStringLiteral("Please enter a number between 0 and 255.");

std::unique_ptr<QTemporaryDir> SpinEnglish()
{
    return UseTestLanguage("en", {{"en",
                                   {{"ids_integerinvalid", SpinWord.toStdString()},
                                    {"ids_intminmax", "Please enter a number between %1 and %2."}}}});
}

// The notations a user may work in: the widget's locale as Qt takes it from the session, and
// the program's decimal separator.
struct SpinNotation {
    const char* name;
    QLocale locale;
    char16_t separator;
};
const SpinNotation SpinNotations[] = {
    {"de_DE", QLocale(QLocale::German, QLocale::Germany), u','},
    {"fr_FR", QLocale(QLocale::French, QLocale::France), u','},
    {"en_US", QLocale(QLocale::English, QLocale::UnitedStates), u'.'},
    {"C", QLocale::c(), u'.'},
};

struct SpinCase {
    const char* keys;
    int value;            // of a 0..255 box that held 7
    const QString* word;  // what the user is told, if anything
};
// Nothing but a whole number in the range is taken: a number past it is no nearest end (300
// never 255, -3 never 0), and no text is read as another number (500,5 never 5005, 1e2 never
// 12, 8a1 never 81), with thousands parted by a blank as English and French users write them.
const SpinCase SpinCases[] = {
    {"12", 12, nullptr},          {"0", 0, nullptr},         {"255", 255, nullptr},
    {"300", 7, &RangeWord},       {"256", 7, &RangeWord},    {"-3", 7, &RangeWord},
    {"99999999", 7, &RangeWord},  {"99999999999", 7, &RangeWord},
    {"500,5", 7, &SpinWord},      {"5,5", 7, &SpinWord},     {"1.000", 7, &SpinWord},
    {"2.5", 7, &SpinWord},        {"1 000", 7, &SpinWord},   {"1\u202F000", 7, &SpinWord},
    {"1e2", 7, &SpinWord},        {"2E1", 7, &SpinWord},     {"8a1", 7, &RangeWord},
    {"o", 7, &RangeWord},         {"", 7, &RangeWord},
};

// Types keys over the box's text, each character as the key that gives it (a French thousands
// blank too); the box keeps the focus.
void TypeOverBox(WholeNumberSpinBox& box, const char* keys)
{
    box.setFocus();
    box.selectAll();
    QTest::keyClick(&box, Qt::Key_Backspace);
    for (const QChar c : QString::fromUtf8(keys)) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&box, &press);
        QApplication::sendEvent(&box, &release);
    }
}

// A dialog with one box (1..99999, holding 100) and OK and Cancel, shown and active.
struct BoxDialog {
    explicit BoxDialog(const QLocale& locale)
    {
        box = new WholeNumberSpinBox(&dialog);
        box->setLocale(locale);
        box->setRange(1, 99999);
        box->setValue(100);
        buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(box);
        layout->addWidget(buttons);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
    }
    QDialog dialog;
    WholeNumberSpinBox* box = nullptr;
    QDialogButtonBox* buttons = nullptr;
};

} // namespace

TEST(WholeNumberSpinBox, ReturnTakesWholeNumbersAndRefusesAnythingElseInEveryNotation)
{
    const auto language = SpinEnglish();
    for (const SpinNotation& n : SpinNotations) {
        const ScopedDecimalSeparator notation(n.separator);
        for (const SpinCase& c : SpinCases) {
            const CaughtMessages said;
            QWidget window;
            auto* box = new WholeNumberSpinBox(&window);
            box->setLocale(n.locale);
            box->setRange(0, 255);
            box->setValue(7);
            window.show();
            QApplication::setActiveWindow(&window);
            TypeOverBox(*box, c.keys);
            // Every key is still there when it is committed.
            EXPECT_EQ(box->findChild<QLineEdit*>()->text(), QString::fromUtf8(c.keys))
                << n.name << " " << c.keys;
            QTest::keyClick(box, Qt::Key_Return);
            QApplication::processEvents();
            EXPECT_EQ(box->value(), c.value) << n.name << " " << c.keys;
            EXPECT_EQ(box->text(), QString::number(c.value)) << n.name << " " << c.keys;
            EXPECT_EQ(said.shown.size(), c.word ? 1u : 0u) << n.name << " " << c.keys;
            if (c.word && !said.shown.empty()) {
                EXPECT_EQ(said.shown[0].second, *c.word) << n.name << " " << c.keys;
            }
        }
    }
}

// Leaving the box commits what was typed as Return does; a refused entry is said once the focus
// has moved, and the box gets the focus back.
TEST(WholeNumberSpinBox, LeavingTheBoxCommitsAndARefusalBringsTheFocusBack)
{
    const auto language = SpinEnglish();
    const ScopedDecimalSeparator german(u',');
    QWidget window;
    auto* box = new WholeNumberSpinBox(&window);
    box->setLocale(QLocale(QLocale::German, QLocale::Germany));
    box->setRange(0, 86400);
    box->setValue(6);
    auto* next = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(box);
    layout->addWidget(next);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const CaughtMessages said;
    TypeOverBox(*box, "2,5");
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(box->value(), 6) << "never 25";
    QApplication::processEvents();
    ASSERT_EQ(said.shown.size(), 1u);
    EXPECT_EQ(said.shown[0].second, SpinWord);
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(box->text(), QStringLiteral("6"));

    TypeOverBox(*box, "12");
    QTest::keyClick(box, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(box->value(), 12);
    EXPECT_EQ(said.shown.size(), 1u);
    EXPECT_TRUE(next->hasFocus());
}

// A click on OK that takes the focus from a box holding a refused entry is not carried out: the
// dialog stays open with the box's value, and the user is told why.
TEST(WholeNumberSpinBox, OkClickedOverARefusedEntryDoesNotCloseTheDialog)
{
    const auto language = SpinEnglish();
    const ScopedDecimalSeparator french(u',');
    BoxDialog d(QLocale(QLocale::French, QLocale::France));
    QDialog& dialog = d.dialog;
    WholeNumberSpinBox* box = d.box;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    const CaughtMessages said;
    TypeOverBox(*box, "1e3");
    QPushButton* ok = d.buttons->button(QDialogButtonBox::Ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(box->value(), 100);
    ASSERT_EQ(said.shown.size(), 1u);
    EXPECT_EQ(said.shown[0].second, SpinWord);

    // The box holds its value again: the next click closes the dialog.
    QTest::mouseClick(ok, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(said.shown.size(), 1u);
}

// A dialog that reads its boxes on OK reached without the focus leaving them (its key, say)
// commits them first: a refused entry keeps the dialog open.
TEST(WholeNumberSpinBox, ADialogCommitsItsBoxesBeforeReadingThem)
{
    const auto language = SpinEnglish();
    QWidget page;
    auto* first = new WholeNumberSpinBox(&page);
    auto* second = new WholeNumberSpinBox(&page);
    first->setRange(0, 100);
    second->setRange(0, 100);
    first->setValue(5);
    second->setValue(6);
    const CaughtMessages said;
    first->findChild<QLineEdit*>()->setText(QStringLiteral("40"));
    EXPECT_TRUE(CommitWholeNumberBoxes(&page));
    EXPECT_EQ(first->value(), 40);
    second->findChild<QLineEdit*>()->setText(QStringLiteral("4,5"));
    EXPECT_FALSE(CommitWholeNumberBoxes(&page));
    QApplication::processEvents();
    EXPECT_EQ(second->value(), 6);
    ASSERT_EQ(said.shown.size(), 1u);
    EXPECT_EQ(said.shown[0].second, SpinWord);
}

// Cancel and Escape always cancel: a box holding a refused entry neither says its word nor keeps
// the dialog open, whether its text was refused already or is still waiting, and the box's value
// is the one it had.
TEST(WholeNumberSpinBox, CancelAndEscapeCancelOverARefusedEntry)
{
    const auto language = SpinEnglish();
    const ScopedDecimalSeparator german(u',');
    enum class Way { CancelClicked, EscapePressed, CancelAfterTheWord, EscapeAfterTheWord };
    for (const Way way : {Way::CancelClicked, Way::EscapePressed, Way::CancelAfterTheWord,
                          Way::EscapeAfterTheWord}) {
        const int index = int(way);
        BoxDialog d(QLocale(QLocale::German, QLocale::Germany));
        QDialog& dialog = d.dialog;
        WholeNumberSpinBox* box = d.box;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

        const CaughtMessages said;
        TypeOverBox(*box, "500,5");
        size_t before = 0;
        if (way == Way::CancelAfterTheWord || way == Way::EscapeAfterTheWord) {
            // The word was said once (Return); the user types the same again and gives up.
            QTest::keyClick(box, Qt::Key_Return);
            QApplication::processEvents();
            ASSERT_EQ(said.shown.size(), 1u) << index;
            before = 1;
            TypeOverBox(*box, "500,5");
        }
        if (way == Way::CancelClicked || way == Way::CancelAfterTheWord)
            QTest::mouseClick(d.buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        else
            QTest::keyClick(box, Qt::Key_Escape);
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_FALSE(dialog.isVisible()) << index;
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << index;
        EXPECT_EQ(box->value(), 100) << index;
        EXPECT_EQ(said.shown.size(), before) << index << " no word on the way out";
    }
}
