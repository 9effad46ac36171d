// One QApplication for a whole widget test program, and a drain of the events a test left.
#pragma once

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

class WidgetApp : public ::testing::Environment {
public:
    void SetUp() override { m_app = std::make_unique<QApplication>(m_argc, m_argv); }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = "view_wnd_test";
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
