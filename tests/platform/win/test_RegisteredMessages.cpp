// Messages registered by name: stable numbers above the fixed ones, one per name.
#include "platform/win/RegisteredMessages.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

TEST(RegisteredMessages, OneNumberPerName)
{
    const uint32_t edit = RegisterWindowMessage(QStringLiteral("MSG_PROPERTY_EDITDLG"));
    const uint32_t name = RegisterWindowMessage(QStringLiteral("MSG_PROPERTY_EDITNAME"));
    // The range 0xC000 to 0xFFFF is the one Windows uses for registered messages.
    EXPECT_GE(edit, 0xC000u);
    EXPECT_LE(edit, 0xFFFFu);
    EXPECT_NE(edit, name);
    EXPECT_EQ(RegisterWindowMessage(QStringLiteral("MSG_PROPERTY_EDITDLG")), edit);
    // Case does not count in a name.
    EXPECT_EQ(RegisterWindowMessage(QStringLiteral("msg_property_editdlg")), edit);
    // 0 lies outside the range, so it can stand for failure.
    EXPECT_EQ(RegisterWindowMessage(QString()), 0u);
}

TEST(RegisteredMessages, ThreadsAgreeOnTheNumbers)
{
    // Sized before the threads start and never resized, and each thread appends only to its own
    // element, so no lock is needed.
    std::vector<std::vector<uint32_t>> seen(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([t, &seen] {
            // All four threads ask for the same names, Shared0 to Shared49.
            for (int i = 0; i < 50; ++i)
                seen[t].push_back(RegisterWindowMessage(QStringLiteral("Shared%1").arg(i)));
        });
    for (std::thread& t : threads)
        t.join();
    for (size_t t = 1; t < seen.size(); ++t)
        EXPECT_EQ(seen[t], seen[0]);
    // A set drops duplicates, so 50 entries mean that no two names share a number.
    EXPECT_EQ(std::set<uint32_t>(seen[0].begin(), seen[0].end()).size(), 50u);
}
