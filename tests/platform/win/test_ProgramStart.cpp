// Programs started for the user: arguments arrive as their bytes, the end is told without
// waiting, and the program is reaped.
#include "platform/i18n/NumberText.h"
#include "platform/win/FileNameText.h"
#include "platform/win/ProgramStart.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

class ProgramStartApp : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Qt allows one application object per process, so one that other tests have already made
        // is used as it is.
        if (!QCoreApplication::instance()) {
            m_app = std::make_unique<QCoreApplication>(m_argc, m_argv);
            // Has to follow the constructor, because on Unix QCoreApplication takes on the locale
            // of the environment.
            KeepCNumericLocale();
        }
    }
    void TearDown() override { m_app.reset(); }

private:
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives. These are
    // therefore members, declared before m_app so that they are destroyed after it.
    int m_argc = 1;
    char m_name[24] = "platform_win_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QCoreApplication> m_app;
};

// Runs during static initialisation, since googletest wants its environments registered before the
// tests start. It also takes ownership of the object, so nothing here deletes it.
const auto* const kProgramStartApp = ::testing::AddGlobalTestEnvironment(new ProgramStartApp);

// Runs Qt's event loop while it waits, for a plain sleep would leave events undelivered. Returns
// false if done() still does not hold after ms milliseconds.
bool WaitForEnd(const std::function<bool()>& done, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so an end that arrives in the last round of events counts even though the
    // time is up.
    return done();
}

class ProgramStartTest : public ::testing::Test {
protected:
    // A shell script of its own in the test's folder.
    QString Script(const char* name, const QString& body)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body.toUtf8());
        // Closed before the script is started: Linux refuses to execute a file that is still open
        // for writing.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QByteArray Read(const QString& path)
    {
        QFile f(path);
        // A missing file and an empty one both give an empty array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(ProgramStartTest, EveryArgumentArrivesAsItsBytes)
{
    // Each argument as it arrived, ended by a NUL, and the standard input's first bytes.
    const QString out = dir.filePath(QStringLiteral("received"));
    // arg() fills in the output path at all three places of %1 and leaves printf's %s alone, as it
    // is no numbered marker.
    const QString program = Script(
        "args", QStringLiteral("for a in \"$@\"; do printf '%s\\0' \"$a\" >> '%1'; done\n"
                               "head -c 4 >> '%1'; printf 'end' >> '%1'\n")
                    .arg(out));
    // The literal is split because the "d" of "dir" is a hex digit and would otherwise be read as
    // part of \xfe.
    const QByteArray odd = "/pics/bad\xff\xfe" "dir/a\xe9.png";
    // Odd bytes, shell syntax, an empty argument and UTF-8 text. The empty one must still arrive,
    // and shows in the output as two NULs in a row.
    const QStringList arguments{DecodeFileNameQt(odd), QStringLiteral("a b; $(touch pwned)"),
                                QString(), QString::fromUtf8("caf\xc3\xa9 \xe6\x97\xa5")};
    std::optional<ProgramEnd> end;
    QString error;
    ASSERT_TRUE(StartProgram(program, arguments, [&](ProgramEnd e) { end = e; }, &error))
        << error.toStdString();
    ASSERT_TRUE(WaitForEnd([&] { return end.has_value(); }));
    EXPECT_FALSE(end->signalled);
    EXPECT_EQ(end->code, 0);
    // Nothing was read from the input (it is empty), nothing ran in a shell.
    EXPECT_EQ(Read(out), odd + '\0' + "a b; $(touch pwned)" + '\0' + '\0' +
                             "caf\xc3\xa9 \xe6\x97\xa5" + '\0' + "end");
    // A shell that had interpreted the second argument would have run touch and made this file in
    // the current folder.
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
}

TEST_F(ProgramStartTest, TheEndIsToldWithoutWaitingAndTheProgramIsReaped)
{
    // Each script writes its own process number ($$) here, so that the test can look for the
    // process afterwards.
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    struct Case {
        const char* what;
        QString body;
        bool signalled;
        int code;
    };
    const Case cases[] = {
        {"success, a second later", QStringLiteral("echo $$ > '%1'; sleep 1; exit 0\n").arg(pidFile),
         false, 0},
        {"an exit code", QStringLiteral("echo $$ > '%1'; exit 3\n").arg(pidFile), false, 3},
        {"a signal", QStringLiteral("echo $$ > '%1'; kill -TERM $$\n").arg(pidFile), true, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Otherwise a number left by the case before could be read as this one's.
        QFile::remove(pidFile);
        std::optional<ProgramEnd> end;
        QElapsedTimer started;
        started.start();
        ASSERT_TRUE(StartProgram(Script("ends", c.body), {}, [&](ProgramEnd e) { end = e; }));
        // The first script sleeps for 1000 ms, so a call that waited for its end could not return
        // within 800.
        EXPECT_LT(started.elapsed(), 800); // the caller never waits for the program
        ASSERT_TRUE(WaitForEnd([&] { return end.has_value(); }));
        // When signalled is set, code holds the signal's number, as with 15 for TERM; otherwise it
        // is the exit code.
        EXPECT_EQ(end->signalled, c.signalled);
        EXPECT_EQ(end->code, c.code);
        // Reaped: no zombie of it is left in the process table.
        const QByteArray pid = Read(pidFile).trimmed();
        // With an empty number the path below would be /proc/ itself, which exists.
        ASSERT_FALSE(pid.isEmpty());
        // A process that has ended keeps its entry in /proc until its parent collects it, so a
        // missing entry shows that this was done.
        EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid)));
    }
}

TEST_F(ProgramStartTest, AProgramThatCannotStartIsRefusedWithTheReason)
{
    struct Case {
        const char* what;
        QString program;
    };
    // The file exists but is created without permission to execute.
    QFile notExecutable(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(notExecutable.open(QIODevice::WriteOnly));
    notExecutable.close();
    const Case cases[] = {
        {"no such file", dir.filePath(QStringLiteral("none"))},
        {"not in PATH", QStringLiteral("no-such-program-of-ours")},
        {"not executable", notExecutable.fileName()},
        {"no name", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool ended = false;
        QString error;
        EXPECT_FALSE(StartProgram(c.program, {}, [&](ProgramEnd) { ended = true; }, &error));
        EXPECT_FALSE(error.isEmpty());
        // Gives a callback that was wrongly queued the chance to arrive before the check that none
        // did.
        QCoreApplication::processEvents();
        EXPECT_FALSE(ended);
    }
}
