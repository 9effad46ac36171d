// CBatchSaveDlg: the folder, sub-folder scheme, name prefix, name format, sequence start and file
// type under which a batch save names the images that have no file yet, with an example path.
#pragma once

#include "view/wnd/CaptureNamingBox.h"

#include <QDialog>

class CBatchSaveDlg : public QDialog {
public:
    CBatchSaveDlg(CaptureNamingSetup setup, QWidget* parent = nullptr);

    // The chosen base folder (absolute; the sub-folder scheme is added when each file is
    // named), and with the numbered name format whether numbering starts at start().
    QString folder() const { return m_folder; }
    bool numbering() const { return m_numbering; }
    uint32_t start() const { return m_start; }
    CCaptureNamingBox* namingBox() const { return m_box; }

    void accept() override;

private:
    CaptureNamingSetup m_setup;
    CCaptureNamingBox* m_box;
    QString m_folder;
    bool m_numbering = false;
    uint32_t m_start = 1;
};
