// AtomicFile: temporary file, flush, rename.
#include "sdk/api/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace pelmora {

// Writes the bytes to a sibling file named with the process id, forces them to disk and renames
// that file over the target, so a reader finds the old content or the new. A failure after the
// open removes the temporary file.
std::string WriteFileAtomic(const std::string& path, std::string_view bytes) {
    if (path.empty())
        return "empty path";
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (f == nullptr)
        return std::strerror(errno);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fflush must come first: fsync covers just what has left the stdio buffer.
    const bool flushed = std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
    const bool closed = std::fclose(f) == 0;
    if (!written || !flushed || !closed) {
        std::remove(tmp.c_str());
        return "write failed";
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        // The text is taken before remove, which may change errno.
        const std::string err = std::strerror(errno);
        std::remove(tmp.c_str());
        return err;
    }
    return {};
}

} // namespace pelmora
