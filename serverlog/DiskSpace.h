#pragma once
#include <algorithm>
#include <cstdint>
#include <optional>

namespace zn {

// The free space of the server folder's volume: low below 1 GB or 5 % of
// the volume, whichever is smaller (a small volume is not always low, a
// large one not only at 5 %). A low spell is told once; it is over only
// once a tenth more than the limit is free again, so a volume hovering at
// the limit is not told again and again.
inline constexpr uint64_t kLowDiskBytes = 1024ull * 1024 * 1024;

inline uint64_t LowDiskLimit(uint64_t totalBytes) { return std::min(kLowDiskBytes, totalBytes / 20); }

class LowDiskSpell {
 public:
  // A measure: true when a low spell begins with it.
  bool Begins(uint64_t freeBytes, uint64_t totalBytes) {
    const uint64_t limit = LowDiskLimit(totalBytes);
    if (!low_) {
      low_ = freeBytes < limit;
      return low_;
    }
    if (freeBytes >= limit + limit / 10) low_ = false;
    return false;
  }

 private:
  bool low_ = false;
};

}  // namespace zn
