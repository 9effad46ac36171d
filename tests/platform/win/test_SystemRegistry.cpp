// The read-only system switches: location from the environment, missing and damaged files.
#include "platform/win/SystemRegistry.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks a settings store that finds its file through an environment variable unless it is given a
// path, then answers lookups by section and value name. Stores are pointed at paths in temporary
// directories. The variable is shared by the whole process, so the tests that set it also unset it
// again.
TEST(SystemRegistry, PathComesFromTheEnvironment) {
    qunsetenv("ORB_SYSTEM_SETTINGS");
    EXPECT_EQ(SystemRegistry::defaultPath(), "/etc/Corvane/system");
    qputenv("ORB_SYSTEM_SETTINGS", "/tmp/elsewhere");
    EXPECT_EQ(SystemRegistry::defaultPath(), "/tmp/elsewhere");
    qunsetenv("ORB_SYSTEM_SETTINGS");
}

TEST(SystemRegistry, ReadsDwordsOnlyWhenTheTypeIsDword) {
    QTemporaryDir dir;
    const QString path = dir.filePath("system");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("REGISTRY-STORE 1\n[SYSTEM]\n\"AppLogLevel\"=dword:00000002\n"
            "\"Magic\"=\"5A3C91\"\n");
    f.close();
    qputenv("ORB_SYSTEM_SETTINGS", path.toUtf8());
    const SystemRegistry sys;
    // The path is needed only while the store is built; the lookups below must work without the
    // variable.
    qunsetenv("ORB_SYSTEM_SETTINGS");
    EXPECT_TRUE(sys.problem().isEmpty());
    // Section and value names match whatever their case.
    EXPECT_EQ(sys.queryDword("system", "applogLEVEL"), 2u);
    EXPECT_FALSE(sys.queryDword("SYSTEM", "Magic"));
    EXPECT_TRUE(sys.queryValue("SYSTEM", "Magic"));
    EXPECT_EQ(sys.valueNames("SYSTEM"), (QStringList{"AppLogLevel", "Magic"}));
}

TEST(SystemRegistry, MissingOrDamagedFileMeansEveryValueIsMissing) {
    QTemporaryDir dir;
    const SystemRegistry missing(dir.filePath("none"));
    EXPECT_FALSE(missing.queryValue("SYSTEM", "Magic"));
    // An absent file is not reported as a problem, unlike damaged content.
    EXPECT_TRUE(missing.problem().isEmpty());

    const QString path = dir.filePath("system");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Six digits follow dword: here, where the readable file above has eight.
    f.write("REGISTRY-STORE 1\n[SYSTEM]\n\"Magic\"=dword:5a3c91\n");
    f.close();
    const SystemRegistry damaged(path);
    EXPECT_FALSE(damaged.queryValue("SYSTEM", "Magic"));
    EXPECT_FALSE(damaged.problem().isEmpty());
    EXPECT_TRUE(QFile::exists(path)); // an administrator's file is never moved
}

} // namespace
