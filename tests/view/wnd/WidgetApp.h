// One QApplication for a whole widget test program, and a drain of the events a test left. Each
// test file of a program registers one; the first to set up makes the application.
#pragma once

#include "platform/i18n/NumberText.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

class WidgetApp : public ::testing::Environment {
public:
    // The program's name, for code that reads it (at most 15 characters).
    explicit WidgetApp(const char* name = "view_wnd_test") { std::strncpy(m_name, name, 15); }
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            m_app = std::make_unique<QApplication>(m_argc, m_argv);
            KeepCNumericLocale();
        }
    }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = {};
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

// Runs posted events and deferred deletes a few rounds, so closed windows are gone.
inline void Drain()
{
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
