// The saved connection: profile values, driver choice, the usable-input rule, and where the
// password goes (the secret store or nowhere, never the profile).
#include "db/DbSession.h"
#include "db/OdbcSourceImpl.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"

#include "DbTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Exercises the saved-connection form and the profile reader against a registry store kept in a
// temporary directory, so each test starts with no saved values. Values travel from controls
// through ReadControls into a COdbcSourceImpl, then through SaveToProfile into the profile and,
// for the password, into the secret store. A second object or ReadDbProfileValues reads them back.
// LoadFromProfile has to run before ReadControls, because the selected index refers to the driver
// list it receives. Members initialise in declaration order: store needs dir, and profile needs
// store.
class OdbcSourceTest : public ::testing::Test {
protected:
    CapturedDbUi ui;
    QTemporaryDir dir;
    RegistryStore store{dir.filePath(Q("profile"))};
    RegistryProfile profile{store, RegistryProfile::profileKeyPath(Q("Corvane"), Q("Orbelund"))};
    const std::vector<QString> drivers = {Q("MariaDB Unicode"), Q("PostgreSQL Unicode")};

    // Reads the raw bytes on disk, so a check sees text under whatever key it was written. An
    // unopenable file gives an empty array.
    QByteArray profileFile() const
    {
        QFile f(store.filePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Picks index 1, PostgreSQL Unicode, and pads host, user and database with blanks so that
    // trimming is exercised on each use. It also leaves AutoConnect written in the profile.
    COdbcSourceImpl filled(const QString& password)
    {
        COdbcSourceImpl s;
        s.LoadFromProfile(profile, nullptr, drivers);
        EXPECT_TRUE(s.ReadControls(profile, 1, Q(" dbhost:5432 "), Q(" me "), password,
                                   Q(" Images2 "), true));
        return s;
    }
};

TEST_F(OdbcSourceTest, DefaultsWithoutADbSection)
{
    COdbcSourceImpl s;
    s.LoadFromProfile(profile, nullptr, drivers);
    EXPECT_EQ(s.selected, 0);
    EXPECT_EQ(s.host, Q("localhost"));
    EXPECT_EQ(s.database, Q("DIMAGE"));
    EXPECT_TRUE(s.user.isEmpty());
    EXPECT_TRUE(s.password.isEmpty());
    EXPECT_FALSE(s.autoConnect);

    // With no drivers there is nothing to select, so the index is -1 rather than 0, and that alone
    // makes the default host and database unusable.
    COdbcSourceImpl none;
    none.LoadFromProfile(profile, nullptr, {});
    EXPECT_EQ(none.selected, -1);
    EXPECT_FALSE(none.IsUsable());
}

TEST_F(OdbcSourceTest, SavedDriverIsSelectedIgnoringCase)
{
    profile.writeString(Q("Db"), Q("Source"), Q("postgresql unicode"));
    COdbcSourceImpl s;
    s.LoadFromProfile(profile, nullptr, drivers);
    EXPECT_EQ(s.selected, 1);
    // A saved name that matches no installed driver falls back to index 0. Reloading the same
    // object also shows that the earlier selection of 1 does not linger.
    profile.writeString(Q("Db"), Q("Source"), Q("Removed Driver"));
    s.LoadFromProfile(profile, nullptr, drivers);
    EXPECT_EQ(s.selected, 0);
}

TEST_F(OdbcSourceTest, UsableInput)
{
    // Blanks around a name are tolerated, but a host of blanks counts as empty. Database names
    // with a leading digit, an underscore or an inner space are refused.
    const struct {
        int selected;
        const char* host;
        const char* database;
        bool usable;
    } cases[] = {
        {0, "localhost", "DIMAGE", true},   {0, " h ", " Images2 ", true},
        {-1, "localhost", "DIMAGE", false}, {0, "  ", "DIMAGE", false},
        {0, "h", "2images", false},         {0, "h", "my_db", false},
        {0, "h", "my db", false},           {0, "h", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(COdbcSourceImpl::IsUsable(c.selected, Q(c.host), Q(c.database)), c.usable)
            << c.host << "/" << c.database;

    // A database file: its whole path, no server needed.
    const struct {
        // A bare name such as DIMAGE is no path. A semicolon is refused because it separates
        // attributes in an ODBC connection string, so the rest of the path would be read as a
        // Timeout setting.
        int selected;
        const char* host;
        const char* path;
        bool usable;
    } files[] = {
        {0, "", "/data/lab.db", true},          {0, "", " /data/lab.db ", true},
        {-1, "", "/data/lab.db", false},        {0, "localhost", "DIMAGE", false},
        {0, "", "/data/a;Timeout=1.db", false}, {0, "", "", false},
    };
    for (const auto& c : files)
        EXPECT_EQ(COdbcSourceImpl::IsUsable(c.selected, DbmsKind::Sqlite, Q(c.host), Q(c.path)),
                  c.usable)
            << c.path;
}

TEST_F(OdbcSourceTest, ReadControlsTrimsAndWritesAutoConnectAtOnce)
{
    COdbcSourceImpl s;
    s.LoadFromProfile(profile, nullptr, drivers);
    EXPECT_FALSE(s.ReadControls(profile, -1, Q("h"), Q(""), Q(""), Q("D"), true));
    // The default 7 is neither on nor off, so getting it back proves that the refused input wrote
    // no AutoConnect value.
    EXPECT_EQ(profile.getInt(Q("Db"), Q("AutoConnect"), 7), 7);
    const COdbcSourceImpl t = filled(Q(" pw "));
    EXPECT_EQ(t.host, Q("dbhost:5432"));
    EXPECT_EQ(t.user, Q("me"));
    EXPECT_EQ(t.password, Q("pw"));
    EXPECT_EQ(t.database, Q("Images2"));
    EXPECT_EQ(profile.getInt(Q("Db"), Q("AutoConnect"), 0), 1);
    EXPECT_EQ(t.values().driver, Q("PostgreSQL Unicode"));
}

TEST_F(OdbcSourceTest, PasswordGoesToTheSecretStoreNeverTheProfile)
{
    // Longer than any fixed-size form could hold, with characters of every kind.
    const QString password = Q("p;w}{=ä'\"") + QString(300, QLatin1Char('x'));
    profile.writeString(Q("Db"), Q("Password"), Q("00ff00ff")); // an older scrambled form
    MemoryPasswordStore secrets(true);
    filled(password).SaveToProfile(profile, &secrets);

    // Eight x's are enough to find even a shortened plain copy of the 300-character tail.
    EXPECT_FALSE(profileFile().contains("xxxxxxxx"));
    EXPECT_FALSE(profileFile().contains("\"Password\""));
    // PasswordStore records where the password went: 1 when the secret store took it, 0 when there
    // is none, 2 when the store could not keep it.
    EXPECT_EQ(profile.getInt(Q("Db"), Q("PasswordStore"), -1), 1);
    EXPECT_EQ(profile.getString(Q("Db"), Q("Source"), QString()), Q("PostgreSQL Unicode"));
    EXPECT_EQ(profile.getString(Q("Db"), Q("Host"), QString()), Q("dbhost:5432"));
    EXPECT_EQ(profile.getString(Q("Db"), Q("Db"), QString()), Q("Images2"));

    COdbcSourceImpl again;
    again.LoadFromProfile(profile, &secrets, drivers);
    EXPECT_EQ(again.password, password);
    const std::optional<DbConnectionValues> saved = ReadDbProfileValues(profile, &secrets);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->password, password);
    EXPECT_EQ(ui.passwordQuestions, 0);

    // An empty password removes the stored one.
    filled(QString()).SaveToProfile(profile, &secrets);
    EXPECT_TRUE(secrets.secrets.empty());
    EXPECT_EQ(profile.getInt(Q("Db"), Q("PasswordStore"), -1), 0);
}

TEST_F(OdbcSourceTest, WithoutASecretServiceThePasswordIsAskedFor)
{
    MemoryPasswordStore none(false);
    filled(Q("secret")).SaveToProfile(profile, &none);
    EXPECT_FALSE(profileFile().contains("secret"));
    EXPECT_EQ(profile.getInt(Q("Db"), Q("PasswordStore"), -1), 2);

    // Loading the form leaves the password empty and asks nothing; the count of 1 below comes from
    // ReadDbProfileValues alone.
    COdbcSourceImpl shown;
    shown.LoadFromProfile(profile, &none, drivers);
    EXPECT_TRUE(shown.password.isEmpty());

    ui.typedPassword = Q("typed");
    std::optional<DbConnectionValues> v = ReadDbProfileValues(profile, &none);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->password, Q("typed"));
    EXPECT_EQ(ui.passwordQuestions, 1);

    ui.typedPassword.reset(); // cancelled: nothing is connected
    EXPECT_FALSE(ReadDbProfileValues(profile, &none));
}

TEST_F(OdbcSourceTest, EmptyDatabaseNameConnectsNothing)
{
    // Driver and host are present but no database name is written, so the attempt ends quietly,
    // without a message.
    profile.writeString(Q("Db"), Q("Source"), Q("PostgreSQL Unicode"));
    profile.writeString(Q("Db"), Q("Host"), Q("localhost"));
    SetDbSession(&profile, nullptr);
    EXPECT_FALSE(ConnectCurrentDb(std::nullopt));
    EXPECT_EQ(CurrentDb(), nullptr);
    EXPECT_TRUE(ui.messages.isEmpty());
    // The session was given the address of the fixture's profile, so it is cleared before the
    // fixture is destroyed.
    SetDbSession(nullptr, nullptr);
}

} // namespace
