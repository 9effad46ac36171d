// The next recording file: its folder, its name by the Record settings (time stamp or running
// number), the rename question and collisions with files that are there.
#pragma once

#include "video/RecordFileChoice.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

struct RecordNaming {
    QString folder;        // the recording folder with its sub-folder, created
    QString title;         // name prefix, free of the nine characters
    int32_t format = 4;    // 0..5 time-stamp styles, above 5 a running number
    int32_t container = 0; // 0 "ser", 1 "avi", 2 "mp4"
    bool limitTimeOn = false;
    uint32_t limitTime = 60;
    bool limitFrameOn = false;
    uint32_t limitFrame = 1000;
    bool showRename = false;
};

// The name question: the proposed name in, the entered text out; nothing when cancelled.
using RecordRenameQuestion = std::function<std::optional<QString>(const QString& proposed)>;

// The first name a recording gets before collisions and the rename question: "<title>-0001.ser"
// for numbered names (no dash without a title), "<title><time stamp>.ser" otherwise. The record
// page previews this very name.
QString RecordFileNameFor(const QString& title, int32_t format, uint32_t number,
                          const QDateTime& now, int32_t container);

// counter: the program's recording number (counts up for numbered names). Nothing when the
// question was cancelled.
std::optional<RecordFileChoice> MakeRecordFileName(const RecordNaming& naming, uint32_t& counter,
                                                   const QDateTime& now, bool allowRename,
                                                   const RecordRenameQuestion& ask);
