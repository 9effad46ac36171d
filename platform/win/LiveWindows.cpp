// The table of message windows that exist now, by handle; the only road from a handle to a window.
#include "platform/win/LiveWindows.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Table {
    std::mutex mutex;
    std::unordered_map<uint64_t, MessageWindow*> windows;
    uint64_t nextId = 1;
};

Table& table() {
    static Table t;
    return t;
}

} // namespace

namespace LiveWindows {

WindowHandle add(MessageWindow* window) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    const uint64_t id = t.nextId++;
    t.windows.emplace(id, window);
    return {id};
}

void remove(WindowHandle handle) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    t.windows.erase(handle.id);
}

void with(WindowHandle handle, const std::function<void(MessageWindow*)>& fn) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    const auto it = t.windows.find(handle.id);
    fn(it == t.windows.end() ? nullptr : it->second);
}

} // namespace LiveWindows
