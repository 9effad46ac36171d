// Band workers of a pipeline and the band stages they share with the frame thread.
#pragma once

#include "sdk/pipeline/Pl.h"

#include <cstdint>

namespace pel {

// Starts the band workers when the camera asks for them (colour sensor without its own
// processor, multithread set) and the machine has more than 3 processors: one worker below 8
// processors, else three. Nothing when they already run.
template <typename Sample> void PL_Start(PL<Sample>* pl, uint32_t processorCount);
// Stops and joins the workers and clears the worker block; nothing when none run. Called
// between frames (the camera stopped), never while a frame is being processed.
template <typename Sample> void PL_Stop(PL<Sample>* pl);

// The per-row stages of a colour frame on the band of rows that starts at first, row firstRow
// of the working frame: the default demosaic of its rows, border ring included (while
// workerRaw is set), vignetting, colour, histogram counts (into counts when histogram), level
// range, tone mapping. The frame thread holds the shared table lock while bands run.
template <typename Sample>
void PL_ProcessBand(PL<Sample>* pl, Sample* first, int32_t width, int32_t firstRow, int32_t rows,
                    bool mono, bool histogram, uint32_t counts[4][256]);

} // namespace pel
