// The texts of the live window's capture status pane: a running recording (alone or in a
// batch), the wait between batch recordings, a time-lapse series and its AVI file.
#pragma once

#include <QString>

#include <cstdint>

// The localised words the texts are built of.
struct CaptureStatusLabels {
    QString record;      // "ids_record"
    QString batchRecord; // "ids_batchrecord"
    QString time;        // "ids_time"
    QString frame;       // "ids_frame"
    QString file;        // "ids_file"
    QString free;        // "ids_free"
    QString autoCapture; // "ids_autocapture"
};

struct RecordingStatus {
    uint32_t elapsed = 0;    // seconds since the start
    uint32_t timeLimit = 0;  // seconds, 0 none
    uint32_t frames = 0;     // frames recorded
    uint32_t frameLimit = 0; // 0 none
    double fileMiB = 0;
    double freeGiB = 0;
    // In a batch: the recording's number (from 1) and the batch size; 0 outside a batch.
    uint32_t batchIndex = 0;
    uint32_t batchNumber = 0;
};

QString FormatRecordingStatus(const RecordingStatus& s, const CaptureStatusLabels& l);

// Between two recordings of a batch: recordings done, the wait so far and the interval.
QString FormatBatchWaitStatus(uint32_t done, uint32_t number, uint32_t waited, uint32_t interval,
                              double freeGiB, const CaptureStatusLabels& l);

// A time-lapse series: captures taken of count (count open: taken alone).
QString FormatTimeLapseStatus(uint32_t taken, int32_t count, const CaptureStatusLabels& l);
// The part a time-lapse AVI adds: its size and the free space of its folder.
QString FormatAviFileStatus(double fileMiB, double freeGiB, const CaptureStatusLabels& l,
                            bool appended);
