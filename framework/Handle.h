#pragma once
#include <windows.h>

#include <utility>

namespace zn {

// Owns one Win32 handle and closes it with the function its kind needs.
// Move-only, so a handle has exactly one owner.
template <typename T, BOOL(WINAPI* Close)(T), T Null = nullptr>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(T h) : h_(h) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(UniqueHandle&& o) noexcept : h_(std::exchange(o.h_, Null)) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    if (this != &o) reset(std::exchange(o.h_, Null));
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  T get() const { return h_; }
  explicit operator bool() const { return h_ != Null; }
  T release() { return std::exchange(h_, Null); }
  void reset(T h = Null) {
    if (h_ != Null) Close(h_);
    h_ = h;
  }

 private:
  T h_ = Null;
};

using ServiceHandle = UniqueHandle<SC_HANDLE, CloseServiceHandle>;
using KernelHandle = UniqueHandle<HANDLE, CloseHandle>;

}  // namespace zn
