// One QApplication for the measurement dialog tests, off screen.
#include "tests/app/QtAppEnvironment.h"

namespace {
struct OffscreenApp : QtAppEnvironment {
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QtAppEnvironment::SetUp();
    }
};
const auto* const kApp = ::testing::AddGlobalTestEnvironment(new OffscreenApp);
} // namespace
