// A QGuiApplication for the whole test program (fonts and painting need one). Each test file of a
// program may register one; the first to set up makes the application.
#pragma once

#include "platform/i18n/NumberText.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <memory>

// The offscreen platform serves without a display.
class GuiApp : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QCoreApplication::instance()) {
            app_ = std::make_unique<QGuiApplication>(argc_, argv_);
            KeepCNumericLocale();
        }
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "view_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};
