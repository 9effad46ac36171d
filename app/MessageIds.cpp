// The messages the program registers by name when it starts.
#include "app/MessageIds.h"

#include "platform/win/RegisteredMessages.h"

const uint32_t MsgPropertyEditDlg = RegisterWindowMessage(QStringLiteral("MSG_PROPERTY_EDITDLG"));
const uint32_t MsgPropertyEditName = RegisterWindowMessage(QStringLiteral("MSG_PROPERTY_EDITNAME"));
