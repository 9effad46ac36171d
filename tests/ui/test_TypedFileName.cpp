// The rule of typed file names: the nine forbidden characters, and names of dots and blanks
// alone, each told with its own reason.
#include "ui/TypedFileName.h"

#include "platform/i18n/I18n.h"

#include <gtest/gtest.h>

TEST(TypedFileName, ForbiddenCharactersAndNamesOfDotsAreTheFaults)
{
    const struct {
        const char* name;
        FileNameFault fault;
    } cases[] = {
        {"..", FileNameFault::OnlyDots},
        {".", FileNameFault::OnlyDots},
        {"...", FileNameFault::OnlyDots},
        {" . . ", FileNameFault::OnlyDots},
        {"..\t", FileNameFault::OnlyDots},
        {"../up", FileNameFault::ForbiddenCharacter}, // the slash is the first reason
        {"a:b", FileNameFault::ForbiddenCharacter},
        {"night?", FileNameFault::ForbiddenCharacter},
        {"..a", FileNameFault::None},
        {".hidden", FileNameFault::None},
        {"run.1.", FileNameFault::None},
        {"slide 4", FileNameFault::None},
        {"", FileNameFault::None}, // an empty name is its dialog's own refusal
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckTypedFileName(QString::fromUtf8(c.name)), c.fault) << c.name;
}

TEST(TypedFileName, EachFaultIsToldWithItsOwnReason)
{
    // The program's English texts: a name of dots is not told it holds a forbidden character.
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
    const QString characters = FileNameFaultText(FileNameFault::ForbiddenCharacter);
    const QString dots = FileNameFaultText(FileNameFault::OnlyDots);
    EXPECT_TRUE(characters.startsWith(QStringLiteral("A file name cannot contain")))
        << characters.toStdString();
    EXPECT_NE(dots, characters);
    EXPECT_TRUE(dots.contains(QStringLiteral("\"..\""))) << dots.toStdString();
    EXPECT_EQ(FileNameFaultText(FileNameFault::None), QString());
}
