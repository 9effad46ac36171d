// Logging category of the Windows stand-in layer.
#include "platform/win/PlatformWinLog.h"

Q_LOGGING_CATEGORY(lcPlatformWin, "orb.platform.win")
