// The capture library's recording calls: recording a source into SER, AVI or MP4, what the
// status panes read of a running recording, and the time-lapse AVI files.
#pragma once

#include "platform/tesvik/TesvikSource.h"

#include <cstdint>

// The options of the MP4 files recordings write from now on (the record page's "Option..."):
// quality 0..51 (0 keeps every detail, 51 makes the smallest file; 23 by default) and speed
// 0..5 (from the fastest encoding, 0, to the most careful, 5; the faster, the larger the file).
struct TesvikMp4Options {
    int32_t quality = 23;
    int32_t speed = 0;
};
void tesvik_put_mp4_options(const TesvikMp4Options& options);

// The program's choice of a quick recording's file for the microscope edition's start: quick
// skips questions; *showRename may be changed. path receives the file (capacity wide
// characters), seconds and frames the limits (0 none). False: cancelled.
using TesvikRecordChooser = bool (*)(int32_t quick, int32_t* showRename, char16_t* path,
                                     int32_t capacity, uint32_t* seconds, uint32_t* frames);
void tesvik_put_record_chooser(TesvikRecordChooser chooser);

// The library's record wizard, which the microscope edition's start shows unless quick: it
// settles the file (path; ".avi" or ".mp4" chooses the container), the limits (0: none) and
// the MP4 options of this recording and of those after it, and may change the rename flag of
// quick recordings. The library has no windows of its own, so the program installs the dialog.
// The wizard finds the options in force and the flag as they are. False: cancelled, nothing is
// recorded.
struct TesvikRecordSetup {
    char16_t path[4096] = {};
    uint32_t seconds = 0;
    uint32_t frames = 0;
    TesvikMp4Options mp4;
    int32_t showRename = 0;
    // The user agreed that the recording replaces a file already at path.
    int32_t replace = 0;
};
using TesvikRecordWizard = bool (*)(TesvikRecordSetup* setup);
void tesvik_put_record_wizard(TesvikRecordWizard wizard);

// Starts recording into path (".avi", ".mp4", anything else SER) with limits in seconds and
// frames (0 none); HRESULT. The end (stop, limit, write failure) posts the capture-state
// message with state 1 to the view window; its lParam is 0, or for a recording that failed the
// system's error number (ENOSPC: the disk is full; the file keeps the frames that fit),
// TesvikRecordShapeChanged when the frames changed size or bit depth (a new resolution, region,
// binning or depth; the file keeps the frames before), or -1.
inline constexpr int32_t TesvikRecordShapeChanged = -2;
int32_t tesvik_start_capture_astro(TesvikHandle handle, const char16_t* path, uint32_t seconds,
                                   uint32_t frames);
// The microscope edition's start: unless quick the record wizard decides the recording, else
// the record chooser; E_ABORT when either was cancelled. *showRename (in and out) is changed
// only when the recording started.
int32_t tesvik_start_capture_micro(TesvikHandle handle, int32_t quick, int32_t* showRename);
int32_t tesvik_stop_capture(TesvikHandle handle);

// The running (or last) recording: start time (seconds since 1970), limits, frames written,
// file size in KiB and its path (capacity wide characters, terminated); 0 when none.
int64_t tesvik_get_capstarttime(TesvikHandle handle);
uint32_t tesvik_get_timelimit(TesvikHandle handle);
uint32_t tesvik_get_framelimit(TesvikHandle handle);
uint32_t tesvik_get_framecount(TesvikHandle handle);
uint64_t tesvik_filesize(TesvikHandle handle);
int32_t tesvik_filepath(TesvikHandle handle, char16_t* path, int32_t capacity);

// Counts of the current recording for measurements: frames offered by the source, written,
// dropped because the writer was behind, and the writer's busy time.
struct TesvikRecordStats {
    uint32_t taken = 0;
    uint32_t written = 0;
    uint32_t dropped = 0;
    uint64_t writeNanoseconds = 0;
    uint64_t bytes = 0;
};
TesvikRecordStats tesvik_record_stats(TesvikHandle handle);

// Frame-count and frame-rate texts of a source (64 wide characters each); non-zero when set.
int32_t tesvik_get_property(TesvikHandle handle, char16_t* frameCount, char16_t* frameRate);

// Every-frame series on (1) or off (0): while on, each delivered frame is kept in order for
// the program, which steps to the next with tesvik_series_next (1 when there was one, 0 when
// the program has caught up); tesvik_grab of a video frame then gives the frame stepped to.
int32_t tesvik_control_framerate(TesvikHandle handle, int32_t flag);
int32_t tesvik_series_next(TesvikHandle handle);

// Time-lapse AVI files: open (quality 25..100 Motion JPEG, -1 uncompressed; 1..30 frames a
// second), append bottom-up 24-bit rows of the opened size (non-zero when the file took them),
// close. Null when not opened. tesvik_avi_failure: the system's error number of a write the
// file refused (ENOSPC when the disk is full; the file can still be closed complete), 0 when
// none or when the failure had no number.
using TesvikAvi = void*;
TesvikAvi tesvik_avi_open(const char16_t* path, int32_t width, int32_t height, int32_t quality,
                          int32_t frameRate);
int32_t tesvik_avi_write(TesvikAvi avi, const void* rows);
int32_t tesvik_avi_failure(TesvikAvi avi);
void tesvik_avi_close(TesvikAvi avi);
