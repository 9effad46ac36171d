/*
 * Hands every caller one shared hook set, built on first call.
 */
#include "analysis/ImageDialogHooks.h"

ImageDialogHooks& TheImageDialogHooks()
{
    static ImageDialogHooks hooks;
    return hooks;
}
