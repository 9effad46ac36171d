// PresetParams: the pipeline's parameter block in a preset record, field by field.
#pragma once

#include "sdk/api/pipebind/PresetRecord.h"
#include "sdk/pipeline/Pl.h"

namespace pelmora {

// Stored records keep the block at bytes 256..415 in the layout preset files have always used;
// the pipeline's own block is packed tighter (policy and threshold sit earlier), so every field
// is copied by name rather than the block byte for byte.
void ParamsToRecord(const pel::PlParams& params, PresetRecord& record);
pel::PlParams RecordToParams(const PresetRecord& record);

} // namespace pelmora
