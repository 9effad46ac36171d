// The application's side of automatic counting: the program-wide count settings read at
// start-up and the counting dialog handed to the image views.
#pragma once

void InstallCountServices();
