// System error texts: the system's text, the generic text with the code, the generic text alone.
#include "app/SystemErrorMessage.h"
#include "platform/i18n/I18n.h"

#include <gtest/gtest.h>

#include <cerrno>

TEST(SystemErrorMessage, Texts)
{
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
    EXPECT_EQ(SystemErrorText(EACCES), QStringLiteral("Permission denied"));
    EXPECT_EQ(SystemErrorText(0), QStringLiteral("Unknown error"));
    // The code follows as eight hex digits of its 32-bit pattern: 100000 is 0x186a0, padded with
    // zeros, and -1 becomes 0xffffffff.
    EXPECT_EQ(SystemErrorText(100000), QStringLiteral("Unknown error. 0x000186a0"));
    EXPECT_EQ(SystemErrorText(-1), QStringLiteral("Unknown error. 0xffffffff"));

    QStringList shown;
    // Set directly before the call, because the message is taken from errno and another library
    // call in between could change it.
    errno = ENOENT;
    ShowLastErrorMessage([&](MessageIcon icon, const QString& text) {
        EXPECT_EQ(icon, MessageIcon::Exclamation);
        shown << text;
    });
    EXPECT_EQ(shown, QStringList{QStringLiteral("No such file or directory")});
}
