// The panels' Record buttons: what they show while a recording runs.
#pragma once

class QPushButton;

// "Record" while idle, "Stop" while the live window records: the same button then ends the
// recording.
void ShowRecordingState(QPushButton* button, bool recording);
