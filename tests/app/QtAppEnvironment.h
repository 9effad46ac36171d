// One QApplication for a whole test program, destroyed after the last test. Each test file of a
// program registers one; the first to set up makes the application, the others find it there.
#pragma once

#include "platform/i18n/NumberText.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

class QtAppEnvironment : public ::testing::Environment {
public:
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
    char m_name[16] = "orbelund";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};
