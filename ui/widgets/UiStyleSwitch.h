// The UI style switch: installs a style code's visual manager, palette and style sheet in the
// running application and tells the themed windows.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

class QWidget;
class RegistryProfile;

// Clamps the code to 0..10, writes it to Settings\UIStyle (when a profile is given), makes it
// the active manager and applies its palette and style sheet to the application. With a main
// frame its updates are held during the switch and it is redrawn afterwards. Every registered
// theme listener runs after the new colours are in place. Returns the clamped code, which the
// caller keeps in AppSettings::uiStyle.
int32_t ApplyUiStyle(int32_t code, const RegistryProfile* profile, QWidget* mainFrame);

// A window that recolours itself on a style change (panes, themed dialogs, the database list).
// The listener goes when its owner is destroyed.
void AddThemeListener(QObject* owner, std::function<void()> onThemeChanged);
