// Creation with settings, default parameters, parameter blocks and teardown of a pipeline.
#pragma once

#include "sdk/pipeline/Pl.h"

#include <memory>

namespace pel {

// A fully initialised pipeline, its band workers started (PL_Start with the machine's
// processor count), or nothing when the delivered size is not positive or memory runs out.
// Without initialParams the parameters come from the settings store.
template <typename Sample> std::unique_ptr<PL<Sample>> PL_New(const PlCreateParams& create);
// The camera's default parameters; reads the store's modes, capabilities and ranges only.
template <typename Sample> void PL_GetDefaultParams(const PL<Sample>* pl, PlParams* out);
// Stops the workers and frees everything the pipeline allocated.
template <typename Sample> void PL_Delete(std::unique_ptr<PL<Sample>> pl);

// Replaces the whole parameter block (a preset, or the defaults): stored while no frame reads
// it, the applied exposure taken from it, the colour path rebuilt. The block is clamped as at
// creation.
template <typename Sample> void PL_ApplyParams(PL<Sample>* pl, const PlParams& params);

} // namespace pel
