// The Database menu's dialogs and the record insertion the image windows call.
#pragma once

#include "db/DbImageBlob.h"

#include <vector>

class QWidget;

// Asks for the new record's values and stores it with the images (each gets its id). True
// when a record was stored; the open browser then shows it.
bool InsertDbRecord(std::vector<DbImageBlob>& images, QWidget* parent);

// Connect...: with a connection, the browser; otherwise the connection dialog and then the
// connection and the browser.
void RunDbConnect(QWidget* parent);
// New...: the wizard, then the new database with its browser.
void RunDbNew(QWidget* parent);
// Options...: the options dialog, applied to an open browser.
void RunDbOptions(QWidget* parent);
