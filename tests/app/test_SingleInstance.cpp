// Single instance: the hand-over message and a second start handing its path to the first.
#include "app/SingleInstance.h"
#include "platform/i18n/NumberText.h"
#include "platform/win/FileNameText.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <memory>
#include <thread>
#include <unistd.h>

TEST(SingleInstance, HandOverMessage)
{
    // A name whose bytes are not text travels as those bytes.
    const QString odd = DecodeFileNameQt(QByteArrayView("/data/bad\xff\xfename.png"));
    for (const QString& path : {QString(), QStringLiteral("/data/slide 1.tif"),
                                QStringLiteral("/daten/Präparat_µm.png"), odd}) {
        EXPECT_EQ(DecodeHandOver(EncodeHandOver(path)), path);
    }
    EXPECT_TRUE(EncodeHandOver(odd).endsWith("/data/bad\xff\xfename.png"));
    const QByteArray good = EncodeHandOver(QStringLiteral("/a.tif"));
    struct Bad {
        const char* what;
        QByteArray bytes;
    };
    QByteArray longer = good;
    longer[8] = char(good[8] + 1); // length one more than present
    QByteArray huge = good;
    huge[11] = char(0x7F); // a length far beyond the limit
    QByteArray wrongMagic = good;
    wrongMagic[0] = 'X';
    const Bad bad[] = {{"empty", {}},
                       {"header only", good.left(11)},
                       {"truncated", good.left(good.size() - 1)},
                       {"trailing byte", good + 'x'},
                       {"length too large", longer},
                       {"length beyond limit", huge},
                       {"magic", wrongMagic}};
    for (const Bad& b : bad)
        EXPECT_FALSE(DecodeHandOver(b.bytes)) << b.what;
}

TEST(SingleInstance, SecondStartHandsItsPathToTheFirst)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    // The program's other test files set up one application for all of them.
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) {
        app = std::make_unique<QCoreApplication>(argc, argv);
        KeepCNumericLocale();
    }

    const QString server = SingleInstanceName(QStringLiteral("HandOverTest-%1").arg(getpid()));
    QStringList received;
    SingleInstanceServer first([&](const QString& path) { received << path; });
    ASSERT_TRUE(first.listen(server));

    // The second start blocks on its socket; the first answers from its event loop.
    std::atomic<int> done{0};
    bool handedOver = false;
    std::thread second([&] {
        handedOver = HandOverToRunningInstance(server, QStringLiteral("/images/a.tif"), 5000);
        done = 1;
    });
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    second.join();
    EXPECT_TRUE(handedOver);
    EXPECT_EQ(received, QStringList{QStringLiteral("/images/a.tif")});

    // A third start finds the name taken and must not take it over.
    SingleInstanceServer third([](const QString&) {});
    std::atomic<int> listened{-1};
    std::thread probe([&] { listened = third.listen(server) ? 1 : 0; });
    clock.restart();
    while (listened < 0 && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    probe.join();
    EXPECT_EQ(listened, 0);

    // Nobody listening: the hand-over reports failure instead of hanging.
    EXPECT_FALSE(HandOverToRunningInstance(server + QStringLiteral("-none"), QString(), 300));
}

TEST(SingleInstance, CopiesOnOtherDisplaysOrSessionsAreOtherInstances)
{
    const QByteArray display = qgetenv("DISPLAY"), wayland = qgetenv("WAYLAND_DISPLAY"),
                     session = qgetenv("XDG_SESSION_ID");
    auto nameWith = [](const char* x11, const char* way, const char* login) {
        qputenv("DISPLAY", x11);
        qputenv("WAYLAND_DISPLAY", way);
        qputenv("XDG_SESSION_ID", login);
        return SingleInstanceName(QStringLiteral("Orbelund"));
    };
    const QString here = nameWith(":0", "", "3");
    EXPECT_EQ(nameWith(":0", "", "3"), here);
    EXPECT_NE(nameWith(":1", "", "3"), here);
    EXPECT_NE(nameWith(":0", "", "4"), here);
    EXPECT_NE(nameWith(":0", "wayland-0", "3"), here);
    // The name becomes a socket file name: nothing of the environment may add a folder.
    EXPECT_FALSE(nameWith("../x:0/y", "a/b", "1/2").contains(QLatin1Char('/')));
    qputenv("DISPLAY", display);
    qputenv("WAYLAND_DISPLAY", wayland);
    qputenv("XDG_SESSION_ID", session);
}
