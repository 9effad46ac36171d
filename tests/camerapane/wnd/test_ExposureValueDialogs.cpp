// The exposure-time and gain dialogs: what they accept, what they refuse and why.
#include "camerapane/wnd/ExposureValueDialogs.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "tests/camerapane/FakeCameraControl.h"
#include "tests/platform/i18n/ScopedDecimalSeparator.h"
#include "ui/widgets/DialogMessages.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ValueDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program's other test files set up one application for all of them.
        if (!QCoreApplication::instance()) {
            app = std::make_unique<QApplication>(argc, argv);
            KeepCNumericLocale();
        }
        // The program's own English texts.
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
        SetDialogMessageHook([this](MsgIcon, const QString& text) {
            messages << text;
            return true;
        });
    }
    void TearDown() override { SetDialogMessageHook({}); }

    static QLineEdit* Edit(QDialog& d, uint32_t id)
    {
        return d.findChild<QLineEdit*>(QString::number(id));
    }

    int argc = 1;
    char name[5] = "test";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    QStringList messages;
};

} // namespace

TEST_F(ValueDialogs, MillisecondDialogChecksWhatIsTyped)
{
    const struct {
        const char* typed;
        bool accepted;
        uint32_t chosen;
        const char* message;
    } cases[] = {
        {"0.1", true, 100, nullptr},
        {" 250.5 ", true, 250500, nullptr},
        {"0.0999", false, 0, "The exposure time must lie between 0.1ms and 1000ms."},
        {"-5", false, 0, "The exposure time must lie between 0.1ms and 1000ms."},
        {"12a", false, 0, "The exposure time is not a valid number."},
        {"", false, 0, "Please enter an exposure time."},
    };
    for (const auto& c : cases) {
        messages.clear();
        CExposureTimeDlg d(100, 1000000, 20000, nullptr);
        EXPECT_EQ(Edit(d, 1039)->text(), QStringLiteral("20.000"));
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("1410"))->text(),
                  QStringLiteral("Range: [0.100, 1000.000] ms"));
        Edit(d, 1039)->setText(QString::fromLatin1(c.typed));
        d.accept();
        EXPECT_EQ(d.result() == QDialog::Accepted, c.accepted) << c.typed;
        if (c.accepted)
            EXPECT_EQ(d.chosen(), c.chosen) << c.typed;
        else
            EXPECT_EQ(messages, QStringList{QString::fromLatin1(c.message)}) << c.typed;
    }
}

TEST_F(ValueDialogs, MinutesDialogAddsItsFields)
{
    CExposureTimeMinDlg d(100, 3600000000u, 90000005, nullptr);
    // The current value is split into its fields.
    EXPECT_EQ(Edit(d, 1433)->text(), QStringLiteral("1"));
    EXPECT_EQ(Edit(d, 1434)->text(), QStringLiteral("30"));
    EXPECT_EQ(Edit(d, 1039)->text(), QStringLiteral("0"));
    EXPECT_EQ(Edit(d, 1435)->text(), QStringLiteral("5"));
    Edit(d, 1039)->clear();
    d.accept();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.chosen(), 90000005u);

    // A value beyond an hour keeps its minutes (71 of them), not the rest of an hour.
    CExposureTimeMinDlg longer(100, 4200000000u, 4260000000u, nullptr);
    EXPECT_EQ(Edit(longer, 1433)->text(), QStringLiteral("71"));

    CExposureTimeMinDlg refused(100, 60000000u * 2, 1000, nullptr);
    Edit(refused, 1433)->setText(QStringLiteral("3"));
    refused.accept();
    EXPECT_NE(refused.result(), QDialog::Accepted);
    EXPECT_EQ(messages.last(), QStringLiteral("The exposure time must lie between 0.1ms and 2m."));
    Edit(refused, 1433)->setText(QStringLiteral("x"));
    refused.accept();
    EXPECT_EQ(messages.last(), QStringLiteral("The exposure time is not a valid number."));
}

// The gain is refused as every whole-number field refuses: what is no whole number of the
// camera's range is told the range (-3 once said "The value is not valid.", an emptied edit "The
// value is out of range."), and a number with a separator or an exponent is no whole number.
TEST_F(ValueDialogs, GainDialogRefusesWhatItCannotHoldWithTheRange)
{
    const char* const range = "Please enter a number between 100 and 5000.";
    const struct {
        const char* typed;
        bool accepted;
        const char* message;
    } cases[] = {
        {"640", true, nullptr},   {"70000", false, range}, {"5001", false, range},
        {"6x", false, range},     {"50", false, range},    {"-3", false, range},
        {"", false, range},       {"99999999999", false, range},
        {"1e3", false, "Please enter a whole number."},
    };
    for (const auto& c : cases) {
        messages.clear();
        CGainDlg d(100, 5000, 100, nullptr);
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("1410"))->text(),
                  QStringLiteral("Range: [100, 5000]"));
        Edit(d, 1039)->setText(QString::fromLatin1(c.typed));
        d.accept();
        EXPECT_EQ(d.result() == QDialog::Accepted, c.accepted) << c.typed;
        if (c.accepted)
            EXPECT_EQ(d.chosen(), 640);
        else
            EXPECT_EQ(messages, QStringList{QString::fromLatin1(c.message)}) << c.typed;
    }
}

// Under a decimal comma the two ends of a range are apart by "; ": "[0,244, 2000,000]" read as
// four numbers. The gain's range is parted the same way, beside the exposure time's.
TEST_F(ValueDialogs, RangesReadAsTwoNumbersUnderADecimalComma)
{
    const struct {
        QChar separator;
        const char* millis;
        const char* minutes;
        const char* gain;
    } cases[] = {
        {u'.', "Range: [0.244, 2000.000] ms", "Range: [0.244ms, 2000ms]", "Range: [100, 5000]"},
        {u',', "Range: [0,244; 2000,000] ms", "Range: [0,244ms; 2000ms]", "Range: [100; 5000]"},
    };
    for (const auto& c : cases) {
        const ScopedDecimalSeparator notation(c.separator);
        CExposureTimeDlg millis(244, 2000000, 20000, nullptr);
        EXPECT_EQ(millis.findChild<QLabel*>(QStringLiteral("1410"))->text(),
                  QString::fromUtf8(c.millis));
        CExposureTimeMinDlg minutes(244, 2000000, 20000, nullptr);
        EXPECT_EQ(minutes.findChild<QLabel*>(QStringLiteral("1410"))->text(),
                  QString::fromUtf8(c.minutes));
        CGainDlg gain(100, 5000, 150, nullptr);
        EXPECT_EQ(gain.findChild<QLabel*>(QStringLiteral("1410"))->text(),
                  QString::fromUtf8(c.gain));
    }
}

// The gain is a whole number of percent: its edit keeps every key ("150,5" once lost its comma
// to set 1505 %) and OK refuses a separator or an exponent with the word every whole-number
// field gives.
TEST_F(ValueDialogs, GainTypedWithASeparatorIsRefusedWithAWord)
{
    const ScopedDecimalSeparator german(u',');
    for (const char* typed : {"150,5", "1.000", "1e3"}) {
        messages.clear();
        CGainDlg d(100, 5000, 150, nullptr);
        QLineEdit* edit = Edit(d, 1039);
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(typed));
        EXPECT_EQ(edit->text(), QString::fromLatin1(typed));
        d.accept();
        EXPECT_NE(d.result(), QDialog::Accepted) << typed;
        EXPECT_EQ(d.chosen(), 150) << typed;
        EXPECT_EQ(messages, QStringList{QStringLiteral("Please enter a whole number.")}) << typed;
    }
}

// An exposure time whose point could be a thousands mark is refused with both readings, as
// every decimal field of the program refuses it; the microseconds are whole.
TEST_F(ValueDialogs, AnAmbiguousExposureTimeIsRefusedWithBothReadings)
{
    const ScopedDecimalSeparator german(u',');
    messages.clear();
    CExposureTimeDlg millis(100, 10000000, 20000, nullptr);
    Edit(millis, 1039)->setText(QStringLiteral("1.234"));
    millis.accept();
    EXPECT_NE(millis.result(), QDialog::Accepted);
    EXPECT_EQ(messages,
              QStringList{QStringLiteral("1.234 could be read two ways; type 1234 or 1,234.")});

    messages.clear();
    CExposureTimeMinDlg minutes(100, 3600000000u, 1000, nullptr);
    Edit(minutes, 1434)->setText(QStringLiteral("1.500"));
    minutes.accept();
    EXPECT_NE(minutes.result(), QDialog::Accepted);
    EXPECT_EQ(messages,
              QStringList{QStringLiteral("1.500 could be read two ways; type 1500 or 1,500.")});

    messages.clear();
    Edit(minutes, 1434)->setText(QStringLiteral("0"));
    Edit(minutes, 1435)->setText(QStringLiteral("2,5"));
    minutes.accept();
    EXPECT_NE(minutes.result(), QDialog::Accepted);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Please enter a whole number.")});
}
