// The helper process user scripts run in. A script can stay inside one library call (a
// backtracking pattern search) where no instruction hook reaches it; only a process can be
// stopped there, so the program's own process never runs user code.
#pragma once

#include "measure/shapes/LuaBridge.h"

#include <string>

// Runs main over the encoded arguments (two values: the shape array and the context) in the
// helper process, started on first use and again after it was stopped. Past the wall-clock
// budget the helper is killed and the result is "time limit exceeded". The caller's thread
// waits for the answer (the program's lists ask through LuaEvaluations, which waits on a
// worker thread). Any thread may call; one evaluation runs at a time. Without a helper process
// the evaluation runs here.
LuaResult RunInLuaProcess(const std::string& scriptUtf8, const std::string& encodedArgs,
                          const LuaLimits& limits);

// The evaluation itself, as the helper runs it: the sandbox, the script's chunk, then main over
// the decoded arguments.
LuaResult RunSandboxedMain(const std::string& scriptUtf8, const std::string& encodedArgs,
                           const LuaLimits& limits);
