// LibraryStartup: what the SDK does when a process loads and unloads it.
#pragma once

#include <filesystem>
#include <string>

namespace pelmora {

struct LibraryTuning;

// The system settings file (the stand-in for the machine-wide switches):
// $PELMORA_SYSTEM_SETTINGS when set, else /etc/pelmora/system.key.
std::filesystem::path SystemSettingsPath();

// Attach set-up: log file beside the library, processor features, default
// kernel switches, system values, banner, and the start line.
void InitDll(const std::string& libraryPath);
// Hands the system switches, processor features and the log to the image pipeline; the flag
// word needs no hand-over (the pipeline keeps it).
void ConnectPipeline(const LibraryTuning& tuning);
// Writes the banner lines; called once by InitDll.
void LogBanner();
// Detach: the log file stays open until the process ends.
void FiniDll();

// The banner's description lines of this machine, each empty when unknown.
std::string ComputerDescription(const std::string& manufacturer, const std::string& product,
                                const std::string& family);

} // namespace pelmora
