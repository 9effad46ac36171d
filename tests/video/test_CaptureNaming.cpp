// Capture folders and safe name parts.
#include "video/CaptureNaming.h"

#include <gtest/gtest.h>

// Checks how free text becomes part of a path and how the capture folder is put together.
// SafePathPart cleans a single name; the astronomy schemes clean the target in the same way, so
// "../../home" stays one level below the base. The tests compare against literal paths and pass in
// a fixed day, so the results do not depend on the clock.
TEST(CaptureNaming, NamePartsLoseSeparatorsAndParentReferences)
{
    // Names of dots and spaces alone come out empty. Device names match in any letter case and on
    // the part before the dot, so nul.fit gets its underscore there, while CONE and LPT0 pass
    // unchanged.
    const struct {
        const char* in;
        const char* want;
    } cases[] = {
        {"M42", "M42"},
        {"../../etc", "....etc"}, // separators gone: one level, no parent step
        {"..", ""},
        {".", ""},
        {" . . ", ""},
        {"a/b\\c", "abc"},
        {"<>:\"/\\|?*", ""},
        {"NGC 7000: North America?", "NGC 7000 North America"},
        {"tab\there", "tabhere"},
        {"Orion.A", "Orion.A"},
        {"CON", "CON_"}, // device names are no file names
        {"nul.fit", "nul_.fit"},
        {"Com3", "Com3_"},
        {"CONE", "CONE"},
        {"LPT0", "LPT0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafePathPart(QString::fromUtf8(c.in)), QString::fromUtf8(c.want)) << c.in;
    // This check judges a name as it stands and does not clean it.
    EXPECT_TRUE(IsValidFileNamePart(QStringLiteral("M 42 (core)")));
    EXPECT_FALSE(IsValidFileNamePart(QStringLiteral("a/b")));
    EXPECT_FALSE(IsValidFileNamePart(QStringLiteral("a*")));
}

TEST(CaptureNaming, AstronomySubfolderSchemes)
{
    const QDate day(2022, 10, 11);
    const QString base = QStringLiteral("/data/cap");
    // Schemes 4 and 5 put the target above the date, 6 and 7 below it. A target of NA, or one that
    // cleans to nothing, adds no level: scheme 4 with ".." gives the date alone.
    const struct {
        int scheme;
        const char* target;
        const char* want;
    } cases[] = {
        {0, "M42", "/data/cap"},
        {1, "M42", "/data/cap/M42"},
        {1, "NA", "/data/cap"},
        {2, "M42", "/data/cap/20221011"},
        {3, "M42", "/data/cap/2022/10/11"},
        {4, "M42", "/data/cap/M42/20221011"},
        {5, "M42", "/data/cap/M42/2022/10/11"},
        {5, "NA", "/data/cap/2022/10/11"},
        {6, "M42", "/data/cap/20221011/M42"},
        {7, "M42", "/data/cap/2022/10/11/M42"},
        {1, "../../home", "/data/cap/....home"}, // a target never leaves the folder
        {4, "..", "/data/cap/20221011"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppendDateSubfolder(base, c.scheme, QString::fromUtf8(c.target), day),
                  QString::fromUtf8(c.want))
            << c.scheme << " " << c.target;
}

TEST(CaptureNaming, MicroscopeSubfoldersAndTheCaptureFolder)
{
    const QDate day(2022, 10, 11);
    EXPECT_EQ(AppendSimpleDateSubfolder(QStringLiteral("/c"), 0, day), QStringLiteral("/c"));
    EXPECT_EQ(AppendSimpleDateSubfolder(QStringLiteral("/c"), 1, day),
              QStringLiteral("/c/20221011"));
    // The base's trailing slash is not doubled.
    EXPECT_EQ(AppendSimpleDateSubfolder(QStringLiteral("/c/"), 2, day),
              QStringLiteral("/c/2022/10/11"));

    // A folder that is set wins, with the spaces around it trimmed; the other arguments are then
    // ignored.
    EXPECT_EQ(ResolveCaptureFolder(QStringLiteral("  /x/y "), QStringLiteral("/docs"),
                                   QStringLiteral("Orbelund"), QStringLiteral("/cwd")),
              QStringLiteral("/x/y"));
    EXPECT_EQ(ResolveCaptureFolder(QString(), QStringLiteral("/docs"), QStringLiteral("Orbelund"),
                                   QStringLiteral("/cwd")),
              QStringLiteral("/docs/Orbelund"));
    // Without a documents folder the last argument is used as it is, with no name added.
    EXPECT_EQ(ResolveCaptureFolder(QString(), QString(), QStringLiteral("Orbelund"),
                                   QStringLiteral("/cwd")),
              QStringLiteral("/cwd"));
}
