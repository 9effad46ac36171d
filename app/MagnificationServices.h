// The application's side of the magnification table: the per-user ".magn" file read at start-up
// and written at exit and after each change, and the services that hand the active
// calibration and the calibration dialog to the views.
#pragma once

#include <QString>

class QWidget;

// Reads the table from path (microscope edition; an empty path leaves the table empty). A file
// that cannot be read is set aside, never written over; the answer is then what the user is to
// be told (empty otherwise).
QString InitMagnificationTable(const QString& path);
// Installs the active-calibration lookup and the calibration dialog into the view and live
// services; called once those services are set up, which starts them afresh.
void InstallCalibrationServices();
// Writes the table and the active index to the per-user file.
void ExitMagnificationTable();
// After a dialog changed the table: writes the file and tells the main frame (message 1138).
void StoreMagnificationTable();
// The Magnification command: the table dialog over a copy; OK stores it.
void OnMagnification(QWidget* owner);
