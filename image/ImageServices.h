// What code below the windows asks of the application: the edition, the profile, message boxes
// and the main frame's message window.
#pragma once

#include "image/UserMetadata.h"
#include "platform/win/MessageBoxFlags.h"
#include "platform/win/WindowMessage.h"

#include <QString>

#include <cstdint>
#include <functional>

class RegistryProfile;
class QWidget;

// Installed by the application at start-up (tests set their own). Every member has a working
// default, so the save road and the capture workers also run without an application. The
// image windows' services (ViewServices) extend this record; once they exist, they are the
// record every caller of TheImageServices() sees.
struct ImageServices {
    bool astronomy = false;
    // The main frame's message window (workers post their results there).
    WindowHandle mainFrame;
    // Profile of the program (settings read at the moment they are used); may be null.
    RegistryProfile* profile = nullptr;
    // The message box: text, MsgBox flags, owner window; returns the MsgBox answer.
    std::function<int(const QString& text, uint32_t flags, QWidget* owner)> messageBox;
    // Whether a metadata field of the program's list is enabled ("timestamp").
    std::function<bool(const QString& field)> metadataFieldEnabled;
    // The user-valued fields of that list that every saved image carries (called on save
    // workers' threads too).
    std::function<UserMetadataValues()> userMetadata;
};

ImageServices& TheImageServices();

// Makes services the record TheImageServices() returns; null restores the built-in one. The
// caller keeps it alive while it is installed.
void InstallImageServices(ImageServices* services);

// Shortcuts with the defaults applied.
int ImageMessageBox(const QString& text, uint32_t flags, QWidget* owner = nullptr);
int32_t ImageProfileInt(const QString& section, const QString& entry, int32_t fallback);
QString ImageProfileString(const QString& section, const QString& entry, const QString& fallback);
void ImageWriteProfileInt(const QString& section, const QString& entry, int32_t value);
void ImageWriteProfileString(const QString& section, const QString& entry, const QString& value);
