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

TEST_F(ValueDialogs, GainDialogRefusesValuesBeyondSixteenBits)
{
    const struct {
        const char* typed;
        bool accepted;
        const char* message;
    } cases[] = {
        {"640", true, nullptr},
        {"70000", false, "The value is out of range."},
        {"5001", false, "The value is out of range."},
        {"6x", false, "The value is not valid."},
        {"50", false, "The value is out of range."},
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
// four numbers.
TEST_F(ValueDialogs, RangesReadAsTwoNumbersUnderADecimalComma)
{
    const struct {
        QChar separator;
        const char* millis;
        const char* minutes;
    } cases[] = {
        {u'.', "Range: [0.244, 2000.000] ms", "Range: [0.244ms, 2000ms]"},
        {u',', "Range: [0,244; 2000,000] ms", "Range: [0,244ms; 2000ms]"},
    };
    for (const auto& c : cases) {
        const ScopedDecimalSeparator notation(c.separator);
        CExposureTimeDlg millis(244, 2000000, 20000, nullptr);
        EXPECT_EQ(millis.findChild<QLabel*>(QStringLiteral("1410"))->text(),
                  QString::fromUtf8(c.millis));
        CExposureTimeMinDlg minutes(244, 2000000, 20000, nullptr);
        EXPECT_EQ(minutes.findChild<QLabel*>(QStringLiteral("1410"))->text(),
                  QString::fromUtf8(c.minutes));
    }
}
