// AtomicFile: writes a whole file through a temporary name so a failed save leaves the old file
// whole.
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

// Writes bytes to path.tmp<pid> and renames it over path. Returns an error text,
// empty on success.
std::string WriteFileAtomic(const std::string& path, std::string_view bytes);

} // namespace pelmora
