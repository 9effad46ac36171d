// Log: the SDK's log writer and the choice of log file beside the library.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pelmora {

// Size of the message buffer and of the finished line buffer; longer text is cut.
constexpr size_t kLogBufferSize = 2048;

// Writes one line "[h:mm:ss.mmm][thread]text" to the log file, or with a "#:"
// prefix to the debugger output when no file is open. Callers test the flag
// word first; the line is written whatever the word says.
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogVPrintf(const char* format, va_list args);

// A switch as a log line writes it.
inline const char* TrueFalse(bool on)
{
    return on ? "true" : "false";
}

// Builds one finished line (ending in "\n", zero-terminated) into out; text too
// long for the buffer is cut so that the line still ends in "\n". Returns the
// length without the terminator.
size_t FormatLogLine(char* out, size_t outSize, bool debuggerForm, uint64_t milliseconds,
                     uint32_t threadId, const char* text);

// The candidate log files of a library path with the flag bit each one sets, in
// the order they are tried: <stem>.verbose.log, .debug.log, .error.log, .log.
struct LogCandidate {
    std::string path;
    uint32_t flag;
};
std::vector<LogCandidate> LogCandidates(const std::string& libraryPath);

// Opens the first candidate that exists and can be opened for writing (emptied);
// returns its flag bit, or 0 when none was opened.
uint32_t OpenLogBeside(const std::string& libraryPath);

// Where debugger-form lines go. The default writes them to stderr only while a
// debugger is attached to the process, as a debugger output would show them.
using DebugOutputSink = void (*)(const char* line);
void SetDebugOutputSink(DebugOutputSink sink);

// Closes the log file; for tests only (the library keeps it open for the life
// of the process).
void CloseLogForTest();

} // namespace pelmora
