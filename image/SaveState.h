// Whether an image view needs saving, and what the closing roads do after the save prompt.
#pragma once

#include <cstdint>

// The flags of a view that the needs-saving test reads.
struct ViewSaveState {
    bool hasImage = false;
    bool imageModified = false;
    bool measurementsModified = false;
    bool loadedFromFile = false;
    int32_t layerCount = 0;
};

// The view has an image and either its image changed, or (outside the astronomy edition) its
// measurements changed while it was not loaded from a file or holds at least one layer.
bool NeedsSaving(const ViewSaveState& state, bool astronomy);

// The program-wide answer of the prompt-save dialog: 0 none, 1 Yes, 2 No, 3 Cancel, 4 Yes to
// All, 5 No to All, 6 Batch Save. Every closing road resets it to 0 when it ends.
extern int32_t PromptSaveAnswer;

// What a closing road does after asking PromptSaveViews about the frames it held back.
enum class AfterPrompt {
    CloseFirstAndRepeat, // close the first held-back frame (its own close asks) and start over
    CloseAll,            // close every held-back frame, then stop
    CloseSaved,          // close those that no longer need saving, then stop
    Stop,                // leave them open
    Repeat,              // start over
};
AfterPrompt DecideAfterPrompt(bool promptResult, int32_t answer);
