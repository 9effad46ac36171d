// CameraRegistry: the open camera objects; the handle callers hold is the object's interface.
#pragma once

#include "sdk/api/camera/BaseImpl.h"

#include <chrono>
#include <functional>
#include <memory>

namespace pelmora {

// Takes ownership of a camera object and returns its handle (null for null).
IPelmora* RegisterCamera(std::unique_ptr<BaseImpl> camera);
// Enters a handle whose object lives elsewhere (owner may be null: the caller keeps it alive
// until it calls DestroyCamera); stand-in camera objects of tests use it.
IPelmora* RegisterHandle(IPelmora* handle, std::shared_ptr<void> owner);
// Takes the handle out of the registry and drops the registry's hold on its object; false for a
// handle the registry does not hold. A call still running on the handle keeps the object alive
// until it returns.
bool DestroyCamera(IPelmora* handle);
// For a close asked on one of the object's own threads, which cannot wait for itself: takes the
// handle out of the registry at once (later calls on it are refused) and runs close on a thread
// of its own, then drops the registry's hold on the object. False for a handle the registry does
// not hold.
bool CloseLater(IPelmora* handle, std::function<void()> close);
// Waits until every close handed to CloseLater has ended, at most for the bound; false when
// some still run. Open waits so, so that a camera closed inside its own callback opens again.
bool WaitForLaterCloses(std::chrono::milliseconds bound);
// Number of open camera objects (tests, shutdown).
size_t OpenCameraCount();

// Held by every export for the length of one call on a handle: false for a handle that was
// never opened or is already closed, and while true the object cannot be destroyed under it.
class CameraPin {
public:
    explicit CameraPin(IPelmora* handle);
    explicit operator bool() const { return found_; }

private:
    std::shared_ptr<void> keep_;
    bool found_ = false;
};

} // namespace pelmora
