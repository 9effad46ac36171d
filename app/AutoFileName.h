// Automatic file names of captures: time-stamp and numbered names, unique paths.
#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>

// Time-stamp name of a local time in one of the styles 0..5 (above 5 as 5).
QString FormatTimestampName(int style, const QDateTime& localTime);

// "name(3).ext", or "name(3)" for a path without a dot in its file name.
QString MakeNumberedName(const QString& path, int number);

// Format of a file extension as the image-file layer knows it.
struct SaveFormatChoice {
    uint32_t formatId = 0;       // 0 for an unknown extension
    uint32_t defaultOptions = 0; // the format's default option word
};

struct AutoSaveRequest {
    QString folder;          // empty: the capture folder
    QString name;            // empty: a generated stem
    QDateTime time;          // invalid: now
    uint32_t blobSize = 0;   // measurement data to be embedded
    bool raw = false;
    bool forceTiff = false;
    uint32_t number = 0;     // for style 6; 0 takes the next running number
    bool unique = false;     // workers that may write several files a second
};

// The naming state and settings of the application object, plus the services
// of other subsystems that path building asks (injected so it is testable).
struct AutoSaveNaming {
    bool astronomy = false;
    QString prefix;              // titleext\title
    QString extension = "tif";   // titleext\ext, without the dot
    int nameStyle = 4;           // Auto\filenameFormat 0..6
    int dateSubfolder = 0;       // Auto\Subdir 0..2 (microscope edition)
    bool keepBmp = false;        // Auto\BMP

    std::function<QString()> captureFolder;                       // created by the caller
    std::function<QString(const QString& folder)> astroSubfolder; // Autoastro\Subdir scheme
    std::function<bool(const QString& path, uint32_t blobSize)> canSaveFile;
    std::function<QString(uint32_t blobSize)> defaultExtension;   // with its dot
    std::function<SaveFormatChoice(const QString& extensionWithoutDot)> formatOf;

    // Shared by new unnamed image windows: one sequence for both.
    uint32_t NextRunningNumber() { return ++runningNumber_; }

private:
    friend QString BuildAutoSavePath(AutoSaveNaming&, const AutoSaveRequest&, SaveFormatChoice*);
    uint32_t runningNumber_ = 0;
    std::mutex uniqueLock_;
    QString lastBasePath_;
    int repeatCounter_ = 0;
};

// The request of a quick save of an image window's picture or a live capture: the folder, the
// name of the source document (its stem; none for an empty path), the capture time, the size of
// the measurement blob, a deep-colour picture (TIFF unless PNG), the number of a numbered name
// and a raw mosaic (DNG, or FITS in the astronomy edition).
AutoSaveRequest QuickSaveRequest(const QString& folder, const QString& nameSource,
                                 qint64 msecsSinceEpoch, uint32_t blobSize, bool deepColour,
                                 uint32_t number, bool raw);

// Builds the path of a new capture, creates its folder and numbers the name
// until no file of that name exists. Empty when the folder cannot be created.
QString BuildAutoSavePath(AutoSaveNaming& naming, const AutoSaveRequest& request,
                          SaveFormatChoice* options);
