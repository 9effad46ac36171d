// TimeLapseSettings: what a time-lapse series of the live window runs by, and the astronomy
// edition's automatic-capture settings it is filled from.
#pragma once

#include <QString>

#include <cstdint>

// A series without a count limit runs until it is stopped.
inline constexpr int32_t TimeLapseOpenCount = 2147483647;

struct TimeLapseSettings {
    bool avi = false;             // one AVI file instead of still files
    bool mjpg = true;             // Motion JPEG at quality, else uncompressed
    bool seqEnable = false;       // number the still files from seqStart
    int32_t seqStart = 1;         // counts up during the run
    bool captureAll = false;      // every delivered frame instead of the interval timer
    bool limit = true;            // stop after count captures
    int32_t intervalSeconds = 10; // 1..86400
    int32_t count = 10;           // 1..99999; TimeLapseOpenCount when limit is off
    int32_t quality = 90;         // 25..100
    int32_t frameRate = 10;       // 1..30
    QString path;                 // the AVI file
};

// The Autoastro settings a time-lapse of the astronomy edition takes (no dialog).
struct AutoastroRun {
    QString folder;
    bool captureAll = false;
    bool limit = true;
    int32_t count = 100;
    int32_t intervalSeconds = 6;
};
