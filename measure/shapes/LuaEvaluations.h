// Where the measurement list's scripts run: one result per script and argument set, kept so that
// the list, its statistics, the property rows and the exports share it. In the background mode
// the program turns on, nothing waits for a script on the user-interface thread: an unknown
// result is queued for a worker thread, and results come back on the user-interface thread.
#pragma once

#include "measure/shapes/LuaBridge.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace LuaEvaluations {

// Background evaluation on or off. Off (the default, and every program without an event loop):
// a request runs at once on the caller's thread. Turned on from the user-interface thread.
void SetBackground(bool on);
bool Background();

// The result of the script's main over the encoded arguments: the one kept from an earlier
// request, else, in the background mode, nothing yet (the request is queued), else the result
// evaluated now.
std::optional<LuaResult> Request(const std::string& scriptUtf8, const std::string& encodedArgs,
                                 const LuaLimits& limits = LuaLimits{});

// Requests queued or running.
size_t Pending();

// Listeners called on the user-interface thread after results arrived, at most once a turn of
// the event loop however many arrived. A listener may unsubscribe itself or others while called.
int Subscribe(std::function<void()> listener);
void Unsubscribe(int id);

// Stops the worker and forgets every queued request (the program's exit). A script running
// then ends at its own time limit at the latest.
void Shutdown();

// Forgets the kept results (tests).
void ClearResults();

// While one lives, requests on this thread run at once even in the background mode: for a row
// that must be written now, such as the deletion log's row of a shape being deleted.
class ImmediateScope {
public:
    ImmediateScope();
    ~ImmediateScope();
    ImmediateScope(const ImmediateScope&) = delete;
    ImmediateScope& operator=(const ImmediateScope&) = delete;

private:
    bool m_previous;
};

} // namespace LuaEvaluations
