// An owned heap block carried by a posted message: whoever ends up holding it frees it.
#pragma once

#include <memory>
#include <typeinfo>
#include <utility>

// Type-erased owner of one heap object. The receiver takes it back as its own type; a
// message that is never handled (its window was destroyed, the handler did not take the
// block) frees it when the message is dropped, so no road leaks it.
class MessageBlock {
public:
    MessageBlock() = default;
    template <class T>
    explicit MessageBlock(std::unique_ptr<T> p)
        : m_ptr(p.release()), m_type(&typeid(T)),
          m_free([](void* q) { delete static_cast<T*>(q); }) {}
    MessageBlock(MessageBlock&& o) noexcept
        : m_ptr(std::exchange(o.m_ptr, nullptr)), m_type(o.m_type), m_free(o.m_free) {}
    MessageBlock& operator=(MessageBlock&& o) noexcept {
        if (this != &o) {
            reset();
            m_ptr = std::exchange(o.m_ptr, nullptr);
            m_type = o.m_type;
            m_free = o.m_free;
        }
        return *this;
    }
    MessageBlock(const MessageBlock&) = delete;
    MessageBlock& operator=(const MessageBlock&) = delete;
    ~MessageBlock() { reset(); }

    explicit operator bool() const { return m_ptr != nullptr; }
    const void* address() const { return m_ptr; }

    // Hands the block over as a T; nothing (and the block stays here) when it holds another type.
    template <class T> std::unique_ptr<T> take() {
        if (!m_ptr || *m_type != typeid(T))
            return nullptr;
        return std::unique_ptr<T>(static_cast<T*>(std::exchange(m_ptr, nullptr)));
    }

    void reset() {
        if (m_ptr)
            m_free(std::exchange(m_ptr, nullptr));
    }

private:
    void* m_ptr = nullptr;
    const std::type_info* m_type = nullptr;
    void (*m_free)(void*) = nullptr;
};

template <class T, class... Args> MessageBlock MakeMessageBlock(Args&&... args) {
    return MessageBlock(std::make_unique<T>(std::forward<Args>(args)...));
}
