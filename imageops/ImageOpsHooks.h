// What the image operations' dialogs ask of the program: the image view's undo history (push,
// drop and restore, set at start-up) and the folder of the user's kernel files.
#pragma once

#include "image/PackedDib.h"

#include <QString>

#include <functional>

// The view is an opaque key: the dialogs hand back what their opener gave them.
struct UndoHooks {
    // Records a copy of image as a new step of the view's history with that label.
    std::function<bool(const void* view, const QString& label, const PackedDib* image)> push;
    // Removes the newest step and, when it was current, puts the step before it back.
    std::function<void(const void* view)> drop;
    // Puts a copy of the image of the view's current step back into the view.
    std::function<bool(const void* view)> restore;
};

UndoHooks& TheUndoHooks();

// The per-user data folder that holds the kernel files; empty: none (nothing is read or
// written then).
void SetKernelFileFolder(const QString& folder);
QString KernelFileFolder();
