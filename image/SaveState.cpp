// The needs-saving test and the decisions of the closing roads.
#include "image/SaveState.h"

// Decides from a view's flags whether it needs saving, and maps the prompt's result and answer
// code to the next step for the held-back frames.
int32_t PromptSaveAnswer = 0;

bool NeedsSaving(const ViewSaveState& s, bool astronomy)
{
    if (!s.hasImage)
        return false;
    if (s.imageModified)
        return true;
    return !astronomy && s.measurementsModified && (!s.loadedFromFile || s.layerCount > 0);
}

AfterPrompt DecideAfterPrompt(bool promptResult, int32_t answer)
{
    if (promptResult) {
        if (answer == 1 || answer == 2)
            return AfterPrompt::CloseFirstAndRepeat;
        if (answer == 3)
            return AfterPrompt::Stop;
        // Any other answer ends up here, 0 included.
        return AfterPrompt::CloseAll;
    }
    // Without a true result, only 6 and 3 end the round; every other answer starts it over.
    if (answer == 6)
        return AfterPrompt::CloseSaved;
    if (answer == 3)
        return AfterPrompt::Stop;
    return AfterPrompt::Repeat;
}
