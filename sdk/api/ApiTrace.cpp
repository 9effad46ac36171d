// ApiTrace: formatting of the exported wrappers' trace lines.
#include "sdk/api/ApiTrace.h"

#include "sdk/api/LibraryIdentity.h"
#include "sdk/api/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace pelmora {

// Logs kPrefix, the export name from its first underscore on, and the formatted arguments:
// "Abc_Open" is traced as the prefix followed by "_Open". Arguments longer than the buffer are
// cut.
void ApiTrace(const char* exportName, const char* format, ...) {
    const char* tail = exportName ? std::strchr(exportName, '_') : nullptr;
    if (tail == nullptr)
        return;
    char args[kLogBufferSize];
    // Keeps args a valid empty string should vsnprintf fail.
    args[0] = '\0';
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(args, sizeof args, format, ap);
    va_end(ap);
    LogPrintf("%s%s: arg = (%s)", kPrefix, tail, args);
}

} // namespace pelmora
