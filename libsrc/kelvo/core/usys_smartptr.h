// Intrusive, thread-safe reference count shared by worker contexts and tasks.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

// Objects of derived classes live on the heap; whoever takes a reference adds
// one and releases it later. The release that brings the count to 0 deletes
// the object through the virtual destructor, on whichever thread drops it.
class usys_smartptr_mtbase {
public:
    usys_smartptr_mtbase() = default;
    usys_smartptr_mtbase(const usys_smartptr_mtbase&) = delete;
    usys_smartptr_mtbase& operator=(const usys_smartptr_mtbase&) = delete;

    void AddRef() const noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
    void Release() const noexcept
    {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int32_t RefCount() const noexcept { return refs_.load(std::memory_order_acquire); }

    // Releasing a null holder does nothing.
    static void Release(const usys_smartptr_mtbase* object) noexcept
    {
        if (object)
            object->Release();
    }

protected:
    virtual ~usys_smartptr_mtbase() = default;

private:
    mutable std::atomic<int32_t> refs_{0};
};

// A holder that adds a reference when it takes an object and releases it when
// it lets go, so every path out of a scope drops what it held.
template <class T>
class usys_ref {
public:
    usys_ref() = default;
    explicit usys_ref(T* object) : object_(object)
    {
        if (object_)
            object_->AddRef();
    }
    usys_ref(const usys_ref& other) : usys_ref(other.object_) {}
    usys_ref(usys_ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    usys_ref& operator=(usys_ref other) noexcept
    {
        std::swap(object_, other.object_);
        return *this;
    }
    ~usys_ref() { usys_smartptr_mtbase::Release(object_); }

    T* get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    T& operator*() const noexcept { return *object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

// A new heap object held by one reference.
template <class T, class... Args>
usys_ref<T> usys_make_ref(Args&&... args)
{
    return usys_ref<T>(new T(std::forward<Args>(args)...));
}
