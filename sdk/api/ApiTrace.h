// ApiTrace: the trace line an exported wrapper writes before it checks its arguments.
#pragma once

namespace pelmora {

// Logs "<export name>: arg = (<arguments>)". The name is written as the
// product word followed by the export name from its first '_' on; a name
// without '_' is not traced. Callers test the trace mask first.
void ApiTrace(const char* exportName, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// A callback's address as the void* a "%p" of the trace takes.
template <typename F> void* FnPtr(F f)
{
    return reinterpret_cast<void*>(f);
}

} // namespace pelmora

using pelmora::ApiTrace;
