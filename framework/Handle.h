#pragma once
#include <utility>

namespace zn {

// Owns one resource and releases it with the function its kind needs,
// whatever that function returns. Move-only, so a resource has exactly one
// owner. Null is the value that means "none" (INVALID_SOCKET for sockets);
// a null owner releases nothing.
template <typename T, auto Close, T Null = T{}>
class UniqueAny {
 public:
  UniqueAny() = default;
  explicit UniqueAny(T h) : h_(h) {}
  ~UniqueAny() { reset(); }
  UniqueAny(UniqueAny&& o) noexcept : h_(std::exchange(o.h_, Null)) {}
  UniqueAny& operator=(UniqueAny&& o) noexcept {
    if (this != &o) reset(std::exchange(o.h_, Null));
    return *this;
  }
  UniqueAny(const UniqueAny&) = delete;
  UniqueAny& operator=(const UniqueAny&) = delete;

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

}  // namespace zn
