// The public key of the OEM files this build made, built into the program.
#pragma once

#include "app/RsaPublic.h"

OemKeyRecord BuiltInOemKey();
