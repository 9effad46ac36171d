// LibraryEntry: runs the SDK's attach and detach when a process loads or unloads the shared
// library.
#include "sdk/api/LibraryStartup.h"

#include <dlfcn.h>

namespace {

// The library's own path, found from an address inside it.
std::string OwnPath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OwnPath), &info) == 0 || info.dli_fname == nullptr)
        return {};
    return info.dli_fname;
}

__attribute__((constructor)) void PelmoraAttach() {
    pelmora::InitDll(OwnPath());
}
__attribute__((destructor)) void PelmoraDetach() {
    pelmora::FiniDll();
}

} // namespace
