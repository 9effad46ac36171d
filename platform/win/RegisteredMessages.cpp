// The table of messages registered by name.
#include "platform/win/RegisteredMessages.h"

#include <map>
#include <mutex>

// Numbers names on first sight and remembers them in one process-wide map behind a mutex.
uint32_t RegisterWindowMessage(const QString& name)
{
    if (name.isEmpty())
        return 0;
    static std::mutex lock;
    static std::map<QString, uint32_t> numbers;
    const QString key = name.toCaseFolded();
    std::lock_guard<std::mutex> guard(lock);
    if (const auto it = numbers.find(key); it != numbers.end())
        return it->second;
    // Nothing is erased, so the map's size is the next offset: two names stored give 0xC002.
    const uint32_t next = FirstRegisteredMessage + uint32_t(numbers.size());
    if (next > 0xFFFF)
        return 0;
    numbers.emplace(key, next);
    return next;
}
