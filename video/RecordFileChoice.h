// The file and limits of the next recording, as the program's naming rules choose them.
#pragma once

#include <QString>

#include <cstdint>

struct RecordFileChoice {
    QString path;
    uint32_t seconds = 0; // time limit, 0 none
    uint32_t frames = 0;  // frame limit, 0 none
};
