// The database front-end's windows in the program: the browser frame opened in the main
// window, the password question, and the Database menu's dialogs.
#pragma once

#include <QString>

#include <functional>

class CMainFrame;
class CScopeView;
class RegistryProfile;
struct DbUiHooks;

struct DatabaseWindowsContext {
    // The main window (made after the hooks are installed).
    std::function<CMainFrame*()> mainFrame;
    RegistryProfile* profile = nullptr;
    QString tempFolder;
    std::function<void(const QString& path)> openImage;
    // Opens a record's image and binds its window to the stored image (blob id, file name).
    std::function<void(const QString& path, const QString& blobId, const QString& fileName)>
        openRecordImage;
};

// Fills the hooks that open and close the browser frame and ask for a password.
void InstallDatabaseWindowHooks(DbUiHooks& hooks, DatabaseWindowsContext context);

// Opens a record's image from its private copy at path in a new image window bound to the
// stored image: the window is titled by the record's file name and saves into the record, and
// the copy, which the program removes when it ends, stays out of the recent files. Null when
// the copy does not open.
CScopeView* OpenRecordImage(CMainFrame* main, const QString& path, const QString& blobId,
                            const QString& fileName);

// The Database menu's dialogs (New..., Connect..., Options...): true when id is one of them
// and it ran.
bool OnDatabaseMenuCommand(uint32_t id, CMainFrame* frame);
