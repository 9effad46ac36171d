// The undo history of the image views: full-image snapshots kept per view in one process-wide
// list, under a memory budget.
#pragma once

#include "image/PackedDib.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

enum UndoStepKind : uint32_t {
    UndoImageSnapshot = 0,
    UndoSegmentationSplit = 1, // "ids_objsplit"
    UndoSegmentationStart = 2, // "ids_objcount"
};

// One state of a view's image. Image steps own a copy of the image; segmentation steps hold
// only the split id (serial) the processing library rewinds to.
struct UndoStep {
    uint32_t kind = UndoImageSnapshot;
    int32_t serial = 0;
    uint64_t size = 0;
    PackedDibPtr data;
    int32_t originX = 0; // crop origin of this state within the image first opened
    int32_t originY = 0;
    QString label; // at most 79 units
};

// Longest label and title kept (units, without terminator).
inline constexpr qsizetype UndoLabelUnits = 79;
inline constexpr qsizetype UndoTitleUnits = 259;

// The history of one view. The view is the record's key: compared, never owned.
struct UndoHistory {
    const void* view = nullptr;
    int32_t current = -1;
    QString title;
    std::vector<UndoStep> steps;

    // Makes a step the shown state.
    std::function<bool(const void* view, const UndoStep& step)> applyStep;
    // Puts a step's image back without other effects.
    std::function<bool(const void* view, const PackedDib* data, uint64_t size)> restoreImage;
    // Opens a copy of an image block in a new image window.
    std::function<void(const PackedDib* data)> openAsImage;
    // The unedited image for step 0 (null when there is none).
    std::function<PackedDibPtr(const void* view)> provideUnedited;
    // A step was removed from the middle (reason 1: a segmentation split).
    std::function<void(const void* view, int32_t reason, int32_t serial)> stepRemoved;

    bool AllStepsAreImages() const;
    int32_t count() const { return int32_t(steps.size()); }
};

// Operations every new history takes (the view layer installs them at start-up).
struct UndoOperations {
    std::function<bool(const void*, const UndoStep&)> applyStep;
    std::function<bool(const void*, const PackedDib*, uint64_t)> restoreImage;
    std::function<void(const PackedDib*)> openAsImage;
    std::function<PackedDibPtr(const void*)> provideUnedited;
    std::function<void(const void*, int32_t, int32_t)> stepRemoved;
};
void SetDefaultUndoOperations(UndoOperations operations);

// Observers: the pane rebuilds its rows when the history it shows changes, and the view tells
// the user when edits can no longer be undone.
struct UndoObservers {
    // The steps or the current index of the view's history changed.
    std::function<void(const void* view)> historyChanged;
    // The selection mode of the pane may have changed (segmentation steps came or went).
    std::function<void(const void* view)> selectionModeChanged;
    // dropped: the oldest steps removed to stay within the memory budget (count > 0);
    // notRecorded: an edit that was made could not be recorded.
    std::function<void(const void* view, int32_t dropped)> stepsDropped;
    std::function<void(const void* view)> editNotRecorded;
};
void SetUndoObservers(UndoObservers observers);

// Bytes all image snapshots together may hold (0: no limit). Set from the program's memory
// budget at start-up.
void SetUndoMemoryBudget(uint64_t bytes);
uint64_t UndoMemoryBudget();
// Bytes held by every snapshot of every history.
uint64_t UndoMemoryInUse();

// The record of a view, or a shared empty record whose key is null.
const UndoHistory& FindUndoHistory(const void* view);
// Starts the view's history (an existing one is replaced: one history per view).
void CreateUndoHistory(const QString& path, const void* view);
// Appends a step after the current one, dropping the redo tail. Kind 0 needs an image;
// the first step of a history takes no copy (step 0 is filled by SnapshotUneditedImage).
// serial 0 takes the next program-wide serial. False when nothing was recorded.
bool PushUndoStep(const void* view, const QString& label, const PackedDib* data, uint32_t kind,
                  int32_t serial);
// Gives an empty step 0 a copy of the view's image, right before its first edit.
void SnapshotUneditedImage(const void* view, const PackedDib* image);
// Sets the crop origin of the current step.
void SetCurrentUndoOrigin(const void* view, int32_t x, int32_t y);
bool ReapplyCurrentUndoStep(const void* view);
void DropLastUndoStep(const void* view);
bool UndoStepBack(const void* view);
bool UndoStepForward(const void* view);
void GoToUndoStep(const void* view, int32_t row);
// Removes the given rows of an image-only history (row 0 is kept); see the pane.
void RemoveUndoSteps(const void* view, const std::vector<int32_t>& rows);
// Removes one row of a history with segmentation steps (split: deleted; start: goes back).
void RemoveSegmentationUndoStep(const void* view, int32_t row);
void DropSegmentationSteps(const void* view);
void DestroyUndoHistory(const void* view);
// Fills an empty step 0 through provideUnedited (before it is opened or dragged out).
void FillUneditedStep(const void* view);

// The next program-wide step serial (also the segmentation split ids).
int32_t NextUndoSerial();
