// The GUI application of the settings tests (the menu font and the label fonts need one).
#include "tests/view/GuiAppEnvironment.h"

namespace {
const auto* const kGuiApp = ::testing::AddGlobalTestEnvironment(new GuiApp);
}
