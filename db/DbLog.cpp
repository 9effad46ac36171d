// Logging category of the database front-end.
#include "db/DbLog.h"

Q_LOGGING_CATEGORY(lcDb, "orb.db")
