// The values the overlay pages store in the capture library's marker records, from what the
// page's controls hold (list selections may be -1 for none).
#pragma once

#include <cstdint>

// A negative selection counts as no marker, anything above 5 as 5.
int32_t MarkerKindFromSelection(int32_t selection);
// Corners 1..4: no selection gives 1, one beyond the list 4.
int32_t TextPositionFromSelection(int32_t selection);
// A list value limited to 0..maximum (no selection: 0).
int32_t ClampSelection(int32_t selection, int32_t maximum);
// Which size fields a marker kind uses (1..4), and whether it shows the rotation.
int32_t MarkerSizeCount(int32_t kind);
bool MarkerHasRotation(int32_t kind);
