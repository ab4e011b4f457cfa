#pragma once
// The fuzzer's bytes taken a piece at a time: numbers for the choices a
// target makes, the rest as text. Past the end everything reads as zero.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <algorithm>

class FuzzBytes {
 public:
  FuzzBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  // Up to n bytes of text.
  std::string Text(size_t n) {
    const size_t take = n < size_ - std::min(at_, size_) ? n : size_ - std::min(at_, size_);
    std::string out(reinterpret_cast<const char*>(data_) + std::min(at_, size_), take);
    at_ += take;
    return out;
  }
  std::string Rest() { return Text(size_); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// A property of what a reader gave that did not hold: said with the input's
// size, and the run ends with the input kept.
[[noreturn]] inline void Fault(const char* what, const std::string& text) {
  std::fprintf(stderr, "%s for %zu bytes\n", what, text.size());
  std::abort();
}

// A property that failed: said, and the run ends with the input kept.
#define FUZZ_CHECK(cond, ...)                                       \
  do {                                                              \
    if (!(cond)) {                                                  \
      std::fprintf(stderr, "check failed: %s: ", #cond);            \
      std::fprintf(stderr, __VA_ARGS__);                            \
      std::fputc('\n', stderr);                                     \
      std::abort();                                                 \
    }                                                               \
  } while (0)
