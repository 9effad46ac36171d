// LibraryIdentity: the application name kept for the settings store.
#include "sdk/api/LibraryIdentity.h"

#include <mutex>

namespace pelmora {
namespace {
std::mutex g_nameMutex;
std::string g_appName;
} // namespace

void SetApplicationName(const char* name) {
    std::lock_guard lock(g_nameMutex);
    g_appName = (name && *name) ? name : "";
}

std::string ApplicationName() {
    std::lock_guard lock(g_nameMutex);
    return g_appName.empty() ? "capi" : g_appName;
}

} // namespace pelmora
