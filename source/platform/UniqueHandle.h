// One owner for every operating-system or library handle: the handle type, its invalid
// value and its close function are a policy, so each kind of handle costs one small struct.
#pragma once

#include <utility>

#include "platform/win32.h"

namespace platform {

// Policy requirements:
//   using Handle = ...;                       the raw handle type
//   static Handle invalid() noexcept;         the value that owns nothing
//   static void close(Handle) noexcept;       releases a valid handle
template <class Policy>
class UniqueHandle {
 public:
  using Handle = typename Policy::Handle;

  UniqueHandle() noexcept = default;
  explicit UniqueHandle(Handle handle) noexcept : _handle(handle) {}
  ~UniqueHandle() { reset(); }

  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : _handle(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }

  Handle get() const noexcept { return _handle; }
  explicit operator bool() const noexcept { return _handle != Policy::invalid(); }

  // For calls that hand a new handle back through a pointer; the old one is closed first.
  Handle* put() noexcept {
    reset();
    return &_handle;
  }

  Handle release() noexcept { return std::exchange(_handle, Policy::invalid()); }

  // Closing keeps the thread's last error: callers read it after the failure that made
  // them give the handle up.
  void reset(Handle handle = Policy::invalid()) noexcept {
    Handle old = std::exchange(_handle, handle);
    if (old == Policy::invalid()) return;
    const DWORD lastError = GetLastError();
    Policy::close(old);
    SetLastError(lastError);
  }

 private:
  Handle _handle = Policy::invalid();
};

}  // namespace platform
